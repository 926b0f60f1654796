// The one QApplication of a window test process, on a virtual display of its
// own: the windows the tests build in-process are real X windows.
#pragma once

#include <QApplication>

#include "support/x_session.h"

namespace varnel::testing {

QApplication& App();
// The display App() runs on.
const VirtualDisplay& AppDisplay();

}  // namespace varnel::testing
