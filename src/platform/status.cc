#include "platform/status.h"

#include <cstring>

namespace kestrum {

Status Status::FromErrno(const std::string& what, int err) {
  char buf[256];
  // GNU strerror_r may return a static string instead of filling buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return Status(what + ": " + text, err == 0 ? -1 : err);
}

}  // namespace kestrum
