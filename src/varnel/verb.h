// A verb of the operator command: its texts, its arguments and its run. Each
// verb is one file in verbs/; the verb table (verb_table.h) names it and says
// what it needs before it runs.
#pragma once

#include "varnel/outcome.h"

namespace CLI {
class App;
}

namespace varnel::cli {

class Session;

class Verb {
 public:
  virtual ~Verb() = default;
  // One line for the list of verbs.
  virtual const char* Summary() const = 0;
  // The verb's own --help text; the summary unless the verb says more.
  virtual const char* Description() const { return Summary(); }
  // Positional arguments and options of the verb (--json, --yes and --help
  // are added for it).
  virtual void AddArguments(CLI::App&) {}
  // Runs once what the table says the verb needs is there.
  virtual Exit Run(Session& session) = 0;
};

}  // namespace varnel::cli
