// varnel errlog-send: the shipping of the shop PC's log files.
#include "common/upload/err_log_send.h"
#include "ftp/drovik.h"
#include "platform/text/translation.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;

class ErrLogSendVerb final : public Verb {
 public:
  const char* Summary() const override {
    return Tr("Ship the PC's log files to logs/ in one archive");
  }
  const char* Description() const override {
    return Tr(
        "Log in centrally, then pack the settings file and the log files of the family's\n"
        "programs and devices into one LZH archive and upload it to the folder logs/ of\n"
        "the central FTP server (ErrLogSend).");
  }

  // The archived and sent lists are reported whether or not the shipping worked.
  Exit Run(Session& s) override {
    Drovik ftp;
    const std::size_t mark = s.Mark();
    // ErrLogSend reports a failure only as log lines.
    ErrLogSend(ftp);
    s.FilesValue("archived", s.archived());
    s.FilesValue("sent", s.sent());
    // The run succeeds only when nothing was logged since the mark.
    return s.LoggedSince(mark).empty() ? Exit::kSuccess : Exit::kFailure;
  }
};

}  // namespace

std::unique_ptr<Verb> MakeErrLogSend() { return std::make_unique<ErrLogSendVerb>(); }

}  // namespace varnel::cli
