#include "engine/transport/plain_name.h"

namespace kestrum {

bool IsPlainBaseName(std::string_view name) {
  if (name.empty() || name == ".") return false;
  if (name.find_first_of("/\\") != std::string_view::npos) return false;
  // A control character cannot be sent in an FTP command, and in a log line
  // it could forge another line.
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return false;
  }
  return name.find("..") == std::string_view::npos;
}

std::string PrintableName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = '?';
  }
  return out;
}

}  // namespace kestrum
