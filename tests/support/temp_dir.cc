/*
 * Makes a uniquely named directory and removes it at the end.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace kestrum::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrum-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable copy with a closing null.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = buf.data();
}

TempDir::~TempDir() {
  const char* keep = std::getenv("KESTRUM_KEEP_TEMP");
  if (keep && std::string(keep) == "1") return;
  // Errors go into `ec`, as a destructor must not throw.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace kestrum::test
