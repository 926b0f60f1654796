// varnel errlog-delete: the deletion of the two error logs.
#include <vector>

#include "common/upload/err_log_send.h"
#include "platform/files/scripting_fso.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

class ErrLogDelete final : public Verb {
 public:
  const char* Summary() const override { return "Delete the error logs of Brontal and Borkel2"; }
  const char* Description() const override {
    return "Delete c:\\front\\Brontal\\Err.Log and c:\\front\\Borkel2\\Err.Log where they exist\n"
           "(ErrLogDel), and print the files that were deleted.";
  }

  Exit Run(Session& s) override {
    const platform::FileSystemObject fso;
    std::vector<const char*> present;
    for (const char* log : kErrLogDelFiles) {
      if (fso.FileExists(log)) present.push_back(log);
    }
    const std::size_t mark = s.Mark();
    ErrLogDel();
    Json deleted = Json::array();
    std::vector<std::string> text;
    for (const char* log : present) {
      if (fso.FileExists(log)) continue;
      deleted.push_back(log);
      text.push_back(log);
    }
    if (text.empty()) text.push_back("none");
    s.Value("deleted", deleted, text);
    return s.LoggedSince(mark).empty() ? Exit::kSuccess : Exit::kFailure;
  }
};

}  // namespace

std::unique_ptr<Verb> MakeErrLogDelete() { return std::make_unique<ErrLogDelete>(); }

}  // namespace varnel::cli
