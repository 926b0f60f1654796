// A verb of the operator command. Each verb is one file in verbs/ that
// defines a Verb and registers it with a VerbRegistration; the command line
// lists the registered verbs by name.
#pragma once

#include <memory>
#include <vector>

namespace CLI {
class App;
}

namespace varnel::cli {

class Session;

enum class Exit : int { kSuccess = 0, kFailure = 1, kUsage = 2 };

class Verb {
 public:
  virtual ~Verb() = default;
  virtual const char* Name() const = 0;
  // One line for the list of verbs.
  virtual const char* Summary() const = 0;
  // The verb's own --help text; the summary unless the verb says more.
  virtual const char* Description() const { return Summary(); }
  // Verbs that change data the operator cannot get back ask first: on a
  // terminal unless --yes, and never without a terminal and --yes.
  virtual bool Confirms() const { return false; }
  // Positional arguments and options of the verb (--json, --yes and --help
  // are added for it).
  virtual void AddArguments(CLI::App&) {}
  virtual Exit Run(Session& session) = 0;
};

// The registered verbs, sorted by name.
const std::vector<std::unique_ptr<Verb>>& Verbs();
void RegisterVerb(std::unique_ptr<Verb> verb);

template <class V>
struct VerbRegistration {
  VerbRegistration() { RegisterVerb(std::make_unique<V>()); }
};

}  // namespace varnel::cli
