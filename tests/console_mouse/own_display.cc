// The pointer's tests move the one pointer of their display: under
// scripts/test they run on a display of their own, where no other test's
// window lies under it, before the toolkit first opens a display.
#include <cstdlib>

namespace kestrum::test {
namespace {

[[maybe_unused]] const bool kOnOwnDisplay = [] {
  const char* own = std::getenv("KESTRUM_TEST_MOUSE_DISPLAY");
  if (own == nullptr || *own == '\0') return false;
  return setenv("DISPLAY", own, 1) == 0;
}();

}  // namespace
}  // namespace kestrum::test
