// The error a call raises, for tests of failures: fails the test when the
// call raises none.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "platform/runtime/error.h"

namespace varnel::testing {

template <typename F>
platform::Error ErrorOf(F&& call) {
  try {
    std::forward<F>(call)();
  } catch (const platform::Error& e) {
    return e;
  }
  ADD_FAILURE() << "no error raised";
  return platform::Error(0, "", "none");
}

}  // namespace varnel::testing
