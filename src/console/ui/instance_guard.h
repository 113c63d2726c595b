#pragma once

#include <wx/defs.h>  // snglinst.h needs it first
#include <wx/snglinst.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/status.h"

namespace kestrum::console {

// One console per user: a lock (wxSingleInstanceChecker) in the user's
// runtime directory, and beside it a local socket on which a later start
// asks the running console to bring its window to the front.
class InstanceGuard final {
 public:
  // What GuardSingleInstance found.
  enum class Outcome {
    kFirst,          // this is the only console; it listens from Listen on
    kRaisedOther,    // another console runs and was asked to come forward
    kOtherNoAnswer,  // another console holds the lock but did not answer
  };

  InstanceGuard();
  ~InstanceGuard();
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  // Takes the lock, or asks the console that holds it to raise its window.
  // Fails when the runtime directory cannot be used.
  [[nodiscard]] Result<Outcome> GuardSingleInstance();
  // From now on (the first console only), calls `onRaise` on the console's
  // thread when a later start of the same user asks.
  void Listen(std::function<void()> onRaise);

  // $XDG_RUNTIME_DIR, or a directory of this user's own under /tmp.
  static Result<std::string> RuntimeDirectory();

 private:
  class PollTimer;
  void Poll();
  bool AskOtherToRaise();

  std::string dir_;
  std::unique_ptr<wxSingleInstanceChecker> checker_;
  int listenFd_ = -1;
  std::function<void()> onRaise_;
  std::unique_ptr<PollTimer> timer_;
};

}  // namespace kestrum::console
