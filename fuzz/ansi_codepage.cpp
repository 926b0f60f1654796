// Conversion to and from the ANSI code page: no byte that was fine is lost,
// a cut never splits a character, and an exact conversion comes back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text/ansi_codepage.h"

namespace {

using namespace varnel::platform;

void Check(bool property) {
  if (!property) std::abort();
}

std::string AsciiOf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x80) out.push_back(c);
  }
  return out;
}

// Whether `part` is a subsequence of `whole`.
bool Within(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (char c : whole) {
    if (at < part.size() && part[at] == c) ++at;
  }
  return at == part.size();
}

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  // As UTF-8: every ASCII character comes through, in order.
  std::string ansi = ToAnsi(input);
  Check(Within(AsciiOf(input), AsciiOf(FromAnsi(ansi))));
  if (auto exact = ToAnsiExact(input)) Check(FromAnsi(*exact) == input);

  // As bytes of the code page: a cut to any length is the start of the whole.
  std::string whole = FromAnsi(input);
  for (std::size_t max : {std::size_t{1}, size / 2, size > 0 ? size - 1 : 0}) {
    std::size_t fit = FitBytes(input, max);
    Check(fit <= max || fit == size);
    Check(StartsWith(whole, FromAnsi(input.substr(0, fit))));
    std::size_t converted = FitBytes(ansi, max);
    Check(StartsWith(FromAnsi(ansi), FromAnsi(std::string_view(ansi).substr(0, converted))));
  }
  return 0;
}
