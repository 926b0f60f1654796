/*
 * Writes delivery log lines only into Haishin.log, through the shared line writer.
 */
#include "common/log/haishin_log_out.h"

#include "common/log/log_line.h"

namespace varnel {

void HaishinLogOut(std::string& text, const platform::Variant& flag) {
  static_cast<void>(flag);
  AppendLogLine("Haishin.log", text);
}

}  // namespace varnel
