/*
 * Looks up one value in an INI file by a single pass over its lines, remembering only whether the
 * current section is the wanted one. The first matching key ends the search, and each call opens
 * the file again.
 */
#include "components/Vcomndlg/profile_file.h"

#include <strings.h>

#include <fstream>
#include <vector>

#include "platform/text_field.h"

namespace kestrum {
namespace {

std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n";
  const size_t first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

std::string ReadProfileString(const std::string& path, const std::string& section, const std::string& key,
                              size_t maxBytes) {
  if (path.empty()) return "";
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  bool inSection = false;
  std::string line;
  while (std::getline(in, line)) {
    // The file is read in binary mode, so trimming also removes the carriage return of a CRLF
    // line.
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // A header without a closing bracket counts as no match and so ends the current section.
      inSection = close != std::string::npos && SameText(Trim(line.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos || !SameText(Trim(line.substr(0, equals)), key)) continue;
    std::string value = Trim(line.substr(equals + 1));
    // The length check keeps a value that is a single quote character from being taken as a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    std::vector<char> field(maxBytes + 1);
    CopyToField(field.data(), field.size(), value);
    return FieldText(field.data(), field.size());
  }
  return "";
}

}  // namespace kestrum
