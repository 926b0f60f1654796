// varnel data-send: the upload of the shop's data files.
#include <CLI/CLI.hpp>

#include <vector>

#include "common/state/state.h"
#include "common/upload/mdb_data_send.h"
#include "ftp/drovik.h"
#include "platform/files/file_facts.h"
#include "platform/files/paths.h"
#include "platform/text/translation.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;

// The files the upload sends: the in-store server's dump, or the two
// back-ups of a shop without one.
std::vector<const char*> DataFiles() {
  if (!State().SvDb.empty()) return {kBorkelDat};
  return {kTervin, kTervin2};
}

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
    if (s.LoggedSince(mark).empty()) return Exit::kSuccess;
    // "Could not send" is all the log says of a data file that is not there.
    for (const char* file : DataFiles()) {
      const platform::FileFacts facts = platform::LookAtPath(file);
      if (facts.exists && facts.readable) continue;
      return s.Fail(
          {Tr("a data file to send is not there"), platform::MapPath(file),
           facts.exists ? std::string(Tr("not readable for this account"))
                        : Format(Tr("missing (%s)"), facts.problem.empty() ? Tr("no such file")
                                                                           : facts.problem.c_str()),
           Tr("check that the shop's back-up wrote it, then run 'varnel data-send' again")});
    }
    return Exit::kFailure;
  }

 private:
  bool lzh_ = false;
};

}  // namespace

std::unique_ptr<Verb> MakeDataSend() { return std::make_unique<DataSend>(); }

}  // namespace varnel::cli
