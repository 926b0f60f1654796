/*
 * Maps each exit result to its name for the JSON output and joins the four parts of a Problem into
 * one translated line.
 */
#include "varnel/outcome.h"

#include "platform/text/translation.h"

namespace varnel::cli {

const char* ResultName(Exit exit) {
  switch (exit) {
    case Exit::kSuccess:
      return "success";
    case Exit::kFailure:
      return "failure";
    case Exit::kUsage:
      return "usage";
    case Exit::kRefused:
      return "refused";
    case Exit::kInterrupted:
    // Both signal exits share the name "interrupted", and their statuses 130 and 143 still tell
    // them apart.
    case Exit::kTerminated:
      return "interrupted";
  }
  // Reached only by a value outside the enumerators, such as one cast from an int.
  return "failure";
}

namespace {

using platform::Format;
using platform::Tr;

// A sentence as a part of the line: without its full stop.
std::string Part(std::string text) {
  if (!text.empty() && text.back() == '.') text.pop_back();
  constexpr std::string_view kFullStop = "\u3002";
  // After any ASCII '.' is removed, an ideographic full stop (U+3002) is removed as well, each at
  // most once.
  if (text.ends_with(kFullStop)) text.resize(text.size() - kFullStop.size());
  return text;
}

}  // namespace

std::string ProblemText(const Problem& problem) {
  // The separators are the language's: "what (where): cause; action".
  std::string text = problem.what;
  if (!problem.where.empty()) {
    text = Format(Tr("%s (%s)"), text.c_str(), problem.where.c_str());
  }
  if (!problem.cause.empty()) {
    const std::string cause = Part(problem.cause);
    // When what and where are both empty, the cause stands alone without a separator. What "the
    // start-up failed" with cause "missing." gives "the start-up failed: missing".
    text = text.empty() ? cause : Format(Tr("%s: %s"), text.c_str(), cause.c_str());
  }
  if (!problem.action.empty()) {
    const std::string action = Part(problem.action);
    text = text.empty() ? action : Format(Tr("%s; %s"), text.c_str(), action.c_str());
  }
  return text;
}

}  // namespace varnel::cli
