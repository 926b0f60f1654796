#include "config/credentials.h"

#include "platform/files/paths.h"
#include "platform/files/private_file.h"
#include "platform/files/private_profile.h"

namespace varnel {
namespace {

constexpr std::string_view kSection = "Credentials";

std::string_view BuiltInDefault(std::string_view key) {
  if (key == kAccessDatabasePassword) return "h2wqpn5m";
  if (key == kInStorePassword) return "5827";
  if (key == kNinsyoPassword) return "Hq3Lw8Rt2Nb6Vc1Xz7Kp4Js9Gd5Fm0Ya2Ue8Oi3Wr6Tn1Bh7Qa";
  if (key == kVerUpPassword) return "k3np7qre2wty9bxa5hmc0vjg4sdl8ufo1zik6tqe3rnw7pbm2y";
  return "";
}

}  // namespace

std::string CredentialsFile() { return platform::ProgramFolder() + "/credentials.ini"; }

std::string GetCredential(std::string_view key) {
  return platform::GetPrivateProfileString(kSection, key, BuiltInDefault(key), CredentialsFile());
}

bool SetCredential(std::string_view key, std::string_view value) {
  std::string file = CredentialsFile();
  return platform::MakePrivateFile(file) &&
         platform::WritePrivateProfileString(kSection, key, value, file);
}

}  // namespace varnel
