// The operator's language for a program's own texts (gettext): the catalog of
// a text domain, chosen by LANGUAGE, LC_ALL, LC_MESSAGES and LANG as gettext
// reads them. Texts without a translation, and every text before
// StartTranslation, stay as written (English).
#pragma once

#include <string>

namespace varnel::platform {

// Takes the language of messages from the environment (LC_MESSAGES only; a
// locale that is not generated here still selects its catalog) and binds
// `domain` to the catalogs under `locale_folder` (LANG/LC_MESSAGES/DOMAIN.mo),
// given out as UTF-8. The other categories stay "C": files and peers depend
// on them.
void StartTranslation(const char* domain, const std::string& locale_folder);

// The translation of `text`, or `text` itself. Lives as long as the program.
const char* Tr(const char* text) __attribute__((format_arg(1)));
// Marks a text for the catalog where it cannot be translated yet (a table
// made before StartTranslation): Tr translates it where it is used.
constexpr const char* TrMark(const char* text) { return text; }

// The form for `count`: `singular` or `plural` in English, the language's own
// rules otherwise.
const char* TrN(const char* singular, const char* plural, unsigned long count)
    __attribute__((format_arg(1))) __attribute__((format_arg(2)));

// printf into a string: the formats of translated texts, whose placeholders
// may be numbered ("%2$s") where a language orders them otherwise.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace varnel::platform
