// The start-up closes the local database again (CnMdb). Operations that read
// it afterwards open it for their own use and close it when they are done.
#pragma once

namespace varnel {

class LocalDatabaseUse {
 public:
  // Opens CnMdb through MdbConnect when it is closed (MdbConnect logs a
  // failure); an open CnMdb is used as it is and left open.
  LocalDatabaseUse();
  // Closes CnMdb when this object opened it.
  ~LocalDatabaseUse();
  LocalDatabaseUse(const LocalDatabaseUse&) = delete;
  LocalDatabaseUse& operator=(const LocalDatabaseUse&) = delete;

  // False when CnMdb could not be opened.
  bool ready() const { return ready_; }

 private:
  bool ready_ = false;
  bool opened_ = false;
};

}  // namespace varnel
