/*
 * Cuts a text at each CR LF pair; a lone CR or LF stays within its line.
 */
#include "support/crlf_lines.h"

namespace kestrum::test {

std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

}  // namespace kestrum::test
