#pragma once

namespace kestrum {

// The ids of the settings dialogs' controls, for the dialogs and for tests
// that fill them. The toolkit's own ids stay below these.
enum VoConfigControlId {
  kIdJobNumber = 1001,    // job-number dialog: the job id
  kIdLogText = 1011,      // log-text dialog: the text
  kIdAddress = 1021,      // transport dialogs
  kIdUserName = 1022,
  kIdPassword = 1023,
  kIdRemoteDirectory = 1024,
};

}  // namespace kestrum
