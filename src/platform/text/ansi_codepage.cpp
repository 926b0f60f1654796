#include "platform/text/ansi_codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>

#include "platform/runtime/error.h"
#include "platform/text/utf8.h"

namespace varnel::platform {
namespace {

// Opening a converter loads tables; keep one per use and code page.
class Converter {
 public:
  ~Converter() {
    if (cd_ != kNone) iconv_close(cd_);
  }
  iconv_t Get(const std::string& to, const std::string& from) {
    if (cd_ == kNone || to != to_ || from != from_) {
      if (cd_ != kNone) iconv_close(cd_);
      cd_ = iconv_open(to.c_str(), from.c_str());
      to_ = to;
      from_ = from;
    } else {
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    if (cd_ == kNone) Raise(kErrInvalidCall, "iconv", "unknown code page: " + to + " / " + from);
    return cd_;
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t cd_ = kNone;
  std::string to_, from_;
};

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes of the longest start of `s` that is a UTF-8 character or could still
// become one (at least 1): what one "?" replaces when the character is
// invalid or has no place in the target code page.
std::size_t Utf8InvalidPart(std::string_view s) {
  auto lead = static_cast<unsigned char>(s[0]);
  std::size_t length = Utf8SequenceLength(lead);
  if (length == 1) return 1;  // ASCII, a stray continuation byte, or C0 .. FF leads below
  if (lead == 0xC0 || lead == 0xC1 || lead > 0xF4) return 1;
  // The second byte's range excludes overlong forms, surrogates and code
  // points past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  std::size_t n = 1;
  if (n < s.size() && static_cast<unsigned char>(s[n]) >= low &&
      static_cast<unsigned char>(s[n]) <= high) {
    ++n;
    while (n < length && n < s.size() && IsContinuation(static_cast<unsigned char>(s[n]))) ++n;
  }
  return n;
}

// Converts with iconv; on a character that cannot be converted, or an invalid
// input sequence, writes "?" and goes on after it. With `strict`, gives up
// instead (nothing).
std::optional<std::string> Convert(std::string_view in, const std::string& to,
                                   const std::string& from, bool input_is_utf8, bool strict) {
  thread_local Converter to_ansi, from_ansi;
  iconv_t cd = (input_is_utf8 ? to_ansi : from_ansi).Get(to, from);
  std::string out;
  out.reserve(in.size() * 2 + 16);
  char buf[4096];
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  while (true) {
    char* dst = buf;
    size_t dst_left = sizeof buf;
    size_t r = src_left == 0 ? iconv(cd, nullptr, nullptr, &dst, &dst_left)
                             : iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r != static_cast<size_t>(-1)) {
      if (src_left == 0) break;
      continue;
    }
    if (errno == E2BIG) continue;
    if (strict) return std::nullopt;
    // EILSEQ or EINVAL: replace the bad part and go on. In the code page, a
    // lead byte without a valid trail is the bad part alone.
    out.push_back('?');
    size_t skip = input_is_utf8 ? Utf8InvalidPart(std::string_view(src, src_left)) : 1;
    src += skip;
    src_left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

}  // namespace

std::string AnsiCodePage() {
  const char* env = std::getenv("VARNEL_CODEPAGE");
  return env && *env ? env : "CP932";
}

std::string ToAnsi(std::string_view utf8) {
  return *Convert(utf8, AnsiCodePage(), "UTF-8", true, false);
}

std::optional<std::string> ToAnsiExact(std::string_view utf8) {
  auto ansi = Convert(utf8, AnsiCodePage(), "UTF-8", true, true);
  // A character the code page only stands in for (one-way mappings) comes
  // back as another: not held either.
  if (ansi && FromAnsi(*ansi) != utf8) return std::nullopt;
  return ansi;
}

std::string FromAnsi(std::string_view ansi) {
  return *Convert(ansi, "UTF-8", AnsiCodePage(), false, false);
}

std::size_t FitBytes(std::string_view text, std::size_t max_bytes, const std::string& code_page) {
  if (text.size() <= max_bytes) return text.size();
  // iconv stops in front of a character that the input ends in the middle
  // of: feeding it the first max_bytes bytes finds the last whole one.
  thread_local Converter scanner;
  iconv_t cd = scanner.Get("UTF-32LE", code_page.empty() ? AnsiCodePage() : code_page);
  char* src = const_cast<char*>(text.data());
  size_t src_left = max_bytes;
  char buf[1024];
  while (src_left > 0) {
    char* dst = buf;
    size_t dst_left = sizeof buf;
    if (iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (errno == EINVAL) break;
    // A byte that starts no character stands for itself.
    ++src;
    --src_left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return static_cast<std::size_t>(src - text.data());
}

}  // namespace varnel::platform
