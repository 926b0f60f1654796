#include "qt_app.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace varnel::testing {
namespace {

std::unique_ptr<VirtualDisplay> display;
std::unique_ptr<QApplication> app;

// The application goes at the end of the test run, while the libraries'
// own statics still stand: its destructor uses them, and after main it
// would meet some of them gone.
class AppEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    app.reset();
    display.reset();
  }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace

const VirtualDisplay& AppDisplay() {
  if (!display) display = std::make_unique<VirtualDisplay>();
  return *display;
}

QApplication& App() {
  if (!app) {
    // The display goes by argument, so that programs other tests of this
    // process start still get theirs from the environment.
    static std::string name = AppDisplay().name();
    static int argc = 5;
    static char program[] = "test_window", platform_option[] = "-platform", platform[] = "xcb",
                display_option[] = "-display";
    static char* argv[] = {program,        platform_option, platform,
                           display_option, name.data(),     nullptr};
    app = std::make_unique<QApplication>(argc, argv);
  }
  return *app;
}

}  // namespace varnel::testing
