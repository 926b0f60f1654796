// The independent LZH readers that archives of ours must satisfy: lhasa and
// 7-Zip, run as the commands a user would run. Names are the raw bytes the
// archive holds (the ANSI code page); neither reader converts them here.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace varnel::testing {

enum class LzhReader { kLhasa, kSevenZip };
const char* ReaderName(LzhReader reader);

// One member as a reader sees it.
struct ReadMember {
  std::string name;   // as extracted (bytes of the file name)
  std::string bytes;  // the extracted content
};

struct ReaderView {
  bool tested = false;              // the reader's own test command passed
  std::vector<std::string> listed;  // names in archive order, as listed
  std::vector<ReadMember> members;  // extracted, in listing order
  std::string output;               // what the commands printed, for messages
};

// Lists, tests and extracts the archive with one reader.
ReaderView ReadWith(LzhReader reader, const std::filesystem::path& archive);

// 7-Zip's technical listing: one map of properties ("Path", "Method",
// "Modified", ...) per member.
std::vector<std::vector<std::pair<std::string, std::string>>> SevenZipProperties(
    const std::filesystem::path& archive);

// lhasa lists bytes outside ASCII as "?": a name as lhasa's listing shows it.
std::string LhasaListedName(const std::string& name);

// Member names (UTF-8, as on disk) and contents, in archive order.
using Members = std::vector<std::pair<std::string, std::string>>;

// Expects each reader to pass its test of the archive, to list exactly these
// members in this order under their names in the ANSI code page, and to
// extract them byte-equal.
void ExpectReadersSee(const std::filesystem::path& archive, const Members& expected,
                      std::vector<LzhReader> readers = {LzhReader::kLhasa, LzhReader::kSevenZip});

}  // namespace varnel::testing
