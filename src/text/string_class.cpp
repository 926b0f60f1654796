#include "text/string_class.h"

#include <cstring>

#include "platform/runtime/error.h"

namespace varnel {
namespace {

// A character takes at most this many bytes of UTF-8.
constexpr std::int64_t kMaxCharBytes = 4;

// Characters of UTF-8 text, counted as the bytes that start one (all but the
// continuation bytes 10xxxxxx). For valid text this is the usual count; unlike
// a walk from lead to lead it also adds up across pieces that split a
// malformed sequence, so the used length always matches the text. Appends are
// hot, so eight bytes are looked at a time.
std::size_t CountChars(std::string_view text) {
  const char* p = text.data();
  const std::size_t size = text.size();
  std::size_t continuation = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p + i, 8);
    // Top bit of each byte set when that byte's top two bits are 10.
    std::uint64_t mask = word & ~(word << 1) & 0x8080808080808080ULL;
    // Sum the marks of the eight bytes into the top byte.
    continuation += ((mask >> 7) * 0x0101010101010101ULL) >> 56;
  }
  for (; i < size; ++i) continuation += (static_cast<unsigned char>(p[i]) & 0xC0) == 0x80;
  return size - continuation;
}

}  // namespace

std::string StringClass::Text() const { return buffer_; }

void StringClass::Text(std::string_view NewText) {
  std::size_t chars = CountChars(NewText);
  if (chars > INT32_MAX) platform::Raise(platform::kErrOverflow);
  // A fresh string, so that no earlier room stays allocated.
  buffer_ = std::string(NewText);
  used_ = static_cast<std::int32_t>(chars);
  length_ = used_;
}

void StringClass::BufSize(std::int32_t NewBufSize) {
  if (NewBufSize > 0) buf_size_ = NewBufSize;
}

void StringClass::Append(std::string_view AppendString) {
  if (AppendString.empty()) return;
  std::size_t n = CountChars(AppendString);
  if (n > static_cast<std::size_t>(INT32_MAX - used_)) platform::Raise(platform::kErrOverflow);
  const std::int64_t needed = used_ + static_cast<std::int64_t>(n);
  if (length_ < needed) {
    // Whole steps, as many as the piece needs.
    std::int64_t length = length_ + (needed - length_ + buf_size_ - 1) / buf_size_ * buf_size_;
    // Room for the spare characters at their widest, so that no append
    // reallocates between two steps. The string at least doubles its capacity
    // when it reallocates, which keeps the copies of the text linear overall
    // even at a small step.
    buffer_.reserve(buffer_.size() + (length - used_) * kMaxCharBytes);
    length_ = length;
  }
  buffer_.append(AppendString);
  used_ = static_cast<std::int32_t>(needed);
}

}  // namespace varnel
