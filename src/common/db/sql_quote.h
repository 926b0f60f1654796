// The one place where a value is made safe to stand between single quotes of
// an SQL text: apostrophes doubled, NUL dropped. Ordinary values come out
// unchanged, so the statement texts stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace varnel {

std::string SqlQuote(std::string_view value);

}  // namespace varnel
