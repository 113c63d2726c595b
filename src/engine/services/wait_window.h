#pragma once

#include <string>

namespace kestrum {

// The window shown while a stop-all waits for the nodes to end. Failing to
// show it never holds up the stop-all.
class WaitWindow {
 public:
  virtual ~WaitWindow() = default;

  // Shows `message`; answers false when the window cannot be shown.
  virtual bool Show(const std::string& message) = 0;
  // Hides the window.
  virtual void Hide() = 0;
};

}  // namespace kestrum
