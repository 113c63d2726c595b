// exec_probe: tells a test how it was started. It writes, into the file
// named by $KESTRUM_PROBE_OUT (through a temporary file, so a reader sees
// all or nothing):
//   pid N
//   cwd PATH
//   fds N N N...         (its open descriptors)
//   stdin devnull|other
//   args                 then every argument, each ended by a NUL
// "--linger MS" as its first arguments makes it stay MS milliseconds after.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const char* out = std::getenv("KESTRUM_PROBE_OUT");
  if (out == nullptr) return 2;
  std::string report = "pid " + std::to_string(getpid()) + "\n";
  char cwd[4096];
  report += std::string("cwd ") + (getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
  report += "fds";
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.' || std::atoi(e->d_name) == dirfd(dir)) continue;
      report += std::string(" ") + e->d_name;
    }
    closedir(dir);
  }
  struct stat in {}, null {};
  const bool devnull = fstat(0, &in) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(in.st_mode) &&
                       in.st_rdev == null.st_rdev;
  report += std::string("\nstdin ") + (devnull ? "devnull" : "other") + "\nargs\n";
  for (int i = 0; i < argc; ++i) report.append(argv[i], std::strlen(argv[i]) + 1);

  const std::string temp = std::string(out) + ".part";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return 3;
  std::fwrite(report.data(), 1, report.size(), f);
  if (std::fclose(f) != 0 || std::rename(temp.c_str(), out) != 0) return 3;

  if (argc >= 3 && std::strcmp(argv[1], "--linger") == 0) usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000);
  return 0;
}
