/*
 * Counts and slices UTF-8 text by characters, stepping from lead byte to lead byte with
 * Utf8SequenceLength. ByteOffset turns a character index into a byte position, and Left, Right and
 * Mid cut there, so well-formed text is never split inside a sequence.
 */
#include "platform/text/utf8.h"

namespace varnel::platform {
namespace {

// Byte offset of the character with the given index (or text.size()).
std::size_t ByteOffset(std::string_view text, std::size_t chars) {
  std::size_t pos = 0;
  while (chars > 0 && pos < text.size()) {
    pos += Utf8SequenceLength(static_cast<unsigned char>(text[pos]));
    --chars;
  }
  // A sequence cut short at the end can step past the size; the clamp keeps the substr calls in
  // range.
  return pos < text.size() ? pos : text.size();
}

}  // namespace

std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  // Continuation bytes and bytes from 0xF8 up count as one-byte characters, so malformed text
  // still advances.
  return 1;
}

std::size_t CharCount(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < text.size(); ++n) {
    pos += Utf8SequenceLength(static_cast<unsigned char>(text[pos]));
  }
  return n;
}

std::string Left(std::string_view text, std::size_t count) {
  return std::string(text.substr(0, ByteOffset(text, count)));
}

std::string Right(std::string_view text, std::size_t count) {
  std::size_t total = CharCount(text);
  // Example: Right("あいう", 2) has total 3, skips 1 character (3 bytes) and returns "いう".
  if (count >= total) return std::string(text);
  return std::string(text.substr(ByteOffset(text, total - count)));
}

std::string Mid(std::string_view text, std::size_t start_1based, std::size_t count) {
  // VB counts from 1; a start of 0 is taken as 1 so that start_1based - 1 cannot wrap around.
  if (start_1based == 0) start_1based = 1;
  std::size_t begin = ByteOffset(text, start_1based - 1);
  std::string_view rest = text.substr(begin);
  return std::string(rest.substr(0, ByteOffset(rest, count)));
}

}  // namespace varnel::platform
