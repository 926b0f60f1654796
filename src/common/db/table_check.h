// Whether a table with the named columns can be read on a connection.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/connection.h"
#include "platform/text/variant.h"

namespace varnel {

// True (-1) when a one-row query of the columns ran without error, false (0)
// otherwise. Nothing is logged.
std::int16_t TableCheck(platform::db::Connection& cn, const platform::Variant& table,
                        const std::string& columns);

}  // namespace varnel
