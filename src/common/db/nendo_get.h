// The fiscal year of the store's processing date, from the one fiscal year
// range stored in the local management record.
#pragma once

#include <cstdint>
#include <string>

namespace varnel {

// The most shifts NendoGet tries before it gives up.
inline constexpr int kNendoMaxShifts = 200;

// True (-1) when `nendo` received the year; false (0) leaves it unchanged.
// A closed CnMdb (the start-up closes it) is opened for the lookup and closed
// again; when it cannot be opened, MdbConnect has logged why.
// The stored range is shifted by whole years until it holds the processing
// date; pending window messages are processed between shifts.
std::int16_t NendoGet(std::string& nendo);

}  // namespace varnel
