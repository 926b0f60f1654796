/*
 * Looks at one SQL or FTP server for the status within a time bound and fills a ServerCheck: JSON
 * facts, a text line, and ok. The line starts with the address and origin, and SetState appends ":
 * " and the state text. CheckSqlServer first resolves the address through the ODBC setup, and only
 * a plain host and port is probed over TCP with a TDS pre-login packet; malformed addresses, named
 * instances, file-backed sources and unknown drivers are settled without a probe. CheckFtpServer
 * probes host and port and reads the greeting, and both hand the probe's outcome to SetProbe.
 */
#include "varnel/status/server_check.h"

#include <cstdio>
#include <mutex>

#include "platform/db/sql_server_address.h"
#include "platform/db/tds_prelogin.h"
#include "platform/files/file_facts.h"
#include "platform/network/tcp_probe.h"
#include "platform/text/translation.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::ProbeState;
using platform::Tr;
using Location = platform::db::SqlServerLocation;

// Two decimals: 0.5 gives "0.50 s".
std::string SecondsTaken(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

// A probe's outcome into the check: answered, or the cause and what to do.
void SetProbe(ServerCheck& check, const platform::ProbeResult& probe, const std::string& advice) {
  check.json["probed_address"] = probe.address;
  check.json["seconds"] = probe.seconds;
  // Only an answer sets ok. Any other probe state keeps ok false and takes its code from
  // ProbeCode, with the cause, address and advice in the text.
  if (probe.state == ProbeState::kAnswered) {
    check.ok = true;
    SetState(check, "answered",
             Format(Tr("answers at %s (%s)"), probe.address.c_str(),
                    SecondsTaken(probe.seconds).c_str()));
    return;
  }
  check.json["advice"] = advice;
  SetState(check, std::string(platform::ProbeCode(probe.state)),
           Format(Tr("%s at %s: %s"), probe.cause.c_str(), probe.address.c_str(), advice.c_str()));
}

// The driver manager's profile functions, which read odbc.ini, are not
// made for several threads at once: the probes locate one at a time.
Location Locate(const std::string& address, const std::string& catalog) {
  // One static mutex for the whole process, so probes running on several threads wait here in
  // turn.
  static std::mutex lock;
  const std::lock_guard<std::mutex> guard(lock);
  return platform::db::LocateSqlServer(address, catalog);
}

}  // namespace

// Appends to the line, so each call adds another ": text". A check gets one call, after its line
// is built.
void SetState(ServerCheck& check, const std::string& code, const std::string& text) {
  check.json["state"] = code;
  check.json["state_text"] = text;
  check.line = Format(Tr("%s: %s"), check.line.c_str(), text.c_str());
}

ServerCheck CheckSqlServer(const std::string& address, const std::string& catalog,
                           const std::string& origin, const std::string& advice,
                           std::chrono::milliseconds bound) {
  ServerCheck check;
  check.json["address"] = address;
  check.json["origin"] = origin;
  check.json["catalog"] = catalog;
  // The line starts as "address (origin, catalog X)", and SetState appends the state.
  check.line = Format(Tr("%s (%s, catalog %s)"), address.c_str(), origin.c_str(), catalog.c_str());
  const Location where = Locate(address, catalog);
  if (!where.data_source.empty()) check.json["data_source"] = where.data_source;
  switch (where.kind) {
    case Location::Kind::kMalformed:
      check.json["advice"] = advice;
      SetState(
          check, "malformed",
          Format(Tr("the address cannot be used: %s: %s"), where.problem.c_str(), advice.c_str()));
      return check;
    case Location::Kind::kOther:
      // An unknown driver is not probed, yet ok is set, so it is not counted as down.
      check.ok = true;
      SetState(check, "not_probed",
               Format(Tr("ODBC data source %s of a driver this look does not know"),
                      where.data_source.c_str()));
      return check;
    case Location::Kind::kFile: {
      // A data source over an SQLite file stands for the server (the demo
      // store): the file is what can be missing.
      check.json["file"] = where.file;
      const platform::FileFacts file = platform::LookAtPath(where.file);
      // The file must exist and be both readable and writable for ok. A file that exists but fails
      // either test is "file_unusable".
      check.ok = file.exists && file.readable && file.writable;
      if (check.ok) {
        SetState(check, "file_found",
                 Format(Tr("ODBC data source %s, file %s (found, readable and writable)"),
                        where.data_source.c_str(), where.file.c_str()));
      } else {
        check.json["advice"] = advice;
        SetState(check, file.exists ? "file_unusable" : "file_missing",
                 Format(file.exists ? Tr("ODBC data source %s, file %s cannot be read and "
                                         "written by this account: %s")
                                    : Tr("ODBC data source %s, file %s is missing: %s"),
                        where.data_source.c_str(), where.file.c_str(), advice.c_str()));
      }
      return check;
    }
    case Location::Kind::kInstance:
      check.json["host"] = where.address.host;
      check.json["instance"] = where.address.instance;
      // A named instance's port is not known without the browser service, so it is left unprobed
      // and ok is set.
      check.ok = true;
      SetState(check, "not_probed",
               Format(Tr("instance %s on %s: its port is found by the server's browser service, "
                         "not probed here"),
                      where.address.instance.c_str(), where.address.host.c_str()));
      return check;
    case Location::Kind::kTcp:
      break;
  }
  check.json["host"] = where.address.host;
  check.json["port"] = where.address.port;
  const platform::ProbeResult probe = platform::ProbeTcp(
      {where.address.host, where.address.port, bound, platform::db::TdsPreloginPacket(), true});
  // A TCP answer that is not a TDS reply means another service holds the port. The state is
  // "not_sql_server", and ok stays false.
  if (probe.state == ProbeState::kAnswered && !platform::db::IsTdsReply(probe.answer)) {
    check.json["probed_address"] = probe.address;
    check.json["seconds"] = probe.seconds;
    check.json["advice"] = advice;
    SetState(check, "not_sql_server",
             Format(Tr("something answers at %s, but not as an SQL server: %s"),
                    probe.address.c_str(), advice.c_str()));
    return check;
  }
  // What is left is a TDS reply (answered) or a probe that got no answer, both handled by
  // SetProbe.
  SetProbe(check, probe, advice);
  return check;
}

ServerCheck CheckFtpServer(const std::string& host, int port, const std::string& origin,
                           std::chrono::milliseconds bound) {
  ServerCheck check;
  check.json["host"] = host;
  check.json["port"] = port;
  check.json["origin"] = origin;
  check.line = Format(Tr("%s:%d (%s)"), host.c_str(), port, origin.c_str());
  const std::string advice =
      Tr("is the FTP server running there, and are Endpoints/DefaultUpdateHost and the central "
         "login's FTP port right?");
  // No payload is sent: an FTP server greets first, and that greeting is the answer read.
  const platform::ProbeResult probe = platform::ProbeTcp({host, port, bound, "", true});
  if (probe.state == ProbeState::kAnswered) {
    // The first line of the greeting: "220 ..." when the server takes logins.
    std::string greeting = probe.answer.substr(0, probe.answer.find_first_of("\r\n"));
    check.json["greeting"] = greeting;
    // Any greeting not starting with "220", such as "421 busy", makes the check "refused_logins"
    // and leaves ok false.
    if (greeting.rfind("220", 0) != 0) {
      check.json["probed_address"] = probe.address;
      check.json["seconds"] = probe.seconds;
      check.json["advice"] = advice;
      SetState(check, "refused_logins",
               Format(Tr("the server at %s greets with \"%s\" and takes no login: %s"),
                      probe.address.c_str(), greeting.c_str(), advice.c_str()));
      return check;
    }
  }
  SetProbe(check, probe, advice);
  // ok is true only after an answer with a "220" greeting, so the greeting is always set in the
  // JSON when it is appended to the line here.
  if (check.ok) check.line += ", \"" + check.json["greeting"].get<std::string>() + "\"";
  return check;
}

}  // namespace varnel::cli
