#pragma once

#include <functional>

namespace kestrum {

// What became of a function handed to RunOnUiThread.
enum class UiRun {
  kRan,        // it ran on the UI thread and returned
  kNoUi,       // no toolkit application runs in this process: not run
  kAbandoned,  // the calling thread's job was asked to stop first: not run
};

// Runs `show` on the toolkit's UI thread and answers once it returned.
// On the UI thread it runs at once. From another thread it is queued to the
// UI thread while an application runs its main loop (the console), and the
// caller waits; the wait gives up, without running `show`, when the calling
// thread's job is asked to stop before the UI thread took it up. Without a
// running application (the test driver, a job in a process without the
// console) it answers kNoUi: the caller skips its dialog rather than fail.
// An exception thrown by `show` reaches the caller.
[[nodiscard]] UiRun RunOnUiThread(const std::function<void()>& show);

// True when a dialog can be shown from the calling thread: an application
// runs and this is its UI thread, or its main loop runs.
[[nodiscard]] bool UiAvailable();

}  // namespace kestrum
