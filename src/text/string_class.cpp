#include "text/string_class.h"

#include "platform/error.h"
#include "platform/utf8.h"

namespace varnel {
namespace {

// A character takes at most this many bytes of UTF-8.
constexpr std::int64_t kMaxCharBytes = 4;

}  // namespace

std::string StringClass::Text() const { return buffer_; }

void StringClass::Text(std::string_view NewText) {
  std::size_t chars = platform::CharCount(NewText);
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
  std::size_t n = platform::CharCount(AppendString);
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
