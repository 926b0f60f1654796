/*
 * Scoped use of CnMdb: it is opened only when closed, and closed afterwards only by the object
 * that opened it.
 */
#include "common/db/local_database.h"

#include "common/db/mdb_connect.h"
#include "common/state/state.h"

namespace varnel {

LocalDatabaseUse::LocalDatabaseUse() {
  if (State().CnMdb.State() == platform::db::adStateOpen) {
    ready_ = true;
    return;
  }
  opened_ = MdbConnect().ToInt16() == 0;
  ready_ = opened_;
}

LocalDatabaseUse::~LocalDatabaseUse() {
  if (!opened_) return;
  // A failed Close is swallowed because the destructor must not throw.
  try {
    State().CnMdb.Close();
  } catch (...) {
  }
}

}  // namespace varnel
