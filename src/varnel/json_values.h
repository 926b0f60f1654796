// Values of the JSON output in the forms every verb uses: numbers as
// numbers, states as a code with its text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace varnel::cli {

// A whole number kept as text (a port, a flag from the database): the
// number, or null when the text is none.
nlohmann::ordered_json WholeNumberOrNull(std::string_view text);

// {"code": "undone", "text": "undone by entry 9"}: a state scripts compare by
// its code, and its text for people.
nlohmann::ordered_json StateJson(std::string_view code, std::string_view text);

}  // namespace varnel::cli
