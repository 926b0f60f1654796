// The in-store server's address as the start-up finds it: store variable
// 00004 of the shop's member number in the local database. Read on a
// connection of its own, for a look at the shop that must not run the
// start-up (whose eleven attempts on a silent server take minutes) nor
// change the common state.
#pragma once

#include <string>

namespace varnel {

struct InStoreAddress {
  std::string member;     // the shop's member number, ten digits
  std::string address;    // empty when the shop has no in-store server
  bool variable = false;  // a row of store variable 00004 exists
};

// Raises the data layer's error when the local database cannot be opened or
// read (a missing column or table names itself).
InStoreAddress ReadInStoreAddress();

}  // namespace varnel
