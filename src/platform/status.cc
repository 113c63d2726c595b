#include "platform/status.h"

#include <cstring>

namespace kestrum {

std::string ErrnoText(int err) {
  char buf[256];
  // GNU strerror_r may return a static string instead of filling buf.
  return strerror_r(err, buf, sizeof buf);
}

Status Status::FromErrno(const std::string& what, int err) {
  return Status(what + ": " + ErrnoText(err), err == 0 ? -1 : err);
}

}  // namespace kestrum
