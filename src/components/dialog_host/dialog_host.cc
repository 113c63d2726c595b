#include "components/dialog_host/dialog_host.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/com/thread_stop_slot.h"

namespace kestrum {
namespace {

// A function handed from a worker to the UI thread. The worker may give up
// only while the function has not started: once it runs, it uses the
// worker's data, so the worker waits for its end.
class Handoff final {
 public:
  explicit Handoff(const std::function<void()>* show) : show_(show) {}

  // On the UI thread: runs the function unless the worker gave up.
  void Run() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (state_ == State::kAbandoned) return;
      state_ = State::kRunning;
    }
    std::exception_ptr failure;
    try {
      (*show_)();
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = failure;
    state_ = State::kDone;
    done_.notify_all();
  }

  // On the worker: waits for the end of Run, or gives up on a stop request
  // that comes before Run started.
  UiRun Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (done_.wait_for(lock, std::chrono::milliseconds(100), [&] { return state_ == State::kDone; })) break;
      if (state_ == State::kPending && ThreadStopRequested()) {
        state_ = State::kAbandoned;
        return UiRun::kAbandoned;
      }
    }
    if (failure_) std::rethrow_exception(failure_);
    return UiRun::kRan;
  }

 private:
  enum class State { kPending, kRunning, kDone, kAbandoned };

  const std::function<void()>* show_;
  std::mutex mutex_;
  std::condition_variable done_;
  State state_ = State::kPending;
  std::exception_ptr failure_;
};

}  // namespace

bool UiAvailable() {
  if (wxApp::GetInstance() == nullptr) return false;
  return wxThread::IsMain() || wxAppConsole::IsMainLoopRunning();
}

UiRun RunOnUiThread(const std::function<void()>& show) {
  wxAppConsole* app = wxApp::GetInstance();
  if (app == nullptr) return UiRun::kNoUi;
  if (wxThread::IsMain()) {
    show();
    return UiRun::kRan;
  }
  if (!wxAppConsole::IsMainLoopRunning()) return UiRun::kNoUi;
  auto handoff = std::make_shared<Handoff>(&show);
  app->CallAfter([handoff] { handoff->Run(); });
  // Wakes a main loop that sleeps until the next event.
  wxWakeUpIdle();
  return handoff->Wait();
}

}  // namespace kestrum
