// A growing text buffer for building long texts piece by piece: each append
// copies only its own piece into room kept at the end of the buffer, and the
// room is enlarged in large steps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnel {

class StringClass {
 public:
  StringClass() = default;

  // The text built so far (a copy).
  std::string Text() const;
  // Replaces the text; the buffer keeps no spare room.
  void Text(std::string_view NewText);

  // Growth step in characters; 0 or less is ignored.
  void BufSize(std::int32_t NewBufSize);

  // Appends the piece, enlarging the buffer by whole steps while it is too
  // short. Raises 6 when the text would pass 2^31 - 1 characters.
  void Append(std::string_view AppendString);

  // Length of the buffer in characters, text and spare room together.
  std::int64_t BufferLength() const { return length_; }

 private:
  // UTF-8 bytes of the text; the spare room is the string's capacity beyond
  // them, never read and so never filled.
  std::string buffer_;
  std::int32_t used_ = 0;    // characters of the text
  std::int64_t length_ = 0;  // characters of text and spare room
  std::int32_t buf_size_ = 65536;
};

}  // namespace varnel
