#include "common/store/dial_set.h"

#include <chrono>
#include <string>
#include <thread>

#include "common/log/log.h"
#include "common/state/state.h"
#include "platform/runtime/error.h"
#include "platform/text/clock.h"
#include "platform/windows/message_pump.h"

namespace varnel {
namespace {

constexpr long kErrObjectNotSet = 91;
constexpr long kErrNoSuchMember = 438;

platform::RasDialComponent& Component() {
  if (!State().RasDial) {
    platform::Raise(kErrObjectNotSet, "",
                    "オブジェクト変数または With ブロック変数が設定されていません。");
  }
  return *State().RasDial;
}

}  // namespace

void DialTimerTick() { State().DialCount = State().DialCount.ToInt32() + 1; }

int DialSet(DialWindow& window) {
  CommonState& s = State();
  // Without dial-up the component is not asked at all.
  if (s.ConKind != 1 || !Component().ConnectionName().empty()) return 0;
  platform::RasDialComponent& dial = Component();
  dial.Dial(s.ConDial, "", "", 1);

  s.DialCount = 0;
  TimerControl* timer = window.DialTimer();
  if (!timer) {
    platform::Raise(kErrNoSuchMember, "",
                    "オブジェクトは、このプロパティまたはメソッドをサポートしていません。");
  }
  timer->SetInterval(1000);
  // A window whose timer never raises DialCount would keep the loop going
  // for ever; the clock bounds it.
  const platform::DateTime give_up = platform::Now() + std::chrono::seconds(kDialWaitLimitSeconds);
  while (s.DialCount.ToInt32() < kDialTicks) {
    platform::DoEvents();
    if (dial.Status() == 0) break;
    if (platform::Now() >= give_up) break;
    // Asking the component is not free: no spinning between ticks.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  timer->SetInterval(0);

  const long status = dial.Status();
  if (status == 0) return 0;
  LogError("DialSet",
           "接続できませんでした(Brontal.exe) " + s.ConDial + "(" + std::to_string(status) + ")");
  return -1;
}

}  // namespace varnel
