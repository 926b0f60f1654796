// The last outcome of the operations that leave a trace: the release (its
// journal), the log shipping and the data upload (their err.log lines), the
// version update (its VerUpTreat lines), for the status of the shop.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace varnel::cli {

struct Outcome {
  nlohmann::ordered_json json;  // state, state_text and what it came from
  std::string line;
};

// The last release of the journal of the program folder.
Outcome LastRelease();

// The last line of the log shipping and the data upload in err.log and
// Haishin.log. A shipping that succeeds writes none.
Outcome LastLogShipping();

// The last line of the version update in err.log.
Outcome LastUpdate();

}  // namespace varnel::cli
