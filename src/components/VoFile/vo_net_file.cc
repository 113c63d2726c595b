/*
 * Mounts network shares, gives them local names as symbolic links, and undoes both. MapDrive and
 * UnmapDrive convert their strings and run Map or Unmap inside Guarded, which turns a failed
 * Status or an exception into an HRESULT with error information. Map mounts first and links
 * second; Unmap unmounts first and removes the link second, so a failed unmount normally keeps the
 * name. The object holds no list of mappings: Unmap finds the share by reading the link.
 */
#include "components/VoFile/vo_net_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <vector>

#include "components/VoFile/share_mount.h"
#include "components/VoFile/share_name.h"

namespace kestrum {
namespace {

constexpr char16_t kSource[] = u"VoFile.voNetFile.1";

// The target of the link at `path`, or why there is none.
Result<std::string> ReadLink(const std::string& path) {
  std::vector<char> buffer(4096);
  ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
  if (n < 0) return Status::FromErrno("Cannot read the link " + path, errno);
  // readlink cuts a long target without an error, so a result that fills all 4096 bytes may be
  // incomplete and is refused; 4095 bytes is the longest accepted.
  if (static_cast<size_t>(n) >= buffer.size())
    return Status::Error("The link " + path + " is too long", ENAMETOOLONG);
  return std::string(buffer.data(), static_cast<size_t>(n));
}

// The status code is not passed on: EEXIST and EINVAL both become E_FAIL, and only the text tells
// them apart.
HRESULT Answer(const Status& status) {
  if (status.ok()) return S_OK;
  return ReportError(IID_IvoNetFile, kSource, status.message(), E_FAIL);
}

// Keeps exceptions from crossing the COM boundary. The callers convert their strings inside the
// body, so running out of memory there is caught as well.
template <class F>
HRESULT Guarded(F&& body) {
  try {
    return Answer(body());
  } catch (const std::bad_alloc&) {
    return ReportError(IID_IvoNetFile, kSource, "Out of memory", E_OUTOFMEMORY);
  } catch (...) {
    return ReportError(IID_IvoNetFile, kSource, "The share operation failed unexpectedly", E_FAIL);
  }
}

}  // namespace

void* CvoNetFile::FindInterface(const IID& iid) {
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  return FindDualInterface(iid);
}

HRESULT CvoNetFile::InterfaceSupportsErrorInfo(const IID& iid) {
  return iid == IID_IvoNetFile ? S_OK : S_FALSE;
}

HRESULT CvoNetFile::MapDrive(BSTR strLocalName, BSTR strRemoteName) {
  return Guarded([&] { return Map(Utf8FromBstr(strLocalName), Utf8FromBstr(strRemoteName)); });
}

HRESULT CvoNetFile::UnmapDrive(BSTR strLocalName, int32_t bForce) {
  return Guarded([&] { return Unmap(Utf8FromBstr(strLocalName), bForce != 0); });
}

Status CvoNetFile::Map(const std::string& local, const std::string& remote) {
  Result<std::string> uri = ShareUri(remote);
  if (!uri.ok()) return uri.status();
  struct stat status;
  // Tested before mounting, so a name taken by a file or folder costs no mount. A link passes,
  // because it may be this very mapping; symlink settles that below.
  if (!local.empty() && lstat(local.c_str(), &status) == 0 && !S_ISLNK(status.st_mode))
    return Status::Error("The local name " + local + " is taken by a file or folder", EEXIST);

  ShareLogin login{username_.Utf8(), password_.Utf8()};
  Result<ShareMount::Mounted> mounted = ShareMount::Mount(*uri, login);
  if (!mounted.ok()) return mounted.status();
  // Without a local name the share is only mounted.
  if (local.empty()) return Status::Ok();

  if (symlink(mounted->path.c_str(), local.c_str()) == 0) return Status::Ok();
  // Saved at once, because ReadLink and the calls after it may change errno.
  int err = errno;
  if (err == EEXIST) {
    Result<std::string> target = ReadLink(local);
    if (target.ok() && *target == mounted->path) return Status::Ok();  // mapped to it already
  }
  std::string why = err == EEXIST ? "The local name " + local + " is taken by another link"
                                  : "Cannot create the link " + local + ": " + ErrnoText(err);
  // Only a mount made by this call is taken back; one that was there before may be in use under
  // another name.
  if (mounted->mounted_here) {
    Status undone = ShareMount::Unmount(*uri, false);
    if (!undone.ok()) why += "; unmounting the share again failed: " + undone.message();
  }
  return Status::Error(why, err);
}

Status CvoNetFile::Unmap(const std::string& local, bool force) {
  if (local.empty()) return Status::Error("No local name is given", EINVAL);
  struct stat status;
  // lstat looks at the link itself, so a link is still found when the share behind it is gone.
  if (lstat(local.c_str(), &status) != 0) {
    int err = errno;
    if (err == ENOENT && LooksLikeShareName(local)) {
      // A share mounted without a local name is named by its share name.
      Result<std::string> uri = ShareUri(local);
      if (!uri.ok()) return uri.status();
      return ShareMount::Unmount(*uri, force);
    }
    return Status::FromErrno("Cannot unmap " + local, err);
  }
  if (!S_ISLNK(status.st_mode))
    return Status::Error(local + " is no mapped share: it is not a link", EINVAL);
  Result<std::string> target = ReadLink(local);
  if (!target.ok()) return target.status();
  Status unmounted = ShareMount::Unmount(*target, force);
  // A link to a share that is mounted no more is only removed.
  if (!unmounted.ok() && unmounted.code() != ENOENT) return unmounted;
  if (unlink(local.c_str()) != 0) return Status::FromErrno("Cannot remove the link " + local, errno);
  return Status::Ok();
}

}  // namespace kestrum
