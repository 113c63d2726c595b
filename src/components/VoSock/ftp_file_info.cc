#include "components/VoSock/ftp_file_info.h"

#include <charconv>

#include "platform/text_field.h"

namespace kestrum {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next blank-separated word of `rest`, which then starts after it.
std::string_view NextWord(std::string_view* rest) {
  size_t i = 0;
  while (i < rest->size() && IsBlank((*rest)[i])) ++i;
  size_t j = i;
  while (j < rest->size() && !IsBlank((*rest)[j])) ++j;
  std::string_view word = rest->substr(i, j - i);
  rest->remove_prefix(j);
  return word;
}

template <class N>
bool ToNumber(std::string_view word, N* out) {
  N value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end == word.data()) return false;
  *out = value;
  return true;
}

// Fills `info` from a long-format line; stops at the first field that does
// not read, as the fields after it are then unknown.
bool ParseLong(std::string_view line, FTPFileInfo* info) {
  std::string_view rest = line;
  CopyToField(info->perms, sizeof info->perms, NextWord(&rest));
  if (!ToNumber(NextWord(&rest), &info->links)) return true;
  CopyToField(info->owner, sizeof info->owner, NextWord(&rest));
  CopyToField(info->group, sizeof info->group, NextWord(&rest));
  if (!ToNumber(NextWord(&rest), &info->size)) return true;
  CopyToField(info->month, sizeof info->month, NextWord(&rest));
  CopyToField(info->day, sizeof info->day, NextWord(&rest));
  CopyToField(info->time, sizeof info->time, NextWord(&rest));
  // The name is the rest of the line: names may hold blanks.
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  if (!FitsField(rest, sizeof info->name)) return false;
  CopyToField(info->name, sizeof info->name, rest);
  return true;
}

}  // namespace

std::vector<std::unique_ptr<FTPFileInfo>> ParseListing(std::string_view text, bool names_only) {
  std::vector<std::unique_ptr<FTPFileInfo>> entries;
  size_t start = 0;
  for (size_t lf = text.find('\n'); lf != std::string_view::npos;
       start = lf + 1, lf = text.find('\n', start)) {
    std::string_view line = text.substr(start, lf - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto info = std::make_unique<FTPFileInfo>();
    if (names_only) {
      if (!FitsField(line, sizeof info->name)) continue;
      CopyToField(info->name, sizeof info->name, line);
    } else if (!ParseLong(line, info.get())) {
      continue;
    }
    entries.push_back(std::move(info));
  }
  return entries;
}

}  // namespace kestrum
