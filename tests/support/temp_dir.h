#pragma once

#include <string>

namespace kestrum::test {

// A fresh directory under $TMPDIR (or /tmp), removed with its contents when
// the object goes; KESTRUM_KEEP_TEMP=1 keeps it for a post-mortem.
class TempDir final {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace kestrum::test
