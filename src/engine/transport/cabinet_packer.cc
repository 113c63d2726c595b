#include "engine/transport/cabinet_packer.h"

#include <fcntl.h>
#include <libgcab.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "engine/transport/mszip_cabinet_writer.h"
#include "engine/transport/plain_name.h"
#include "platform/status.h"

namespace kestrum {

namespace {

// The set id every cabinet of this system carries.
constexpr uint16_t kSetId = 12345;
// The file attributes a cabinet stores.
constexpr uint16_t kAttributeReadOnly = 0x01;
constexpr uint16_t kAttributeArchive = 0x20;

struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
template <typename T>
using GRef = std::unique_ptr<T, GObjectUnref>;

// The error a GLib call reports through its GError argument.
class GErrorSlot final {
 public:
  GErrorSlot() = default;
  GErrorSlot(const GErrorSlot&) = delete;
  GErrorSlot& operator=(const GErrorSlot&) = delete;
  ~GErrorSlot() { g_clear_error(&error_); }

  // The argument for the next call; forgets an earlier error.
  GError** out() {
    g_clear_error(&error_);
    return &error_;
  }
  const GError* get() const { return error_; }
  std::string message() const { return error_ ? error_->message : "unknown error"; }

 private:
  GError* error_ = nullptr;
};

struct PathParts {
  std::string dir;  // with its trailing "/", or empty for the current directory
  std::string name;
};

// Splits a path at its last "/".
PathParts SplitPath(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string ShownDirectory(const std::string& dir) { return dir.empty() ? "." : dir; }

// A name for a file that is still being written beside `name`. It ends with
// "_", like every name of the system that a reader must not take yet.
std::string ScratchName(const std::string& name) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s = name + ".";
  for (int i = 0; i < 6; ++i) s += kChars[arc4random_uniform(sizeof kChars - 1)];
  return s + "_";
}

// The source's modification time as the local-time fields a cabinet stores,
// kept within the years (1980 to 2107) the stored form can hold. GLib's
// time zone is used rather than the C library's, whose tzset lock thread
// checkers cannot see.
GDateTime* StoredStamp(time_t mtime) {
  GDateTime* local = g_date_time_new_from_unix_local(mtime);
  if (local == nullptr) return nullptr;
  int year = g_date_time_get_year(local);
  GDateTime* stamp;
  if (year < 1980)
    stamp = g_date_time_new_utc(1980, 1, 1, 0, 0, 0);
  else if (year > 2107)
    stamp = g_date_time_new_utc(2107, 12, 31, 23, 59, 58);
  else  // the library labels the stored fields UTC; they are the local time
    stamp = g_date_time_new_utc(year, g_date_time_get_month(local), g_date_time_get_day_of_month(local),
                                g_date_time_get_hour(local), g_date_time_get_minute(local),
                                g_date_time_get_second(local));
  g_date_time_unref(local);
  return stamp;
}

// Flushes the written cabinet to disk before it takes its name.
Status FinishCabinet(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return Status::FromErrno("open " + path, errno);
  Status st = Status::Ok();
  if (::fsync(fd) != 0) st = Status::FromErrno("flush " + path, errno);
  if (::close(fd) != 0 && st.ok()) st = Status::FromErrno("close " + path, errno);
  return st;
}

Status Pack(const std::string& cabinetPath, const std::string& sourcePath, uint64_t limit) {
  PathParts cab = SplitPath(cabinetPath);
  if (cab.name.empty()) return Status::Error("the cabinet path " + cabinetPath + " names no file");
  std::string storedName = SplitPath(sourcePath).name;
  // Readers refuse such names, so a cabinet holding one would never arrive.
  if (!IsPlainBaseName(storedName))
    return Status::Error("the name of " + PrintableName(sourcePath) +
                         " cannot be stored in a cabinet: use a plain file name");

  struct stat sb;
  if (::stat(sourcePath.c_str(), &sb) != 0) {
    int err = errno;
    return Status::FromErrno("read " + sourcePath, err);
  }
  if (!S_ISREG(sb.st_mode)) return Status::Error(sourcePath + " is not a regular file");
  if (static_cast<uint64_t>(sb.st_size) > limit)
    return Status::Error(sourcePath + " is " + std::to_string(sb.st_size) + " bytes, more than the " +
                         std::to_string(limit) + " a cabinet may carry");

  uint16_t dosDate = 0, dosTime = 0;
  if (GDateTime* stamp = StoredStamp(sb.st_mtime)) {
    dosDate = static_cast<uint16_t>((g_date_time_get_year(stamp) - 1980) << 9 | g_date_time_get_month(stamp) << 5 |
                                    g_date_time_get_day_of_month(stamp));
    dosTime = static_cast<uint16_t>(g_date_time_get_hour(stamp) << 11 | g_date_time_get_minute(stamp) << 5 |
                                    g_date_time_get_second(stamp) / 2);
    g_date_time_unref(stamp);
  }
  CabinetEntry entry{storedName, static_cast<uint64_t>(sb.st_size), dosDate, dosTime, kAttributeArchive, kSetId};
  if ((sb.st_mode & S_IWUSR) == 0) entry.attributes |= kAttributeReadOnly;

  const int in = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Status::FromErrno("read " + sourcePath, errno);
  // Written under a scratch name and renamed, so the cabinet's name never
  // holds half a cabinet.
  std::string scratch;
  int out = -1;
  for (int tries = 0; out < 0; ++tries) {
    scratch = cab.dir + ScratchName(cab.name);
    out = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0 && (tries == 10 || errno != EEXIST)) {
      const int err = errno;
      ::close(in);
      return Status::FromErrno("cannot create a cabinet in " + ShownDirectory(cab.dir), err);
    }
  }
  Status st = WriteMszipCabinet(in, entry, out);
  if (!st.ok())
    st = Status::Error("cannot write the cabinet " + cabinetPath + " of " + sourcePath + ": " + st.message(),
                       st.code());
  ::close(in);
  if (::close(out) != 0 && st.ok()) st = Status::FromErrno("close " + scratch, errno);
  if (st.ok()) st = FinishCabinet(scratch);
  if (st.ok() && ::rename(scratch.c_str(), cabinetPath.c_str()) != 0) {
    const int renameErrno = errno;
    st = Status::FromErrno("rename " + scratch + " to " + cabinetPath, renameErrno);
  }
  if (!st.ok()) ::unlink(scratch.c_str());
  return st;
}

// One file of a cabinet on its way out.
struct Extraction {
  GCabFile* file;       // owned by the cabinet
  std::string name;     // its stored name, checked
  std::string scratch;  // where it is written first, in the same directory
};

gboolean ChooseScratchName(GCabFile* file, gpointer data) {
  for (Extraction& e : *static_cast<std::vector<Extraction>*>(data)) {
    if (e.file == file) {
      gcab_file_set_extract_name(file, e.scratch.c_str());
      return TRUE;
    }
  }
  return FALSE;
}

// Gives `path` the stored time, read as local time; the access time stays.
void ApplyStoredTime(const std::string& path, GCabFile* file) {
  GDateTime* stored = gcab_file_get_date_time(file);
  if (stored == nullptr) return;
  GDateTime* local = g_date_time_new_local(g_date_time_get_year(stored), g_date_time_get_month(stored),
                                           g_date_time_get_day_of_month(stored), g_date_time_get_hour(stored),
                                           g_date_time_get_minute(stored), g_date_time_get_second(stored));
  g_date_time_unref(stored);
  if (local == nullptr) return;
  struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(g_date_time_to_unix(local)), 0}};
  g_date_time_unref(local);
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Stamps and protects an extracted scratch file. It is not flushed to
// disk: the receive that unpacked it applies it and removes it, and after a
// crash the next receive fetches and unpacks the cabinet anew, which stays
// in the mailbox until its sender replaces it.
Status FinishExtracted(const Extraction& e, const std::string& dir) {
  std::string path = dir + e.scratch;
  ApplyStoredTime(path, e.file);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Status::FromErrno("open " + path, errno);
  Status st = Status::Ok();
  struct stat sb;
  if (::fstat(fd, &sb) != 0) st = Status::FromErrno("stat " + path, errno);
  if (st.ok() && (gcab_file_get_attributes(e.file) & GCAB_FILE_ATTRIBUTE_RDONLY) != 0 &&
      ::fchmod(fd, sb.st_mode & 07555) != 0)
    st = Status::FromErrno("make " + path + " read-only", errno);
  ::close(fd);
  return st;
}

Status Unpack(const std::string& cabinetPath, uint64_t limit, const char* onlyName) {
  PathParts cab = SplitPath(cabinetPath);
  GRef<GFile> cabFile(g_file_new_for_path(cabinetPath.c_str()));
  GErrorSlot err;
  GRef<GFileInputStream> in(g_file_read(cabFile.get(), nullptr, err.out()));
  if (!in) return Status::Error("cannot open " + cabinetPath + ": " + err.message());
  GRef<GCabCabinet> cabinet(gcab_cabinet_new());
  if (!gcab_cabinet_load(cabinet.get(), G_INPUT_STREAM(in.get()), nullptr, err.out()))
    return Status::Error(cabinetPath + " is not a valid cabinet: " + err.message());

  std::vector<Extraction> files;
  uint64_t total = 0;
  GPtrArray* folders = gcab_cabinet_get_folders(cabinet.get());
  for (guint i = 0; i < folders->len; ++i) {
    GSList* list = gcab_folder_get_files(static_cast<GCabFolder*>(g_ptr_array_index(folders, i)));
    for (GSList* l = list; l != nullptr; l = l->next) {
      GCabFile* file = static_cast<GCabFile*>(l->data);
      total += gcab_file_get_size(file);
      files.push_back({file, gcab_file_get_name(file) ? gcab_file_get_name(file) : "", ""});
    }
    g_slist_free(list);
  }
  if (files.empty()) return Status::Error(cabinetPath + " holds no file");
  for (const Extraction& e : files) {
    if (!IsPlainBaseName(e.name))
      return Status::Error(cabinetPath + " holds the file \"" + PrintableName(e.name) +
                           "\", which is not a plain file name; nothing was extracted");
    if (e.name == cab.name)
      return Status::Error(cabinetPath + " holds a file of its own name; nothing was extracted");
  }
  if (onlyName != nullptr && (files.size() != 1 || files[0].name != onlyName))
    return Status::Error(cabinetPath + " holds " +
                         (files.size() == 1 ? "the file \"" + PrintableName(files[0].name) + "\""
                                            : std::to_string(files.size()) + " files") +
                         " where only \"" + onlyName + "\" was expected; nothing was extracted");
  if (total > limit)
    return Status::Error(cabinetPath + " would unpack to " + std::to_string(total) +
                         " bytes, more than the " + std::to_string(limit) + " allowed");

  // Everything is extracted under scratch names first, so a failure leaves
  // no half file under a stored name.
  for (Extraction& e : files) e.scratch = ScratchName(e.name);
  auto dropScratch = [&] {
    for (const Extraction& e : files) ::unlink((cab.dir + e.scratch).c_str());
  };
  GRef<GFile> dest(g_file_new_for_path(cab.dir.empty() ? "." : cab.dir.c_str()));
  if (!gcab_cabinet_extract_simple(cabinet.get(), dest.get(), ChooseScratchName, &files, nullptr,
                                   err.out())) {
    dropScratch();
    return Status::Error(cabinetPath + " cannot be unpacked: " + err.message());
  }
  for (const Extraction& e : files) {
    Status st = FinishExtracted(e, cab.dir);
    if (!st.ok()) {
      dropScratch();
      return st;
    }
  }
  for (const Extraction& e : files) {
    std::string from = cab.dir + e.scratch, to = cab.dir + e.name;
    if (::rename(from.c_str(), to.c_str()) != 0) {
      const int renameErrno = errno;
      Status st = Status::FromErrno("rename " + from + " to " + to, renameErrno);
      dropScratch();
      return st;
    }
  }
  return Status::Ok();
}

}  // namespace

CCabinetPacker::CCabinetPacker(uint64_t maxFileBytes) : maxFileBytes_(maxFileBytes) {}

int CCabinetPacker::PackFile(const char* cabinetPath, const char* sourcePath, bool deleteSource) {
  Status st = Pack(cabinetPath ? cabinetPath : "", sourcePath ? sourcePath : "", maxFileBytes_);
  failure_ = st.ok() ? std::string() : st.message();
  if (!st.ok()) return 0;
  if (deleteSource) ::unlink(sourcePath);
  return 1;
}

int CCabinetPacker::UnpackFile(const char* cabinetPath, bool deleteCabinet, const char* onlyName) {
  Status st = Unpack(cabinetPath ? cabinetPath : "", maxFileBytes_, onlyName);
  failure_ = st.ok() ? std::string() : st.message();
  if (!st.ok()) return 0;
  if (deleteCabinet) ::unlink(cabinetPath);
  return 1;
}

}  // namespace kestrum
