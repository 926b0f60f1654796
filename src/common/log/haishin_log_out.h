// The delivery log writer of the programs that send data.
#pragma once

#include <string>

#include "platform/text/variant.h"

namespace varnel {

// Appends the stamped line to Haishin.log in the program folder, in the
// layout of the error log, and to nothing else (never the database). On
// return `text` holds the line as written. `flag` is not read.
void HaishinLogOut(std::string& text, const platform::Variant& flag);

}  // namespace varnel
