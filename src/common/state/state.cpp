/*
 * Keeps the single common state behind a unique pointer, so ResetState can swap in a fresh
 * instance.
 */
#include "common/state/state.h"

namespace varnel {
namespace {

std::unique_ptr<CommonState>& Instance() {
  static std::unique_ptr<CommonState> state = std::make_unique<CommonState>();
  return state;
}

}  // namespace

CommonState& State() { return *Instance(); }

void ResetState() { Instance() = std::make_unique<CommonState>(); }

}  // namespace varnel
