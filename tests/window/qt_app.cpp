#include "qt_app.h"

#include <string>

namespace varnel::testing {

const VirtualDisplay& AppDisplay() {
  static VirtualDisplay display;
  return display;
}

QApplication& App() {
  // The display goes by argument, so that programs other tests of this
  // process start still get theirs from the environment.
  static std::string display = AppDisplay().name();
  static int argc = 5;
  static char name[] = "test_window", platform_option[] = "-platform", platform[] = "xcb",
              display_option[] = "-display";
  static char* argv[] = {name, platform_option, platform, display_option, display.data(), nullptr};
  static QApplication app(argc, argv);
  return app;
}

}  // namespace varnel::testing
