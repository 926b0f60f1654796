#include "platform/text/translation.h"

#include <libintl.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace varnel::platform {
namespace {

const char* g_domain = nullptr;

}  // namespace

void StartTranslation(const char* domain, const std::string& locale_folder) {
  std::setlocale(LC_MESSAGES, "");
  // A C or POSIX character type would make gettext turn every translation
  // into question marks; a UTF-8 one of the C locale keeps the catalog's text.
  if (std::setlocale(LC_CTYPE, "") == nullptr) std::setlocale(LC_CTYPE, "C.UTF-8");
  bindtextdomain(domain, locale_folder.c_str());
  bind_textdomain_codeset(domain, "UTF-8");
  g_domain = domain;
}

const char* Tr(const char* text) { return g_domain ? dgettext(g_domain, text) : text; }

const char* TrN(const char* singular, const char* plural, unsigned long count) {
  if (!g_domain) return count == 1 ? singular : plural;
  return dngettext(g_domain, singular, plural, count);
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (size > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, again);
    text.assign(buffer.data(), static_cast<std::size_t>(size));
  }
  va_end(again);
  return text;
}

}  // namespace varnel::platform
