#include "console/logic/service_texts.h"

namespace kestrum::console {
namespace {

// The name at `index`, or the number itself for a value outside the table.
template <size_t N>
std::string NameOrNumber(const std::array<const char*, N>& names, int32_t index) {
  if (index >= 0 && static_cast<size_t>(index) < N) return names[index];
  return std::to_string(index);
}

}  // namespace

std::string ActionText(int32_t action) { return NameOrNumber(kActionNames, action); }

std::array<std::string, 4> ScheduleRowTexts(const ScheduleItem& item) {
  std::array<std::string, 4> texts;
  texts[0] = ActionText(item.action);
  if (item.day >= 0) {
    texts[1] = "Monthly";
    texts[2] = std::to_string(item.day);
  } else if (item.weekday >= 0) {
    texts[1] = "Weekly";
    texts[2] = NameOrNumber(kWeekdayNames, item.weekday);
  } else {
    texts[1] = "Daily";
  }
  // No leading zeros: 10:05 in the morning reads "10:5 AM", as users of
  // earlier versions know it.
  texts[3] = std::to_string(item.hour) + ":" + std::to_string(item.minute) + " " + (item.am ? "AM" : "PM");
  return texts;
}

std::array<std::string, 4> EventRowTexts(const EventItem& item) {
  return {ActionText(item.action), NameOrNumber(kTriggerTexts, item.triggerType), item.directory,
          item.watchSubtree ? "Yes" : "No"};
}

}  // namespace kestrum::console
