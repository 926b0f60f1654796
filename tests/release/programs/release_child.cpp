// The release as a program of its own, so that a test can kill it in the
// middle: release_child PROGRAM_FOLDER YYYY MM DD [IN_STORE_ADDRESS], with the
// clock at 10:00 of that day. Without an address it releases on the local
// database. The drive root and odbc.ini come
// from the environment. Exit status 0 when CollectMain returned 0.
#include <cstdlib>
#include <string>

#include "common/db/in_store_connection.h"
#include "common/state/state.h"
#include "platform/files/paths.h"
#include "platform/text/clock.h"
#include "release/release_treat.h"

int main(int argc, char** argv) {
  using namespace varnel;
  if (argc < 5) return 2;
  platform::OverrideProgramFolder(argv[1]);
  platform::OverrideExeName("Kelvar");
  const platform::DateTime day =
      platform::MakeDateTime(std::atoi(argv[2]), static_cast<unsigned>(std::atoi(argv[3])),
                             static_cast<unsigned>(std::atoi(argv[4])), 10);
  platform::SetClock([day] { return day; });
  CommonState& s = State();
  s.InStoreChecked = true;
  if (argc > 5) {
    s.SvDb = argv[5];
    s.CnMsde.Open(InStoreConnectionString(s.SvDb));
    s.CnMsde.SetCursorLocation(platform::db::adUseClient);
  }
  return CollectMain().ToInt32() == 0 ? 0 : 1;
}
