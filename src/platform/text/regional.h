// The regional formats of a Japanese Windows, which the central systems read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/text/clock.h"

namespace varnel::platform {

std::string FormatLongDate(DateTime t);     // yyyy年M月d日
std::string FormatLongTime(DateTime t);     // H:mm:ss
std::string FormatShortDate(DateTime t);    // yyyy/MM/dd
std::string FormatGeneralDate(DateTime t);  // short date, blank, long time; date alone at midnight

// Reads a date text as the regional settings would: "yyyy/M/d" or "yyyy-M-d",
// optionally followed by a time "H:mm" or "H:mm:ss" (also with a "T" or
// fractional seconds as databases write them), or a time alone. The precise
// form keeps the fraction of a second (to 100 ns); the other drops it.
std::optional<PreciseDateTime> ParsePreciseDateText(std::string_view text);
std::optional<DateTime> ParseDateText(std::string_view text);

// Reads the long date and the long time back to back, as the log lines
// stamp them: "yyyy年M月d日H:mm:ss".
std::optional<DateTime> ParseLongDateTime(std::string_view text);

}  // namespace varnel::platform
