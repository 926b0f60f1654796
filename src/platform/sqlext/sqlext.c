/* SQL Server forms for SQLite connections, so that one statement text runs on
 * the in-store server and on the embedded default:
 *   convert(char(n), x, 111)   date text as yyyy/mm/dd (cut to n characters)
 *   convert(char(n), x)        x as text, cut to n characters
 *   getdate()                  local date and time, "yyyy-mm-dd hh:mm:ss"
 * SQLite reads char(n) as its own char() function, which yields the one
 * character with code n; convert() takes n back from that character.
 * varchar(n), nchar(n) and nvarchar(n) are given the same meaning. */
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include <stdio.h>
#include <string.h>
#include <time.h>

#define EXPORT __attribute__((visibility("default")))

/* Length n of the type argument: the code of its first character. */
static int TypeLength(sqlite3_value* type) {
  const unsigned char* s = sqlite3_value_text(type);
  if (s == NULL || s[0] == 0) return -1;
  unsigned c = s[0];
  int extra = 0;
  if (c >= 0xF0) {
    c &= 0x07;
    extra = 3;
  } else if (c >= 0xE0) {
    c &= 0x0F;
    extra = 2;
  } else if (c >= 0xC0) {
    c &= 0x1F;
    extra = 1;
  }
  for (int i = 1; i <= extra; ++i) {
    if ((s[i] & 0xC0) != 0x80) return -1;
    c = (c << 6) | (s[i] & 0x3F);
  }
  return (int)c;
}

/* Byte length of the first n UTF-8 characters of s (of len bytes). */
static int Utf8Prefix(const unsigned char* s, int len, int n) {
  int i = 0;
  while (i < len && n > 0) {
    ++i;
    while (i < len && (s[i] & 0xC0) == 0x80) ++i;
    --n;
  }
  return i;
}

static int ReadNumber(const unsigned char** p, int max_digits, int* out) {
  int digits = 0, v = 0;
  while (**p >= '0' && **p <= '9' && digits < max_digits) {
    v = v * 10 + (**p - '0');
    ++*p;
    ++digits;
  }
  *out = v;
  return digits;
}

/* "yyyy-m-d..." or "yyyy/m/d..." to "yyyy/mm/dd" in out; 0 when the text is no date. */
static int DateText111(const unsigned char* s, char out[32]) {
  int y, m, d;
  while (*s == ' ') ++s;
  if (ReadNumber(&s, 4, &y) != 4) return 0;
  char sep = (char)*s;
  if (sep != '-' && sep != '/') return 0;
  ++s;
  if (ReadNumber(&s, 2, &m) == 0 || *s != sep) return 0;
  ++s;
  if (ReadNumber(&s, 2, &d) == 0) return 0;
  if (*s != 0 && *s != ' ' && *s != 'T') return 0;
  if (m < 1 || m > 12 || d < 1 || d > 31) return 0;
  snprintf(out, 32, "%04d/%02d/%02d", y, m, d);
  return 1;
}

static void ResultCut(sqlite3_context* ctx, const unsigned char* text, int len, int n) {
  if (n >= 0) len = Utf8Prefix(text, len, n);
  sqlite3_result_text(ctx, (const char*)text, len, SQLITE_TRANSIENT);
}

static void ConvertFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  int n = TypeLength(argv[0]);
  const unsigned char* value = sqlite3_value_text(argv[1]);
  if (value == NULL) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  if (argc == 2) {
    ResultCut(ctx, value, sqlite3_value_bytes(argv[1]), n);
    return;
  }
  if (sqlite3_value_int(argv[2]) != 111 || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
    sqlite3_result_error(ctx, "convert: only style 111 is supported", -1);
    return;
  }
  char date[32];
  if (!DateText111(value, date)) {
    sqlite3_result_error(ctx, "convert: the value is not a date", -1);
    return;
  }
  ResultCut(ctx, (const unsigned char*)date, 10, n);
}

static void GetdateFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  (void)argc;
  (void)argv;
  time_t now = time(NULL);
  struct tm local;
  char text[32];
  if (localtime_r(&now, &local) == NULL ||
      strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) {
    sqlite3_result_error(ctx, "getdate: no local time", -1);
    return;
  }
  sqlite3_result_text(ctx, text, -1, SQLITE_TRANSIENT);
}

/* varchar(n) and its kin: the same one-character form as char(n). */
static void TypeFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  (void)argc;
  sqlite3_int64 n = sqlite3_value_int64(argv[0]);
  if (n < 1 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) {
    sqlite3_result_error(ctx, "type length out of range", -1);
    return;
  }
  unsigned c = (unsigned)n;
  unsigned char buf[4];
  int len;
  if (c < 0x80) {
    buf[0] = (unsigned char)c;
    len = 1;
  } else if (c < 0x800) {
    buf[0] = (unsigned char)(0xC0 | (c >> 6));
    buf[1] = (unsigned char)(0x80 | (c & 0x3F));
    len = 2;
  } else if (c < 0x10000) {
    buf[0] = (unsigned char)(0xE0 | (c >> 12));
    buf[1] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
    buf[2] = (unsigned char)(0x80 | (c & 0x3F));
    len = 3;
  } else {
    buf[0] = (unsigned char)(0xF0 | (c >> 18));
    buf[1] = (unsigned char)(0x80 | ((c >> 12) & 0x3F));
    buf[2] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
    buf[3] = (unsigned char)(0x80 | (c & 0x3F));
    len = 4;
  }
  sqlite3_result_text(ctx, (const char*)buf, len, SQLITE_TRANSIENT);
}

EXPORT int sqlite3_extension_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
  (void)error;
  SQLITE_EXTENSION_INIT2(api);
  const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  int rc = sqlite3_create_function(db, "convert", 3, pure, NULL, ConvertFunc, NULL, NULL);
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function(db, "convert", 2, pure, NULL, ConvertFunc, NULL, NULL);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function(db, "getdate", 0, SQLITE_UTF8, NULL, GetdateFunc, NULL, NULL);
  }
  static const char* const kTypes[] = {"varchar", "nchar", "nvarchar"};
  for (size_t i = 0; rc == SQLITE_OK && i < sizeof kTypes / sizeof kTypes[0]; ++i) {
    rc = sqlite3_create_function(db, kTypes[i], 1, pure, NULL, TypeFunc, NULL, NULL);
  }
  return rc;
}

/* The entry point SQLite derives from the file name. */
EXPORT int sqlite3_varnelsqlext_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
  return sqlite3_extension_init(db, error, api);
}
