/*
 * Builds the label by appending to a string that grows, so its length follows the name and the
 * digits of the counters.
 */
#include "console/logic/job_text.h"

#include <string>

namespace kestrum::console {

std::string FormatJobText(std::string_view name, const JobCounters& c) {
  std::string text(name);
  text += " (Executed=" + std::to_string(c.executed);
  text += ", Rows Inserted=" + std::to_string(c.inserted);
  text += ", Updated=" + std::to_string(c.updated);
  text += ", Deleted=" + std::to_string(c.deleted) + ")";
  return text;
}

}  // namespace kestrum::console
