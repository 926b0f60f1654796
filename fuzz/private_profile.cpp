// Settings files as other programs leave them: a read never returns more
// than the Windows buffer holds, and a write changes the one key it names and
// reads back as written, whatever else the file holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/files/private_profile.h"
#include "platform/text/ansi_codepage.h"

namespace {

using namespace varnel::platform;

void Check(bool property) {
  if (!property) std::abort();
}

const std::string& Path() {
  static const std::string path = [] {
    const char* shm = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(shm) + "/varnel-fuzz-profile-" + std::to_string(getpid()) + ".ini";
  }();
  return path;
}

void Put(std::string_view bytes) {
  std::ofstream(Path(), std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

struct Name {
  const char* section;
  const char* key;
};
constexpr Name kNames[] = {
    {"Init", "A2END"}, {"Init", "Cycle"}, {"Wake", "WakeInit"}, {"設定", "キー"}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first line of the input is a value to write, the rest the file.
  std::size_t cut = input.find('\n');
  std::string value(cut == std::string_view::npos ? std::string_view() : input.substr(0, cut));
  std::string_view file = cut == std::string_view::npos ? input : input.substr(cut + 1);
  Put(file);

  std::string before[std::size(kNames)];
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    before[i] = GetPrivateProfileString(kNames[i].section, kNames[i].key, "-", Path());
    Check(ToAnsi(before[i]).size() <= 255 || file.substr(0, 3) == "\xEF\xBB\xBF");
    Check(before[i].find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
    GetPrivateProfileInt(kNames[i].section, kNames[i].key, 7, Path());
  }

  // A plain value reads back as written; nothing else changes.
  bool plain = value.size() <= 200 && value.find_first_of("\r\"'") == std::string::npos &&
               value.find('\0') == std::string::npos && ToAnsiExact(value) &&
               value.find_first_not_of(" \t") == 0 &&
               value.find_last_not_of(" \t") + 1 == value.size();
  if (WritePrivateProfileString("Wake", "WakeInit", value, Path()) && plain) {
    Check(GetPrivateProfileString("Wake", "WakeInit", "-", Path()) == value);
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (std::string_view(kNames[i].key) == "WakeInit") continue;
      Check(GetPrivateProfileString(kNames[i].section, kNames[i].key, "-", Path()) == before[i]);
    }
  }
  return 0;
}
