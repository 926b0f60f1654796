/*
 * Prefers a share/locale folder two levels up from the executable, falling back to the
 * install-time locale directory when that folder is absent or cannot be checked.
 */
#include "platform/files/locale_folder.h"

#include <filesystem>
#include <system_error>

#include "platform/files/paths.h"

namespace varnel::platform {

std::string LocaleFolder() {
  namespace fs = std::filesystem;
  const fs::path beside =
      fs::path(ExecutablePath()).parent_path().parent_path() / "share" / "locale";
  std::error_code ec;
  if (fs::is_directory(beside, ec)) return beside.string();
  return VARNEL_INSTALLED_LOCALEDIR;
}

}  // namespace varnel::platform
