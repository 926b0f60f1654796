// The outside dialing component ("DWRas.Dial") as the common module sees it:
// one dial operation and two properties.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace varnel::platform {

class RasDialComponent {
 public:
  virtual ~RasDialComponent() = default;
  // Starts dialing the named entry; the result is not used by the system.
  virtual long Dial(std::string_view entry, std::string_view user, std::string_view password,
                    long mode) = 0;
  // Empty when no dial-up connection stands.
  virtual std::string ConnectionName() const = 0;
  // 0 once the connection stands, any other value while it does not.
  virtual long Status() const = 0;
};

// Creates the component by its program identifier; raises error 429 when it
// cannot be created.
std::unique_ptr<RasDialComponent> CreateRasDial();

// Tests replace the factory (an empty one restores the real component).
void SetRasDialFactory(std::function<std::unique_ptr<RasDialComponent>()> factory);

}  // namespace varnel::platform
