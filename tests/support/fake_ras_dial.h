// The dialing component for tests, behind the interface the real one has: no
// line can be dialed here. It records its dials and comes up when the test
// says so.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/network/ras_dial.h"

namespace varnel::testing {

class FakeRasDial : public platform::RasDialComponent {
 public:
  long Dial(std::string_view entry, std::string_view user, std::string_view password,
            long mode) override;
  std::string ConnectionName() const override;
  long Status() const override;

  // A dial-up connection that stands before any dial.
  std::string standing;
  // Asked at each status read after a dial: true once the line is up.
  std::function<bool()> comes_up = [] { return false; };
  // The status while the line is not up.
  long down_status = 2;

  std::vector<std::string> dials;  // "entry|user|password|mode"
  mutable int status_reads = 0;
};

}  // namespace varnel::testing
