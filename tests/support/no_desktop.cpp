// Built into every test binary: tests never open windows on the developer's desktop. A test that wants the
// desktop's dialog tools installs a stand-in and a display of its own (testing_support::fake_dialog_tool).
#include <cstdlib>

namespace {

struct no_desktop {
  no_desktop() {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
} const without_desktop;

}  // namespace
