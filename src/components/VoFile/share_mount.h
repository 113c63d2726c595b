#pragma once

#include <string>

#include "platform/status.h"

namespace kestrum {

// The login for a share. With no user name the share is mounted as a guest
// when it allows that; "DOMAIN\user" names the domain too.
struct ShareLogin {
  std::string user;
  std::string password;
};

// Mounts and unmounts smb shares through GIO's gvfs daemons (the session's
// D-Bus and gvfsd, with gvfsd-fuse giving each mount a local path). The
// password goes to the mount operation only. Waits end early, with a
// failure, when the calling thread's job is asked to stop.
class ShareMount final {
 public:
  // Mounts the share of `uri` (smb://server/share[/folder]) unless it is
  // mounted already; answers the local path of `uri` in the mount and
  // whether this call mounted it, once that path can be read.
  struct Mounted {
    std::string path;
    bool mounted_here = false;
  };
  static Result<Mounted> Mount(const std::string& uri, const ShareLogin& login);

  // Unmounts the smb share that holds `location` (a local path below a
  // mount, or an smb URI), with `force` even while files are open. A
  // location that is no smb share is refused; one that holds no mount any
  // more answers an error with code ENOENT.
  static Status Unmount(const std::string& location, bool force);
};

}  // namespace kestrum
