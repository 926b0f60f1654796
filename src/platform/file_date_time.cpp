/*
 * Returns a file's last modification time: localtime_r turns the stat seconds into local calendar
 * fields, and MakeDateTime builds the value from them. A stat failure of any kind raises file not
 * found.
 */
#include "platform/file_date_time.h"

#include <sys/stat.h>

#include <ctime>
#include <string>

#include "platform/error.h"
#include "platform/paths.h"

namespace varnel::platform {

DateTime FileDateTime(std::string_view path) {
  const std::string local = MapPath(path);
  struct stat st {};
  if (::stat(local.c_str(), &st) != 0) Raise(kErrFileNotFound);
  std::tm fields{};
  ::localtime_r(&st.st_mtim.tv_sec, &fields);
  // tm_year counts from 1900 and tm_mon from 0, hence the adjustments.
  return MakeDateTime(fields.tm_year + 1900, static_cast<unsigned>(fields.tm_mon + 1),
                      static_cast<unsigned>(fields.tm_mday), fields.tm_hour, fields.tm_min,
                      fields.tm_sec);
}

}  // namespace varnel::platform
