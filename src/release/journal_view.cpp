/*
 * Reads the release journal for the list and show verbs and reports failures as result -1 with a
 * message instead of throwing. A missing journal is never created: the list comes back empty and
 * show reports no such entry.
 */
#include "release/journal_view.h"

#include <cstdio>

#include "platform/runtime/error.h"
#include "platform/text/clock.h"

namespace varnel {
namespace {

// Midnight starting the day `days` - 1 days before today, in the journal's form.
std::string FirstDay(int days) {
  // days 1 gives today and days 7 gives six days back.
  platform::CivilTime c = platform::Split(platform::Now() - std::chrono::days(days - 1));
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u 00:00:00", c.year, c.month, c.day);
  return text;
}

}  // namespace

JournalListing ReleaseJournalList(std::optional<int> days) {
  JournalListing listing;
  // Below 1 returns an empty list with result 0, not an error.
  if (days && *days < 1) return listing;
  try {
    if (!ReleaseJournalExists()) return listing;
    ReleaseJournal journal;
    listing.entries = journal.List(days ? FirstDay(*days) : "");
  } catch (...) {
    listing.result = -1;
    listing.message = platform::CaughtError().Description();
  }
  return listing;
}

JournalEntryView ReleaseJournalShow(long long id) {
  JournalEntryView view;
  std::optional<JournalEntry> entry;
  try {
    // With no journal the entry stays empty and falls through to the "No entry" message below.
    if (ReleaseJournalExists()) entry = ReleaseJournal().Load(id);
  } catch (...) {
    view.result = -1;
    view.message = platform::CaughtError().Description();
    return view;
  }
  if (!entry) {
    view.result = -1;
    view.message = "No entry " + std::to_string(id) + " in the release journal.";
    return view;
  }
  view.entry = std::move(*entry);
  return view;
}

}  // namespace varnel
