#pragma once

#include <string>
#include <vector>

#include "engine/transport/transport.h"

namespace kestrum {

// The transport whose mailbox is a directory: local, or a network share that
// is mounted on this machine. A send replaces the node's earlier cabinets in
// the mailbox and places the new one under a "_" name before renaming it; a
// receive fetches and unpacks every cabinet with the partner's letter and
// leaves the mailbox as it was.
class CFileTransport final : public CTransport {
 public:
  // A file transport logging to `log`.
  explicit CFileTransport(JobLog log);

  // Empties the file list. With an address (a share), checks that the
  // mailbox directory is reachable, which needs the share mounted; throws
  // "Unable to connect to " (10) when it is not. Answers 0.
  int Connect(const char* address, const char* userName, const char* password) override;
  // Places the packed cabinet in the mailbox (send) or fetches and unpacks the
  // partner's cabinets (receive); answers 0, throws on failure.
  int Transfer() override;

 private:
  int Send();
  int Receive();
  // The mailbox directory as a path here: "\" become "/".
  std::string MailboxDirectory() const;
  // `name` inside the mailbox directory.
  std::string MailboxPath(const std::string& name) const;
  // The plain names of regular mailbox files (links are not followed) that
  // end with `suffix`, sorted;
  // false with errno set when the directory cannot be read. With
  // `refuseOversized`, a file larger than a cabinet may be throws "Unable to
  // copy to " (16) before anything is fetched.
  bool FindMailboxFiles(const std::string& suffix, std::vector<std::string>* names,
                        bool refuseOversized) const;
};

}  // namespace kestrum
