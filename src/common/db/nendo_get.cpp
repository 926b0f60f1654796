#include "common/db/nendo_get.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/db/local_database.h"
#include "common/log/log.h"
#include "common/state/state.h"
#include "platform/db/recordset.h"
#include "platform/runtime/error.h"
#include "platform/text/regional.h"
#include "platform/text/variant.h"
#include "platform/windows/message_pump.h"

namespace varnel {
namespace {

// The date text moved by whole calendar years; a 29 February that the target
// year lacks becomes 28 February. With `keep_month_end`, the last day of
// February stays the last day of February (29 February in leap years): a
// year ending with February must reach its leap day.
std::string ShiftYears(const std::string& date_text, int years, bool keep_month_end) {
  using namespace std::chrono;
  const platform::DateTime t = platform::Variant(date_text).ToDate();
  const local_days day = floor<days>(t);
  year_month_day ymd{day};
  const bool february_end = ymd.month() == February && ymd == ymd.year() / February / last;
  ymd += std::chrono::years{years};
  if (!ymd.ok() || (keep_month_end && february_end)) ymd = ymd.year() / ymd.month() / last;
  return platform::FormatShortDate(local_days{ymd} + (t - day));
}

// The number at the start of the text, as the system's Val reads it: blanks
// are skipped, reading stops at the first character that fits no number.
double LeadingNumber(const std::string& text) {
  std::string digits;
  bool seen_point = false;
  for (char c : text) {
    if (c == ' ' || c == '\t') continue;
    if ((c == '-' || c == '+') && digits.empty()) {
      digits.push_back(c);
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      digits.push_back(c);
    } else if (c == '.' && !seen_point) {
      seen_point = true;
      digits.push_back(c);
    } else {
      break;
    }
  }
  return std::strtod(digits.c_str(), nullptr);
}

std::string NumberText(double value) { return platform::Variant(value).ToText(); }

bool IsMissing(const platform::Variant& value) { return value.IsNull() || value.Equals(""); }

}  // namespace

std::int16_t NendoGet(std::string& nendo) {
  try {
    // After the start-up the local database is closed: open it for the lookup.
    const LocalDatabaseUse local;
    if (!local.ready()) return 0;
    platform::db::Recordset rs = State().CnMdb.Execute("select * from 管理テーブル");
    // Checked in this order; a missing value ends the lookup quietly.
    const char* const columns[] = {"年度", "処理日", "年度開始日", "年度終了日"};
    std::string values[4];
    for (int i = 0; i < 4; ++i) {
      const platform::Variant& value = rs(columns[i]);
      if (IsMissing(value)) return 0;
      values[i] = value.ToText();
    }
    const std::string& stored_year = values[0];
    const std::string& processing = values[1];
    const std::string& first_day = values[2];
    const std::string& last_day = values[3];

    int step = 0;
    if (processing < first_day) {
      step = -1;
    } else if (processing > last_day) {
      step = 1;
    } else {
      nendo = stored_year;
      return -1;
    }

    int n = 0;
    for (int shifts = 1;; ++shifts) {
      n += step;
      if (!(processing < ShiftYears(first_day, n, false)) &&
          !(processing > ShiftYears(last_day, n, true))) {
        break;
      }
      // A range with gaps (last day before first day, or shorter than a year
      // and missing the date) never matches: give up rather than spin.
      if (shifts >= kNendoMaxShifts) {
        LogError("NendoGet", "処理日 " + processing + " を含む年度が " +
                                 std::to_string(kNendoMaxShifts) +
                                 " 年以内に見つかりません(年度開始日 " + first_day +
                                 "、年度終了日 " + last_day + ")");
        return 0;
      }
      platform::DoEvents();
    }
    nendo = NumberText(LeadingNumber(stored_year) + n);
    return -1;
  } catch (...) {
    LogError("NendoGet", platform::CaughtError().Description());
    return 0;
  }
}

}  // namespace varnel
