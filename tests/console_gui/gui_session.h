#pragma once

#include <functional>
#include <string>

namespace kestrum::test {

// The toolkit for one test process, started at the first call: the process
// gets its own HOME, XDG directories and registry store first (a temporary
// directory kept to the end). Fails the test when there is no DISPLAY.
// Toolkit assertions fail the running test.
bool StartGui();
// The temporary directory StartGui made for this process.
const std::string& GuiHome();
// Handles the toolkit's events for `ms` milliseconds.
void Pump(int ms);
// Handles events until `done` answers true or `timeoutMs` passed; answers
// what `done` answered last.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);

}  // namespace kestrum::test
