#include "varnel/verb.h"

#include <algorithm>
#include <cstring>

namespace varnel::cli {
namespace {

std::vector<std::unique_ptr<Verb>>& Registry() {
  static std::vector<std::unique_ptr<Verb>> verbs;
  return verbs;
}

}  // namespace

const std::vector<std::unique_ptr<Verb>>& Verbs() {
  // Registration runs in the order the files were linked: sort for the help.
  auto& verbs = Registry();
  std::sort(verbs.begin(), verbs.end(),
            [](const auto& a, const auto& b) { return std::strcmp(a->Name(), b->Name()) < 0; });
  return verbs;
}

void RegisterVerb(std::unique_ptr<Verb> verb) { Registry().push_back(std::move(verb)); }

}  // namespace varnel::cli
