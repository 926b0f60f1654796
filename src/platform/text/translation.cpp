#include "platform/text/translation.h"

#include <libintl.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace varnel::platform {
namespace {

const char* g_domain = nullptr;

// The locale the environment names for messages, as setlocale reads it.
const char* WantedLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return nullptr;
}

}  // namespace

void StartTranslation(const char* domain, const std::string& locale_folder) {
  // Only the messages follow the environment: the character type and the
  // formats of numbers and times stay "C", which the files and peers are
  // written in. The catalog's text comes out as UTF-8 whatever the
  // character type (bind_textdomain_codeset).
  if (std::setlocale(LC_MESSAGES, "") == nullptr) {
    // A locale this machine has not generated (no ja_JP.UTF-8 in locale -a):
    // its messages still come from our catalog, through LANGUAGE, which
    // gettext heeds in any locale but C.
    const char* wanted = WantedLocale();
    if (wanted && std::setlocale(LC_MESSAGES, "C.UTF-8") != nullptr) {
      ::setenv("LANGUAGE", wanted, 0);
    }
  }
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
