#pragma once

#include <cstdint>
#include <string>

namespace kestrum {

// The modal settings dialogs of VoConfig's classes. Each runs on the
// calling thread, which must be the toolkit's UI thread, owned by the
// active window; it answers true when closed with OK, having written the
// values back, and false (changing nothing) when cancelled. OK is refused,
// with a message and the dialog left open, while a text does not fit its
// field.

// The job that a job-control action acts on.
bool ShowJobNumberDialog(int16_t* jobId);

// The line that a "Write Log" action writes.
bool ShowLogTextDialog(std::string* text);

// Where a transport's mailbox is and how to log in to it.
struct TransportSettings {
  std::string address;
  std::string userName;
  std::string password;
  std::string remoteDirectory;
};
enum class TransportKind { kFtp, kFile };
bool ShowTransportDialog(TransportKind kind, TransportSettings* settings);

}  // namespace kestrum
