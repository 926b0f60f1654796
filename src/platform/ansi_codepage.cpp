#include "platform/ansi_codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>

#include "platform/error.h"
#include "platform/utf8.h"

namespace varnel::platform {
namespace {

// Converts with iconv; on a character that cannot be converted, or an invalid
// input sequence, writes "?" and skips one input character.
// Opening a converter loads tables; keep one per direction and code page.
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
    return cd_;
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t cd_ = kNone;
  std::string to_, from_;
};

std::string Convert(std::string_view in, const std::string& to, const std::string& from,
                    bool input_is_utf8) {
  thread_local Converter to_ansi, from_ansi;
  iconv_t cd = (input_is_utf8 ? to_ansi : from_ansi).Get(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    Raise(kErrInvalidCall, "iconv", "unknown code page: " + (input_is_utf8 ? to : from));
  }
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
    // EILSEQ or EINVAL: replace one character and go on.
    out.push_back('?');
    size_t skip = 1;
    if (input_is_utf8) {
      skip = Utf8SequenceLength(static_cast<unsigned char>(*src));
    } else if (static_cast<unsigned char>(*src) >= 0x81 && src_left >= 2) {
      skip = 1;  // a lead byte without a valid trail: drop only the lead
    }
    if (skip > src_left) skip = src_left;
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

std::string ToAnsi(std::string_view utf8) { return Convert(utf8, AnsiCodePage(), "UTF-8", true); }

std::string FromAnsi(std::string_view ansi) {
  return Convert(ansi, "UTF-8", AnsiCodePage(), false);
}

}  // namespace varnel::platform
