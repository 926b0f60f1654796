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
std::string Convert(std::string_view in, const std::string& to, const std::string& from,
                    bool input_is_utf8) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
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
  iconv_close(cd);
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
