// varnel errlog-delete: the deletion of the two error logs.
#include <vector>

#include "common/upload/err_log_send.h"
#include "platform/files/scripting_fso.h"
#include "platform/text/translation.h"
#include "varnel/json_values.h"
#include "varnel/log_history.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;

class ErrLogDelete final : public Verb {
 public:
  const char* Summary() const override {
    return Tr("Delete the error logs of Brontal and Borkel2");
  }
  const char* Description() const override {
    return Tr(
        "Delete c:\\front\\Brontal\\Err.Log and c:\\front\\Borkel2\\Err.Log where they exist\n"
        "(ErrLogDel), and print the files that were deleted. Warns when the last log\n"
        "shipping that err.log records failed: the logs may hold lines never shipped.\n"
        "Asks first on a terminal; without a terminal it runs only with --yes.");
  }

  Exit Run(Session& s) override {
    // The warning comes before the question, so the operator reads it before answering.
    WarnOfAFailedShipping(s);
    const platform::FileSystemObject fso;
    std::vector<std::string> present;
    // Only the logs present now are named in the question and checked afterwards.
    for (const char* log : kErrLogDelFiles) {
      if (fso.FileExists(log)) present.push_back(log);
    }
    // With no log present, nothing is asked and ErrLogDel still runs.
    if (!present.empty()) {
      std::string files = present[0];
      for (std::size_t i = 1; i < present.size(); ++i) {
        // Names are joined pairwise, so three files read "A and B and C".
        files = Format(Tr("%s and %s"), files.c_str(), present[i].c_str());
      }
      if (!s.Confirm(Format(Tr("Delete %s? They cannot be got back."), files.c_str()))) {
        return Exit::kRefused;
      }
    }
    const std::size_t mark = s.Mark();
    ErrLogDel();
    Json deleted = Json::array();
    std::vector<std::string> text;
    for (const std::string& log : present) {
      // A log still present after ErrLogDel is not counted as deleted.
      if (fso.FileExists(log)) continue;
      deleted.push_back(log);
      text.push_back(log);
    }
    // The text reads "none" while the JSON stays an empty array.
    if (text.empty()) text.push_back(Tr("none"));
    s.Value("deleted", deleted, text);
    // ErrLogDel reports failures only through log lines written after the mark.
    if (s.LoggedSince(mark).empty()) return Exit::kSuccess;
    return s.Fail({Tr("the deletion failed"), "", Tr("see the err.log lines below"), ""});
  }

 private:
  // The shipping logs only its failures: the last line it logged, when it
  // is the last word on a shipping, is a failure.
  static void WarnOfAFailedShipping(Session& s) {
    const auto last = LastLineOf(ProgramLog("err.log"), "ErrLogSend");
    // No ErrLogSend line in err.log is reported as no failure logged, without a warning.
    if (!last) {
      s.Data("last_shipping",
             StateJson("no_failure_logged", Tr("err.log holds no failed shipping")));
      return;
    }
    // The warning shows the line's time and its message made readable, and the JSON value carries
    // the same text.
    const std::string failed = last->time + " " + ReadableLine(last->message);
    s.Data("last_shipping", StateJson("failed", failed));
    s.Note(Format(Tr("warning: the last log shipping in err.log failed (%s): these logs may hold "
                     "lines that were never shipped; 'varnel errlog-send' ships them"),
                  failed.c_str()));
  }
};

}  // namespace

std::unique_ptr<Verb> MakeErrLogDelete() { return std::make_unique<ErrLogDelete>(); }

}  // namespace varnel::cli
