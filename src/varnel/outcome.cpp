#include "varnel/outcome.h"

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
    case Exit::kTerminated:
      return "interrupted";
  }
  return "failure";
}

namespace {

// A sentence as a part of the line: without its full stop.
std::string Part(std::string text) {
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

std::string ProblemText(const Problem& problem) {
  std::string text = problem.what;
  if (!problem.where.empty()) text += " (" + problem.where + ")";
  if (!problem.cause.empty()) text += (text.empty() ? "" : ": ") + Part(problem.cause);
  if (!problem.action.empty()) text += (text.empty() ? "" : "; ") + Part(problem.action);
  return text;
}

}  // namespace varnel::cli
