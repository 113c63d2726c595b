#pragma once

#include <string>

namespace kestrum {

// Where the dial-up connection finds pppd, its peers entries and the pid
// files of its links. Each is a value of the registry key
// HKEY_LOCAL_MACHINE\SOFTWARE\Vornak\VoRas ("PppdPath", "PeersDirectory",
// "RunDirectory"); a value that is missing or empty keeps its default.
struct PppSettings {
  static constexpr char kKey[] = "SOFTWARE\\Vornak\\VoRas";

  std::string pppd_path = "/usr/sbin/pppd";
  // pppd's own "call" directory; another one is read with "file".
  std::string peers_dir = "/etc/ppp/peers";
  // Where pppd writes "ppp-LINKNAME.pid".
  std::string run_dir = "/var/run";

  // The settings as the registry store holds them now. A store that cannot
  // be read leaves the defaults.
  static PppSettings Load();
};

}  // namespace kestrum
