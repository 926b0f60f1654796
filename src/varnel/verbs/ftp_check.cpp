// varnel ftp-check: the FTP login test with the credentials of the uploads.
#include <chrono>
#include <string>
#include <vector>

#include "common/state/state.h"
#include "common/upload/ftp_connect.h"
#include "config/endpoints.h"
#include "ftp/drovik.h"
#include "platform/text/translation.h"
#include "platform/text/variant.h"
#include "varnel/ftp_cause.h"
#include "varnel/json_values.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;

class FtpCheck final : public Verb {
 public:
  const char* Summary() const override { return Tr("Test the FTP login of the uploads"); }
  const char* Description() const override {
    return Tr(
        "Log in centrally, then test the FTP login that the uploads use (FtpConnect): the\n"
        "host DefaultUpdateHost, the FTP port, user and password of the central login.");
  }

  Exit Run(Session& s) override {
    const CommonState& st = State();
    const std::string host = DefaultUpdateHost();
    s.Value("host", host);
    // JSON gets the port as a whole number or null. The text shows the login's raw FtpPort.
    s.Value("port", WholeNumberOrNull(st.FtpPort), {st.FtpPort});
    s.Value("user", st.FtpId);

    Drovik ftp;
    std::vector<std::string> errors;
    std::int32_t first_code = 0;
    // Every FTP error text is kept, but only the first error's code is remembered, because the
    // cause is built from that first error.
    ftp.FtpError.Add([&errors, &first_code](std::int32_t code, const std::string& text) {
      if (errors.empty()) first_code = code;
      errors.push_back(text);
    });
    try {
      // A port that does not convert to a 32-bit number throws, and the run fails here before any
      // connection is tried.
      ftp.RemotePort(platform::Variant(st.FtpPort).ToInt32());
    } catch (...) {
      return s.Fail({Tr("no FTP port to use"), "",
                     Format(Tr("the central login gave \"%s\""), st.FtpPort.c_str()),
                     Tr("check FTPPORT of T_ポート管理 in the central catalog 認証")});
    }
    // The time spent in FtpConnect is measured for FtpCause, which can word a timeout from it.
    const auto start = std::chrono::steady_clock::now();
    const platform::Variant result = FtpConnect(ftp, host, st.FtpId, st.FtpPassword);
    // Only a variant equal to true counts as a login.
    if (result == platform::Variant(true)) return Exit::kSuccess;
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A refused login is no run-time error: the session's event says why.
    std::string cause = Tr("see the err.log lines below");
    if (!errors.empty()) {
      // The port is read back from the FTP object, so the cause names the port actually used.
      cause = FtpCause(first_code, errors.front(), host, ftp.RemotePort(), waited);
    }
    const Exit exit =
        s.Fail({Tr("the FTP login failed"),
                Format(Tr("%s:%s as %s"), host.c_str(), st.FtpPort.c_str(), st.FtpId.c_str()),
                cause, Tr("check the FTP server and the FTP login of T_ポート管理")});
    // Errors after the first follow the failure as notes, in the order they came.
    for (std::size_t i = 1; i < errors.size(); ++i) s.Note("FTP: " + errors[i]);
    return exit;
  }
};

}  // namespace

std::unique_ptr<Verb> MakeFtpCheck() { return std::make_unique<FtpCheck>(); }

}  // namespace varnel::cli
