/*
 * Tells a file's kind from up to its first 32 bytes: Missing when it is not a regular file, Sqlite
 * for empty or SQLite-headed files, Jet for Jet or ACE engine names, and Other otherwise.
 */
#include "platform/db/database_file.h"

#include <filesystem>
#include <fstream>
#include <string_view>

namespace varnel::platform::db {

DatabaseFileKind DetectDatabaseFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return DatabaseFileKind::Missing;
  std::ifstream in(path, std::ios::binary);
  // An unreadable file counts as Other, not Missing.
  if (!in) return DatabaseFileKind::Other;
  char head[32] = {};
  in.read(head, sizeof head);
  std::string_view bytes(head, static_cast<std::size_t>(in.gcount()));
  if (bytes.empty()) return DatabaseFileKind::Sqlite;
  // The header's trailing NUL is part of the 16 bytes compared.
  if (bytes.starts_with(std::string_view("SQLite format 3\0", 16))) return DatabaseFileKind::Sqlite;
  // Jet 3/4 and ACE files name their engine at offset 4.
  if (bytes.size() >= 19) {
    std::string_view engine = bytes.substr(4, 15);
    if (engine == "Standard Jet DB" || engine == "Standard ACE DB") return DatabaseFileKind::Jet;
  }
  return DatabaseFileKind::Other;
}

}  // namespace varnel::platform::db
