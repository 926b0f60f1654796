// Appends 10 million pieces of 10 characters through StringClass::Append and
// through std::string::append, and prints the time per append, their ratio,
// the allocations, and the number of appends that reallocated the buffer
// without a growth step (those would have copied more than their piece).
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "text/string_class.h"

namespace {

std::size_t g_allocations = 0;
std::size_t g_allocated_bytes = 0;

}  // namespace

void* operator new(std::size_t size) {
  ++g_allocations;
  g_allocated_bytes += size;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kPieces = 10'000'000;
constexpr int kRounds = 3;

struct Run {
  double seconds = 1e9;  // best of the rounds
  std::size_t allocations = 0;
  std::size_t allocated_bytes = 0;
  std::size_t text_bytes = 0;
};

template <typename AppendAll>
Run Measure(AppendAll append_all) {
  Run best;
  for (int round = 0; round < kRounds; ++round) {
    std::size_t allocations = g_allocations;
    std::size_t bytes = g_allocated_bytes;
    auto start = std::chrono::steady_clock::now();
    std::size_t text_bytes = append_all();
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    best.seconds = std::min(best.seconds, elapsed.count());
    best.allocations = g_allocations - allocations;
    best.allocated_bytes = g_allocated_bytes - bytes;
    best.text_bytes = text_bytes;
  }
  return best;
}

// Appends that allocated while the buffer's length in characters stayed put.
long ReallocationsBetweenSteps(const std::string& piece) {
  varnel::StringClass s;
  long count = 0;
  for (int i = 0; i < kPieces; ++i) {
    std::size_t allocations = g_allocations;
    std::int64_t length = s.BufferLength();
    s.Append(piece);
    if (g_allocations != allocations && s.BufferLength() == length) ++count;
  }
  return count;
}

// The same 10 million appends into texts of 1,000 pieces that stay in cache,
// so the cost of each call shows without the memory traffic of a long text.
void ReportShortTexts(const std::string& piece) {
  constexpr int kPiecesPerText = 1000;
  Run standard = Measure([&piece] {
    std::size_t total = 0;
    for (int t = 0; t < kPieces / kPiecesPerText; ++t) {
      std::string s;
      for (int i = 0; i < kPiecesPerText; ++i) s.append(piece);
      total += s.size();
    }
    return total;
  });
  Run ours = Measure([&piece] {
    std::size_t total = 0;
    for (int t = 0; t < kPieces / kPiecesPerText; ++t) {
      varnel::StringClass s;
      for (int i = 0; i < kPiecesPerText; ++i) s.Append(piece);
      total += static_cast<std::size_t>(s.BufferLength());
    }
    return total;
  });
  std::printf("  in texts of %d pieces: append %.2f ns, Append %.2f ns, ratio %.2f\n",
              kPiecesPerText, standard.seconds * 1e9 / kPieces, ours.seconds * 1e9 / kPieces,
              ours.seconds / standard.seconds);
}

void Report(const char* name, const std::string& piece) {
  Run standard = Measure([&piece] {
    std::string s;
    for (int i = 0; i < kPieces; ++i) s.append(piece);
    return s.size();
  });
  Run ours = Measure([&piece] {
    varnel::StringClass s;
    for (int i = 0; i < kPieces; ++i) s.Append(piece);
    // The length in characters keeps the loop from being dropped.
    return static_cast<std::size_t>(s.BufferLength() > 0 ? piece.size() * kPieces : 0);
  });
  std::printf("%s pieces (%zu bytes each), %d appends\n", name, piece.size(), kPieces);
  std::printf("  std::string::append   %6.2f ns/append  %4zu allocations  %8.1f MB allocated\n",
              standard.seconds * 1e9 / kPieces, standard.allocations,
              standard.allocated_bytes / 1e6);
  std::printf("  StringClass::Append   %6.2f ns/append  %4zu allocations  %8.1f MB allocated\n",
              ours.seconds * 1e9 / kPieces, ours.allocations, ours.allocated_bytes / 1e6);
  std::printf("  ratio Append / append %6.2f (target <= 1.50)\n", ours.seconds / standard.seconds);
  std::printf("  appends that reallocated without a growth step: %ld (target 0)\n",
              ReallocationsBetweenSteps(piece));
  ReportShortTexts(piece);
}

}  // namespace

int main() {
  Report("ASCII", "0123456789");
  Report("Japanese", "自動釣銭機元金解除中");
  return 0;
}
