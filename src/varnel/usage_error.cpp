/*
 * Turns a CLI11 parse error into a UsageProblem, with the error's dynamic type choosing the
 * rewording. Missing re-reads the command's options, and Extra looks at the first word the parser
 * left over. Exclusion and argument-count errors are reworded from CLI11's own message, and any
 * other error keeps that message unchanged. Only an unknown option gets suggestions, which are
 * matched against OptionNames of the same command.
 */
#include "varnel/usage_error.h"

#include <algorithm>

#include "platform/text/translation.h"
#include "varnel/suggestions.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;

// CLI11 names an option in its messages before the first ": " or " ".
std::string NameBefore(const std::string& message, const std::string& separator) {
  const std::size_t at = message.find(separator);
  // Without the separator the name is empty, and the callers then fall back to the parser's
  // message.
  return at == std::string::npos ? std::string() : message.substr(0, at);
}

UsageProblem Missing(const CLI::App& command, const std::string& message) {
  for (const CLI::Option* option : command.get_options()) {
    // The first required option that got no value is the one named. When none is found, the
    // parser's message stands.
    if (!option->get_required() || option->count() > 0) continue;
    std::string name = option->get_name();
    std::string cause =
        Format(option->get_positional() ? Tr("missing %s") : Tr("missing option %s"), name.c_str());
    std::string description = option->get_description();
    if (!description.empty()) {
      // "The amount in yen" inside a line: "(the amount in yen)".
      if (description[0] >= 'A' && description[0] <= 'Z') description[0] += 'a' - 'A';
      cause = Format(Tr("%s (%s)"), cause.c_str(), description.c_str());
    }
    return {cause, {}};
  }
  return {message, {}};
}

UsageProblem Extra(const CLI::App& command, const std::string& message) {
  const std::vector<std::string> extras = command.remaining();
  if (extras.empty()) return {message, {}};
  const std::string& word = extras.front();
  // A lone "-" or a word that does not begin with a dash is reported as an unexpected argument,
  // without suggestions.
  if (word.size() > 1 && word[0] == '-') {
    // Appending "=" guarantees a separator: "--dayz=3" gives "--dayz", and "--dayz" alone also
    // gives "--dayz".
    const std::string name = NameBefore(word + "=", "=");
    return {Format(Tr("unknown option '%s'"), name.c_str()),
            Suggestions(name, OptionNames(command))};
  }
  return {Format(Tr("unexpected argument '%s'"), word.c_str()), {}};
}

}  // namespace

std::vector<std::string> OptionNames(const CLI::App& command) {
  // "--json" is seeded first because every verb takes it. `add` skips names already listed, so an
  // option seen twice appears once.
  std::vector<std::string> names = {"--json"};
  auto add = [&names](const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& name : option->get_lnames()) add("--" + name);
    for (const std::string& name : option->get_snames()) add("-" + name);
  }
  return names;
}

UsageProblem DescribeParseError(const CLI::ParseError& error, const CLI::App& command) {
  const std::string message = error.what();
  if (dynamic_cast<const CLI::RequiredError*>(&error)) return Missing(command, message);
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) return Extra(command, message);
  if (dynamic_cast<const CLI::ExcludesError*>(&error)) {
    const std::size_t at = message.find(" excludes ");
    if (at != std::string::npos) {
      return {Format(Tr("%s and %s cannot be given together"), message.substr(0, at).c_str(),
                     message.substr(at + 10).c_str()),
              {}};
    }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    // The text before the first ":" is taken as the option's name. With no colon the error falls
    // through to its message.
    const std::string name = NameBefore(message, ":");
    if (!name.empty()) return {Format(Tr("%s needs a value"), name.c_str()), {}};
  }
  // Validation errors are in words already: our checks write them.
  return {message, {}};
}

}  // namespace varnel::cli
