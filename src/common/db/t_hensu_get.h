// Store variables of the local variable table, by the shop's member number.
#pragma once

#include <string>

#include "platform/text/variant.h"

namespace varnel {

// `value` receives the store variable `code` of KaiinNo on CnMdb: empty when
// there is no row, the value is Null, or the lookup failed. True (-1) when the
// query ran, false (0) after a logged error.
platform::Variant T_HensuGet(const std::string& code, std::string& value);

}  // namespace varnel
