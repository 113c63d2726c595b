#pragma once

#include <string>

namespace kestrum {

// The value of `key` in section `section` of the profile (INI) file at
// `path`: sections and keys match without regard to case, the first
// occurrence counts, blanks around the value and one pair of quotes around
// it are dropped, ';' starts a comment line. At most `maxBytes` bytes are
// kept, cut before a character that would not fit whole. "" when the file,
// the section or the key is missing.
std::string ReadProfileString(const std::string& path, const std::string& section, const std::string& key,
                              size_t maxBytes);

}  // namespace kestrum
