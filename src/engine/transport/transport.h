#pragma once

#include <string>
#include <string_view>

#include "engine/node/log_sink.h"
#include "platform/item_array.h"

namespace kestrum {

// Carries one job's cabinets between the job's local exchange directory and
// the mailbox its partners reach. The interchange sets the names below, then
// calls Open, Connect and Transfer, and after a successful send
// DeleteCabinet. Failures are thrown as CvoTransportExp. A transport belongs
// to one action run on its job's thread.
class CTransport {
 public:
  static constexpr int kSend = 0;
  static constexpr int kReceive = 1;

  // A transport whose log lines go to `log`, carrying its job id.
  explicit CTransport(JobLog log);
  virtual ~CTransport();
  CTransport(const CTransport&) = delete;
  CTransport& operator=(const CTransport&) = delete;

  // Makes the transport ready; answers 0 when it is.
  virtual int Open();
  // Ends the transport's connection, if it holds one.
  virtual void Disconnect();
  // Connects to the mailbox; answers 0. The base empties the file list.
  virtual int Connect(const char* address, const char* userName, const char* password);
  // Sends or receives; answers 0 when done. The base packs (send) or
  // unpacks (receive) the cabinet named by the current name.
  virtual int Transfer();
  // Deletes the local cabinet of the last pack and forgets it; nothing when
  // there is none.
  void DeleteCabinet();

  // The mailbox directory: for the file transport a directory path, for FTP
  // a directory on the server.
  void SetRemoteDirectory(std::string_view dir) { remoteDirectory_ = dir; }
  const std::string& GetRemoteDirectory() const { return remoteDirectory_; }
  // The job's local exchange directory; "\" become "/", and a "/" is added
  // when missing so that names always land inside it.
  void SetLocalDirectory(std::string_view dir);
  const std::string& GetLocalDirectory() const { return localDirectory_; }
  // On a send the file prefix ("kst01M."); on a receive the cabinet to unpack.
  void SetCurrentName(std::string_view name) { currentName_ = name; }
  const std::string& GetCurrentName() const { return currentName_; }
  // On a send the node tag ("01M"); on a receive the partner's letter.
  void SetTag(std::string_view tag) { tag_ = tag; }
  const std::string& GetTag() const { return tag_; }
  // kSend or kReceive.
  void SetDirection(int direction) { direction_ = direction; }
  int GetDirection() const { return direction_; }

  // Full paths of the exchange files the last receive unpacked, in the order
  // fetched.
  const CItemArray<std::string>& GetFileList() const { return fileList_; }
  // Full path of the local cabinet of the last pack; empty when there is none.
  const std::string& GetCabinetPath() const { return cabinetPath_; }

 protected:
  // The pack step of a send or the unpack step of a receive; throws
  // "Error compressing file " (10) or "Error decompressing file " (11).
  int PackOrUnpack();
  // Unpacks the cabinet `name`, already fetched into the local directory,
  // and lists the exchange file it gives. A cabinet that cannot be unpacked
  // is removed.
  void ReceiveCabinet(const std::string& name);
  void ClearFileList() { fileList_.RemoveAll(); }
  // `name` inside the local directory.
  std::string LocalPath(std::string_view name) const { return localDirectory_ + std::string(name); }
  // True when `name`, from a mailbox listing, is a plain file name; logs and
  // answers false for any other, which the transport then passes over.
  bool AcceptPartnerName(const std::string& name) const;
  // True when the mailbox file `name` is a partner's cabinet to take: it ends
  // with `suffix` and is a plain file name (see AcceptPartnerName). An empty
  // suffix matches nothing, so that a send cannot empty the mailbox.
  bool IsPartnerCabinet(const std::string& name, std::string_view suffix) const;
  // Removes from the local directory the scratch files that a killed earlier
  // run left: downloads cut short (".part-"), packs and unpacks cut short
  // (".XXXXXX_"). A job runs once at a time, so none of them is in use.
  void RemoveLeftovers() const;
  // Throws "Unable to reach remote mailbox " (12) when no mailbox directory
  // is set: the cabinets would otherwise land wherever the path leads.
  void RequireRemoteDirectory() const;
  // Queues an activity-log line for the job.
  void Log(const char* message, const std::string& parameter) const;

 private:
  JobLog log_;
  CItemArray<std::string> fileList_;
  std::string cabinetPath_;
  std::string remoteDirectory_;
  std::string localDirectory_;
  std::string currentName_;
  std::string tag_;
  int direction_ = kSend;
};

}  // namespace kestrum
