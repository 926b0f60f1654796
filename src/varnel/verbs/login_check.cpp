// varnel login-check: the central login.
#include "common/state/state.h"
#include "platform/text/translation.h"
#include "varnel/json_values.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;

class LoginCheckVerb final : public Verb {
 public:
  const char* Summary() const override {
    return Tr("Log in centrally; print server, database, FTP port");
  }
  const char* Description() const override {
    return Tr(
        "Log in to the authentication catalog of the central server (LoginCheck) and print\n"
        "the shop's database server, database and FTP port. Passwords are never printed.");
  }

  // The central login that kLogin requires has already filled the session and state before Run.
  // The verb only reports those values, so it returns success every time.
  Exit Run(Session& s) override {
    s.Value("server", s.server());
    s.Value("database", s.database());
    s.Value("ftp_port", WholeNumberOrNull(State().FtpPort), {State().FtpPort});
    return Exit::kSuccess;
  }
};

}  // namespace

std::unique_ptr<Verb> MakeLoginCheck() { return std::make_unique<LoginCheckVerb>(); }

}  // namespace varnel::cli
