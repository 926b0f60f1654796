// The verbs of varnel as data: each verb's name, what the command line
// provides before the verb runs, and how the verb is made. One row per verb;
// the command line reads nothing else to know its verbs.
#pragma once

#include <memory>
#include <span>

#include "varnel/verb.h"

namespace varnel::cli {

// What a verb needs before it runs. The session provides it (Session::Prepare)
// and stops the run with its problem when a step the verb cannot do without
// fails. A verb that asks first (kConfirms) never goes on gently: no question
// is asked about a shop the start-up could not read.
enum class Needs {
  kNothing,        // the program folder alone
  kStartUpGently,  // the start-up runs; the verb goes on whatever it reported
  kInStorePart,    // the start-up, which must get through its in-store part; a
                   // later failure is shown and the verb goes on
  kStartUp,        // the start-up, which must succeed
  kLoginGently,    // the start-up, which must succeed, then the central login, tried
  kLogin,          // the start-up and then the central login, both of which must succeed
};

// What else the command line does for a verb, as bits.
enum VerbFlags : unsigned {
  kNoFlags = 0,
  // Changes what cannot be got back: asks first on a terminal; --yes answers,
  // and without a terminal the verb runs only with it.
  kConfirms = 1u << 0,
};

struct VerbEntry {
  const char* name;
  Needs needs;
  unsigned flags;  // VerbFlags
  std::unique_ptr<Verb> (*make)();
};

// Every verb, in order of name (the order of the help).
std::span<const VerbEntry> VerbTable();
// The row of `name`, or null.
const VerbEntry* FindVerb(const char* name);

}  // namespace varnel::cli
