#pragma once

#include <functional>
#include <string>

// The modal-dialog driver, apart so that a program with a toolkit start of
// its own can use it.
#include "gui_support/modal_driver.h"

namespace kestrum::test {

// Starts the toolkit (a GUI application, no main loop) at the first call.
// Answers false when it cannot: `why` is empty when DISPLAY is not set and
// the test may be skipped, else it says why the test fails (also a missing
// DISPLAY under scripts/test). Toolkit assertions fail the running test; the
// toolkit ends after the last test.
bool StartToolkit(std::string* why);

}  // namespace kestrum::test

// The first line of a test that needs widgets.
#define KESTRUM_REQUIRE_TOOLKIT()                                      \
  do {                                                                 \
    std::string kestrum_toolkit_why_;                                  \
    if (!::kestrum::test::StartToolkit(&kestrum_toolkit_why_)) {       \
      if (kestrum_toolkit_why_.empty()) GTEST_SKIP() << "DISPLAY is not set"; \
      FAIL() << kestrum_toolkit_why_;                                  \
    }                                                                  \
  } while (0)

namespace kestrum::test {

// Handles the toolkit's events until `done` answers true or `timeoutMs`
// passed; answers what `done` answered last.
bool PumpEventsUntil(const std::function<bool()>& done, int timeoutMs);

}  // namespace kestrum::test
