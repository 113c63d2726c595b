#include "components/VoRas/ppp_link.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

namespace kestrum {
namespace {

// "ppp-" + entry + ".pid" must stay within a file name's 255 bytes.
constexpr size_t kMaxEntryBytes = 255 - 8;
// A pid file holds the pid and the interface name; a command line of pppd
// is short. Anything longer is not what we look for.
constexpr size_t kMaxPidFileBytes = 256;
constexpr size_t kMaxCmdlineBytes = 64 * 1024;

// At most `max` bytes of the file at `path`; nullopt-like false when it
// cannot be read.
bool ReadSmallFile(const std::string& path, size_t max, std::string* out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  out->clear();
  char buffer[4096];
  bool ok = true;
  while (out->size() < max) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out->append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  if (out->size() > max) out->resize(max);
  return ok;
}

// The pid on the first line of a pid file; 0 when there is none.
pid_t ParsePid(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return 0;
  long value = 0;
  auto [end, ec] = std::from_chars(text.data() + begin, text.data() + text.size(), value);
  if (ec != std::errc() || value <= 0 || value > 0x3fffffff) return 0;
  if (end != text.data() + text.size() && *end != '\n' && *end != ' ' && *end != '\t') return 0;
  return static_cast<pid_t>(value);
}

// Whether the process's arguments hold "linkname" directly followed by `entry`.
bool CarriesLinkName(pid_t pid, const std::string& entry) {
  std::string cmdline;
  if (!ReadSmallFile("/proc/" + std::to_string(pid) + "/cmdline", kMaxCmdlineBytes, &cmdline))
    return false;
  bool after_option = false;
  size_t start = 0;
  while (start < cmdline.size()) {
    size_t end = cmdline.find('\0', start);
    if (end == std::string::npos) end = cmdline.size();
    std::string_view arg(cmdline.data() + start, end - start);
    if (after_option && arg == entry) return true;
    after_option = arg == "linkname";
    start = end + 1;
  }
  return false;
}

}  // namespace

bool IsPlainEntryName(std::string_view entry) {
  if (entry.empty() || entry.size() > kMaxEntryBytes) return false;
  if (entry == "." || entry == ".." || entry.front() == '-') return false;
  return entry.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string LinkPidFile(const PppSettings& settings, std::string_view entry) {
  return settings.run_dir + "/ppp-" + std::string(entry) + ".pid";
}

PidFd FindLink(const PppSettings& settings, const std::string& entry) {
  if (!IsPlainEntryName(entry)) return PidFd();
  std::string text;
  if (!ReadSmallFile(LinkPidFile(settings, entry), kMaxPidFileBytes, &text)) return PidFd();
  PidFd process = PidFd::Open(ParsePid(text));
  if (!process.valid()) return PidFd();
  // The pidfd pins the process first: if it is still running after the
  // command line was read, that command line was its own.
  if (!CarriesLinkName(process.pid(), entry) || !process.Running()) return PidFd();
  return process;
}

unsigned long long ProcessStartTime(pid_t pid) {
  std::string stat;
  if (!ReadSmallFile("/proc/" + std::to_string(pid) + "/stat", 4096, &stat)) return 0;
  // The command name in parentheses may hold blanks: count fields after it.
  size_t close_paren = stat.rfind(')');
  if (close_paren == std::string::npos) return 0;
  size_t pos = close_paren + 2;
  // Field 3 (state) starts at pos; starttime is field 22.
  for (int field = 3; field < 22; ++field) {
    pos = stat.find(' ', pos);
    if (pos == std::string::npos) return 0;
    ++pos;
  }
  unsigned long long value = 0;
  std::from_chars(stat.data() + pos, stat.data() + stat.size(), value);
  return value;
}

}  // namespace kestrum
