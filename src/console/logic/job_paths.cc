/*
 * Derives a new job's paths from the start directory and makes its directory on disk.
 * ReadStartDirectory supplies the base, ComposeJobPaths builds and measures strings without
 * touching the disk, and MakeExchangeDirectory creates the last level of the path it gets, so the
 * parent must exist.
 */
#include "console/logic/job_paths.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace kestrum::console {

Result<std::string> ReadStartDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    // ERANGE only means that the buffer is too short, so the loop retries with 8192 bytes, then
    // 16384; other errors end it.
    if (errno != ERANGE) {
      return Status::FromErrno("Cannot read the current directory, under which new jobs get their "
                               "exchange directories",
                               errno);
    }
    buffer.resize(buffer.size() * 2);
  }
}

Result<JobPaths> ComposeJobPaths(const std::string& startDir, int jobId, size_t fieldWidth) {
  if (startDir.empty()) {
    return Status::Error("The new job has no exchange directory: the directory current at start-up "
                         "could not be read.");
  }
  std::string base = startDir;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // The root keeps its single slash: "/" gives "/MBox7/" for job 7, and "/data//" gives
  // "/data/MBox7/".
  if (base != "/") base += "/";
  JobPaths paths;
  paths.exchangeDir = base + "MBox" + std::to_string(jobId) + "/";
  paths.idIndexPath = paths.exchangeDir + "kestrum.st";
  // One byte stays free for the terminating zero: a field of 100 bytes takes a path of 99.
  const size_t limit = fieldWidth - 1;
  for (const std::string* p : {&paths.exchangeDir, &paths.idIndexPath}) {
    if (p->size() > limit) {
      return Status::Error("The path \"" + *p + "\" is " + std::to_string(p->size()) +
                           " bytes long; a job's paths hold at most " + std::to_string(limit) +
                           ". Start the console in a shorter directory.");
    }
  }
  return paths;
}

Status MakeExchangeDirectory(const std::string& dir) {
  std::string path = dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (mkdir(path.c_str(), 0777) == 0) return Status::Ok();
  // Saved at once, because the stat call below can overwrite errno.
  const int err = errno;
  if (err == EEXIST) {
    struct stat st;
    // stat follows symbolic links, so a link to a directory is accepted too.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Status::Ok();
    return Status::Error("Cannot make the exchange directory \"" + path +
                             "\": a file of that name is in the way.",
                         ENOTDIR);
  }
  return Status::FromErrno("Cannot make the exchange directory \"" + path + "\"", err);
}

}  // namespace kestrum::console
