#include "engine/transport/file_transport.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "engine/transport/cabinet_packer.h"
#include "engine/transport/mailbox_file.h"
#include "engine/transport/transport_exp.h"
#include "platform/file_util.h"
#include "platform/status.h"

namespace kestrum {


CFileTransport::CFileTransport(JobLog log) : CTransport(log) {}

int CFileTransport::Connect(const char* address, const char* userName, const char* password) {
  CTransport::Connect(address, userName, password);
  if (address == nullptr || *address == '\0') return 0;
  // A share is connected by mounting it on this machine; all that is left
  // here is to see that the mailbox can be reached through it.
  std::string dir = MailboxDirectory();
  struct stat sb;
  if (::stat(dir.c_str(), &sb) != 0) {
    int err = errno;
    throw CvoTransportExp(std::string("Unable to connect to ") + address + ": the mailbox directory " +
                              dir + " is not reachable (" + ErrnoText(err) + "); is the share mounted?",
                          10);
  }
  if (!S_ISDIR(sb.st_mode))
    throw CvoTransportExp(std::string("Unable to connect to ") + address + ": the mailbox " + dir +
                              " is not a directory",
                          10);
  return 0;
}

int CFileTransport::Transfer() {
  // An empty mailbox setting would put cabinets into the root directory.
  RequireRemoteDirectory();
  RemoveLeftovers();
  if (GetDirection() == kSend) return Send();
  if (GetDirection() == kReceive) return Receive();
  return 1;
}

int CFileTransport::Send() {
  // Cabinets this node placed before are replaced by the new one. A mailbox
  // that cannot be listed (a drop box without read access) keeps them.
  std::vector<std::string> earlier;
  FindMailboxFiles(GetTag(), &earlier, false);
  for (const std::string& name : earlier) {
    std::string path = MailboxPath(name);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      int err = errno;
      throw CvoTransportExp("Unable to delete file " + path + ": " + ErrnoText(err), 12);
    }
  }
  PackOrUnpack();
  std::string finalPath = MailboxPath(GetCurrentName() + GetTag());
  std::string tempPath = finalPath + "_";
  // Never written through whatever a partner put under the scratch name.
  Status st = PlaceMailboxFile(GetCabinetPath(), tempPath);
  if (!st.ok()) throw CvoTransportExp("Unable to copy to " + tempPath + ": " + st.message(), 11);
  if (::rename(tempPath.c_str(), finalPath.c_str()) != 0) {
    int err = errno;
    throw CvoTransportExp("Unable to rename file to " + finalPath + ": " + ErrnoText(err), 14);
  }
  SyncDirectory(MailboxDirectory());
  return 0;
}

int CFileTransport::Receive() {
  ClearFileList();
  std::vector<std::string> names;
  if (!FindMailboxFiles(GetTag(), &names, true)) {
    int err = errno;
    throw CvoTransportExp("No files from slaves on remote mailbox " + MailboxDirectory() + ": " +
                              ErrnoText(err),
                          15);
  }
  if (names.empty())
    throw CvoTransportExp("No files from slaves on remote mailbox " + MailboxDirectory(), 15);
  for (const std::string& name : names) {
    std::string localPath = LocalPath(name);
    Status st = FetchMailboxFile(MailboxPath(name), localPath, CCabinetPacker::kMaxCabinetBytes);
    if (!st.ok()) throw CvoTransportExp("Unable to copy to " + localPath + ": " + st.message(), 16);
    ReceiveCabinet(name);
  }
  return 0;
}

std::string CFileTransport::MailboxDirectory() const {
  std::string dir = GetRemoteDirectory();
  std::replace(dir.begin(), dir.end(), '\\', '/');
  return dir;
}

std::string CFileTransport::MailboxPath(const std::string& name) const {
  std::string dir = MailboxDirectory();
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool CFileTransport::FindMailboxFiles(const std::string& suffix, std::vector<std::string>* names,
                                      bool refuseOversized) const {
  names->clear();
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(MailboxDirectory().c_str()), ::closedir);
  if (!d) return false;
  while (struct dirent* e = ::readdir(d.get())) {
    std::string name = e->d_name;
    if (!IsPartnerCabinet(name, suffix)) continue;
    struct stat sb;
    // A link is never followed: its target may be any file this job can read.
    if (::lstat(MailboxPath(name).c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) continue;
    // The copy comes before the unpack and its limit: a huge file would fill
    // the local disk first.
    if (refuseOversized && static_cast<uint64_t>(sb.st_size) > CCabinetPacker::kMaxCabinetBytes)
      throw CvoTransportExp("Unable to copy to " + LocalPath(name) + ": " + MailboxPath(name) +
                                " is " + std::to_string(sb.st_size) + " bytes, more than the " +
                                std::to_string(CCabinetPacker::kMaxCabinetBytes) +
                                " a cabinet may carry",
                            16);
    names->push_back(name);
  }
  d.reset();
  std::sort(names->begin(), names->end());
  return true;
}

}  // namespace kestrum
