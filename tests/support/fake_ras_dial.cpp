/*
 * Records each dial and reports the connection as up when `standing` is set or, after a dial, when
 * comes_up returns true.
 */
#include "support/fake_ras_dial.h"

namespace varnel::testing {

long FakeRasDial::Dial(std::string_view entry, std::string_view user, std::string_view password,
                       long mode) {
  dials.push_back(std::string(entry) + "|" + std::string(user) + "|" + std::string(password) + "|" +
                  std::to_string(mode));
  return 0;
}

std::string FakeRasDial::ConnectionName() const {
  if (!standing.empty()) return standing;
  // The connection name is the entry part of the last dial, up to the first '|'.
  return !dials.empty() && comes_up() ? dials.back().substr(0, dials.back().find('|')) : "";
}

long FakeRasDial::Status() const {
  ++status_reads;
  return !standing.empty() || (!dials.empty() && comes_up()) ? 0 : down_status;
}

}  // namespace varnel::testing
