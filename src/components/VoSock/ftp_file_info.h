#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kestrum {

// One line of a directory listing. Text fields are zero-terminated; those a
// line does not fill are empty, numbers 0. An NLST listing fills only the name.
struct FTPFileInfo {
  char perms[12] = {};
  int links = 0;
  char owner[20] = {};
  char group[20] = {};
  int64_t size = 0;
  char month[4] = {};
  char day[3] = {};
  char time[6] = {};
  // Callers copy names into buffers of this size.
  char name[43] = {};
};

// The entries of a listing's text, one per line. A line ends with LF (a CR
// before it is dropped); text after the last line end is no line, since a
// cut line could name another file. With `names_only` (NLST) the whole line
// is the name; otherwise (LIST) the line is read as perms, links, owner,
// group, size, month, day, time and the rest of the line as the name. A
// line whose name does not fit the name field is passed over, never cut.
std::vector<std::unique_ptr<FTPFileInfo>> ParseListing(std::string_view text, bool names_only);

}  // namespace kestrum
