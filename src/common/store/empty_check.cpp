/*
 * Maps an empty text to -1 and any other text to 0.
 */
#include "common/store/empty_check.h"

namespace varnel {

std::int16_t EmptyCheck(std::string_view text) { return text.empty() ? -1 : 0; }

}  // namespace varnel
