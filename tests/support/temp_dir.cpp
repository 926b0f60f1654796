/*
 * Makes a uniquely named folder for one test, under VARNEL_TEST_BASE when that is set and
 * otherwise the system temporary folder, and removes it with its contents when the object goes;
 * also whole-file read and write helpers.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace varnel::testing {

TempDir::TempDir() {
  const char* base = std::getenv("VARNEL_TEST_BASE");
  std::string pattern =
      (std::filesystem::path(base ? base : std::filesystem::temp_directory_path().c_str()) /
       "tmp-XXXXXX")
          .string();
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the path of the new folder.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner rights are added back to the folder itself first, so a folder a test made read-only can
  // still be emptied; errors are ignored.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace varnel::testing
