// varnel verup: the version update of the family's programs.
#include <CLI/CLI.hpp>
#include <chrono>

#include "common/log/log.h"
#include "common/verup/ver_up_treat.h"
#include "ftp/drovik.h"
#include "platform/files/paths.h"
#include "platform/text/translation.h"
#include "varnel/arguments.h"
#include "varnel/ftp_cause.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;

// The update logs its successes through the error log too.
constexpr char kSuccess[] = ") - VerUpTreat:VerUp成功(";
// A download that failed or was not whole.
constexpr char kNotUpdated[] = "VerUpTreat:更新できませんでした(";

// VerUp runs VerUpTreat for the CALLER kind. It then reads the update's result back from the lines
// that VerUpTreat logged, and prints which programs were updated and the versions now in the
// program folder.
class VerUp final : public Verb {
 public:
  const char* Summary() const override { return Tr("Update the family's programs"); }
  const char* Description() const override {
    return Tr(
        "Log in centrally, then update the programs in the program folder that the\n"
        "central version-management table flags for this store and PC (VerUpTreat), and\n"
        "record their versions there. INIT leaves Galdrin alone, MAIN leaves Hestorn alone,\n"
        "as the programs that run the update at their start do.");
  }
  void AddArguments(CLI::App& command) override {
    command.add_option("CALLER", caller_, Tr("INIT or MAIN: the caller kind of the update"))
        ->required()
        ->check(OneOf({"INIT", "MAIN"}));
  }

  // The steps must run in this order: the FTP error handler is attached and the log mark is taken
  // before VerUpTreat, so the scan that follows sees only this update's log lines and its first
  // FTP error.
  Exit Run(Session& s) override {
    // The login gives the FTP settings the update falls back on; a row of its
    // own can do without them, so the update runs either way.
    if (!s.logged_in()) s.Note(Tr("going on with the FTP settings of the version-management row"));
    Drovik ftp;
    std::int32_t ftp_code = 0;
    std::string ftp_text;
    // Only the first error is kept. An ftp_code of 0 afterwards means the FTP object reported no
    // error.
    ftp.FtpError.Add([&](std::int32_t code, const std::string& text) {
      if (ftp_code == 0) {
        ftp_code = code;
        ftp_text = text;
      }
    });
    // LoggedSince(mark) later returns only the lines logged after this point.
    const std::size_t mark = s.Mark();
    // The time the update took goes to FtpCause, together with the host and port.
    const auto start = std::chrono::steady_clock::now();
    VerUpTreat(ftp, caller_);
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::string not_updated;  // the first program whose download failed
    bool failed = false;
    Json updated = Json::array();
    std::vector<std::string> updated_text;
    // Each line holding kSuccess names an updated program: the text after the marker, less a final
    // ')'. For example, "…VerUp成功(Hestorn.exe)" gives "Hestorn.exe". Any other line marks the run
    // as failed.
    for (const std::string& line : s.LoggedSince(mark)) {
      const std::size_t at = line.find(kSuccess);
      if (at == std::string::npos) {
        failed = true;
        const std::size_t named = line.find(kNotUpdated);
        // Only the first failed program is named; a failure line without kNotUpdated sets failed
        // but names nothing.
        if (named != std::string::npos && not_updated.empty()) {
          // sizeof counts the marker's terminating NUL, so 1 is taken off to start just after the
          // marker.
          not_updated = line.substr(named + sizeof kNotUpdated - 1);
          if (!not_updated.empty() && not_updated.back() == ')') not_updated.pop_back();
        }
        continue;
      }
      std::string program = line.substr(at + sizeof kSuccess - 1);
      if (!program.empty() && program.back() == ')') program.pop_back();
      updated.push_back(program);
      updated_text.push_back(program);
    }
    if (updated_text.empty()) updated_text.push_back(Tr("none"));
    s.Value("updated", updated, updated_text);

    Json versions = Json::object();
    std::vector<std::string> version_text;
    // The four programs are looked up in the program folder; a program whose version text is empty
    // is left out of the output.
    for (const char* program : {"Galdrin.exe", "Hestorn.exe", "Brontal.exe", "BorkelCTI.exe"}) {
      const std::string version = ExeVerGet(platform::ProgramFolder() + "/" + program).ToText();
      if (version.empty()) continue;
      versions[program] = version;
      version_text.push_back(std::string(program) + " " + version);
    }
    s.Value("versions", versions,
            version_text.empty() ? std::vector<std::string>{Tr("none")} : version_text);
    // With no failure lines the run succeeds. With failure lines of which none names a program, it
    // fails without a message of its own.
    if (!failed) return Exit::kSuccess;
    if (not_updated.empty()) return Exit::kFailure;
    // The log names the program only: say what its download met.
    const std::string where = Format(Tr("%s:%d, %s"), ftp.RemoteHost().c_str(),
                                     static_cast<int>(ftp.RemotePort()), not_updated.c_str());
    const std::string what = Format(Tr("the download of %s failed"), not_updated.c_str());
    // If FTP reported an error, FtpCause explains it. If not, the download ended without an FTP
    // error, so the cause given is a received file that is not whole.
    if (ftp_code != 0) {
      return s.Fail({what, where,
                     FtpCause(ftp_code, ftp_text, ftp.RemoteHost(), ftp.RemotePort(), waited),
                     Tr("check the FTP server and the program's file there, then run the update "
                        "again")});
    }
    return s.Fail({what, where,
                   Tr("the file received is not whole: its size or checksum differs from the "
                      "server's"),
                   Tr("check the program's file on the server, then run the update again")});
  }

 private:
  // "INIT" or "MAIN", as its check allows; it is passed to VerUpTreat unchanged.
  std::string caller_;
};

}  // namespace

std::unique_ptr<Verb> MakeVerUp() { return std::make_unique<VerUp>(); }

}  // namespace varnel::cli
