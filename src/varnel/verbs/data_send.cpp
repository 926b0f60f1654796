// varnel data-send: the upload of the shop's data files.
#include <CLI/CLI.hpp>

#include "common/upload/mdb_data_send.h"
#include "ftp/drovik.h"
#include "platform/text/translation.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;

class DataSend final : public Verb {
 public:
  const char* Summary() const override { return Tr("Upload the shop's data files to Bak/"); }
  const char* Description() const override {
    return Tr(
        "Log in centrally, then upload the shop's data files to the folder Bak/ of the\n"
        "central FTP server (MDBDataSend), or with --lzh one LZH archive of them\n"
        "(MDBDataSend_LZH).");
  }
  void AddArguments(CLI::App& command) override {
    command.add_flag("--lzh", lzh_, Tr("Send the files packed into one LZH archive"));
  }

  Exit Run(Session& s) override {
    Drovik ftp;
    const std::size_t mark = s.Mark();
    if (lzh_) {
      MDBDataSend_LZH(ftp);
      s.FilesValue("archived", s.archived());
    } else {
      MDBDataSend(ftp);
    }
    s.FilesValue("sent", s.sent());
    // The uploads report failures only through the log.
    return s.LoggedSince(mark).empty() ? Exit::kSuccess : Exit::kFailure;
  }

 private:
  bool lzh_ = false;
};

}  // namespace

std::unique_ptr<Verb> MakeDataSend() { return std::make_unique<DataSend>(); }

}  // namespace varnel::cli
