// varnel status: where the shop stands, for support over a remote shell.
// The folders, files and servers the operations use, each server probed
// within a short bound and all at once, and the last outcome of the
// operations that leave a trace. It runs no start-up: its eleven connect
// attempts on a silent in-store server would take minutes.
#include <chrono>
#include <optional>
#include <thread>

#include "access/access_lib.h"
#include "common/db/in_store_address.h"
#include "common/db/in_store_connection.h"
#include "common/store/login_check.h"
#include "common/store/login_lookup.h"
#include "config/credentials.h"
#include "config/endpoints.h"
#include "platform/files/file_facts.h"
#include "platform/files/paths.h"
#include "platform/files/private_profile.h"
#include "platform/network/tcp_probe.h"
#include "platform/runtime/error.h"
#include "platform/text/translation.h"
#include "varnel/session.h"
#include "varnel/status/bounded_call.h"
#include "varnel/status/last_outcomes.h"
#include "varnel/status/server_check.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Each server gets this long; the whole look ends within kOverall even when
// every server is down or silent.
constexpr milliseconds kProbeBound{2000};
// The local database read and the parallel server probes each take at most kProbeBound. When both
// use their full 2000 ms, the login and the FTP probe that follow share at most the remaining 500
// ms.
constexpr milliseconds kOverall{4500};

// The remaining time is clamped between 1 ms and kProbeBound. With 3200 ms left it gives 2000 ms;
// with 300 ms it gives 300 ms; past the deadline it gives 1 ms, so a bounded call never gets a
// zero or negative bound.
milliseconds Left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
  return std::max(milliseconds(1), std::min(kProbeBound, left));
}

// The output's form of a state: a code to compare and a text for people.
Json Coded(Json json) {
  // An object that has state_text gets its state nested: {"state":"found","state_text":"x"}
  // becomes {"state":{"code":"found","text":"x"}}. Any other value passes through unchanged.
  if (json.is_object() && json.contains("state_text")) {
    json["state"] = {{"code", json["state"]}, {"text", json["state_text"]}};
    json.erase("state_text");
  }
  return json;
}

std::string ErrorText(const std::exception_ptr& error) {
  try {
    // The exception is rethrown so that platform::CaughtError runs inside a catch handler for it
    // and can describe it.
    std::rethrow_exception(error);
  } catch (...) {
    return platform::CaughtError().Description();
  }
}

// "found, writable" and the like, with the facts into `json`; `advice` for
// a folder that is not there.
std::string FolderState(const std::string& path, const std::string& advice, Json& json, bool& ok) {
  // The path is looked at once, and `json` is replaced, not merged, so the previous part's facts
  // do not carry over.
  const platform::FileFacts facts = platform::LookAtPath(path);
  json = {{"path", path}};
  // `ok` needs the path to exist and be a folder. A read-only folder still counts as ok; only its
  // text says so.
  ok = facts.exists && facts.folder;
  // The order decides the state: a problem looking at the path comes first, then missing, then not
  // a folder, then found.
  if (!facts.problem.empty()) {
    json["state"] = "unreadable";
    json["state_text"] = Format(Tr("cannot be looked at: %s"), facts.problem.c_str());
  } else if (!facts.exists) {
    json["state"] = "missing";
    json["state_text"] = Format(Tr("missing: %s"), advice.c_str());
  } else if (!facts.folder) {
    json["state"] = "not_a_folder";
    json["state_text"] = Format(Tr("not a folder: %s"), advice.c_str());
  } else {
    json["state"] = "found";
    json["state_text"] =
        Format(facts.writable ? Tr("found; writable for this account; %s:%s %s")
                              : Tr("found; read-only for this account; %s:%s %s"),
               facts.owner.c_str(), facts.group.c_str(), platform::ModeText(facts.mode).c_str());
    // Only a found folder gets the writable field.
    json["writable"] = facts.writable;
  }
  // The returned line reads "path (state text)", the same text that goes into state_text.
  return Format(Tr("%s (%s)"), path.c_str(), json["state_text"].get<std::string>().c_str());
}

// What became of the central login, after "the central login, ".
std::string LoginWords(const std::string& state) {
  if (state == "timed_out") return Tr("which did not answer in time");
  if (state == "failed") return Tr("which failed");
  if (state == "no_row") return Tr("which has no row for the shop");
  // Any state other than these three gets the not-tried wording.
  return Tr("which was not tried");
}

class Status final : public Verb {
 public:
  const char* Summary() const override { return Tr("Show where the shop stands"); }
  const char* Description() const override {
    return Tr(
        "Show where the shop stands, without running the start-up: the program folder, the\n"
        "drive root, the local database, the in-store server (store variable 00004, read\n"
        "from the local database), the central server (SQLSERVER/ADDRESS and ADDRESS2)\n"
        "and its login, the FTP host of the uploads with the port of that login, the\n"
        "settings and credentials files with their modes, and the last outcome of the\n"
        "release (the journal), the log shipping and the update (err.log, Haishin.log).\n"
        "Each server is probed for at most 2 s, all at once, so the answer comes within\n"
        "seconds when every server is down. Exits 1 when something the operations need\n"
        "is missing or does not answer.");
  }

  Exit Run(Session& s) override {
    // A look writes nothing: a credentials file others may read is reported
    // in its part below, not logged by the central login.
    SetCredentialsWarning([](const std::string&) {});
    // The deadline is fixed once here, and every later bound comes from it through Left.
    const Clock::time_point deadline = Clock::now() + kOverall;
    const std::string folder = platform::ProgramFolder();
    const std::string ini = folder + "/BrontalPro.ini";
    bool all_ok = true;
    std::vector<std::string> down;
    // Each part is stored with its line of text. A part that is not ok clears all_ok and adds its
    // key to `down`, which names it in the final failure.
    auto part = [&](const std::string& key, Json json, const std::string& line, bool ok) {
      s.Value(key, Coded(std::move(json)), {line});
      if (!ok) {
        all_ok = false;
        down.push_back(key);
      }
    };

    Json json;
    bool ok = false;
    // `json` and `ok` are reused for the next folder; FolderState overwrites both on each call.
    std::string line = FolderState(
        folder, Tr("set VARNEL_PROGRAM_FOLDER to the folder of BrontalPro.ini and err.log"), json,
        ok);
    part("program_folder", json, line, ok);
    line = FolderState(platform::DriveRoot(),
                       Tr("set VARNEL_DRIVE_ROOT to the folder that stands for the drives "
                          "(c/front holds the local database)"),
                       json, ok);
    part("drive_root", json, line, ok);

    // The local database, and in it the in-store address, on a connection
    // of this look's own.
    const std::optional<InStoreAddress> shop = LocalDatabase(deadline, part);
    // The shop part is added only when the address was read, and it is always ok.
    if (shop) part("shop", Json(shop->member), shop->member, true);

    // The servers, at once.
    std::optional<ServerCheck> in_store;
    // The in-store probe runs on its own thread while Central probes the central servers.
    // `in_store` is captured by reference, so it must not be read before the join.
    std::thread in_store_probe;
    if (shop) {
      // The address is copied into the thread, so the probe does not depend on `shop` outliving
      // it.
      in_store_probe = std::thread([&in_store, address = shop->address, deadline] {
        in_store = InStoreCheck(address, deadline);
      });
    }
    const CentralLook central = Central(shop, deadline);
    // The join comes before `in_store` is read; without it the result could be read while the
    // thread still writes it.
    if (in_store_probe.joinable()) in_store_probe.join();

    if (in_store) {
      part("in_store_server", in_store->json, in_store->line, in_store->ok);
    } else {
      // When there is no address, the in-store server is reported as not probed and counts as
      // down.
      Json none = {{"state", "not_probed"},
                   {"state_text",
                    Tr("not probed: its address is store variable 00004 of the local database, "
                       "which cannot be read")}};
      part("in_store_server", none, none["state_text"].get<std::string>(), false);
    }
    for (const ServerCheck& check : central.servers) {
      // With two central addresses the last one is reported as central_server_2; with one it is
      // central_server.
      part(central.servers.size() > 1 && &check == &central.servers.back() ? "central_server_2"
                                                                           : "central_server",
           check.json, check.line, check.ok);
    }
    part("central_login", central.login.json, central.login.line, central.login.ok);
    part("ftp_host", central.ftp.json, central.ftp.line, central.ftp.ok);

    // The files and the last outcomes go straight to s.Value and not through `part`, so they never
    // change the exit code.
    Files(s, ini);
    const Outcome release = LastRelease();
    s.Value("last_release", Coded(release.json), {release.line});
    const Outcome shipping = LastLogShipping();
    s.Value("last_log_shipping", Coded(shipping.json), {shipping.line});
    const Outcome update = LastUpdate();
    s.Value("last_update", Coded(update.json), {update.line});

    if (all_ok) return Exit::kSuccess;
    // The keys of the failed parts are joined in the order they were added, e.g. "drive_root,
    // ftp_host".
    std::string names;
    for (const std::string& key : down) {
      names = names.empty() ? key : Format(Tr("%s, %s"), names.c_str(), key.c_str());
    }
    return s.Fail({Tr("not everything the operations need is there"), names,
                   Tr("see the lines of each above"), ""});
  }

 private:
  // This collects the central server checks, one per distinct address, with the login and the FTP
  // host that depend on them.
  struct CentralLook {
    std::vector<ServerCheck> servers;
    ServerCheck login;
    ServerCheck ftp;
  };

  // This is a template so that it can take Run's `part` lambda directly.
  template <typename Part>
  static std::optional<InStoreAddress> LocalDatabase(Clock::time_point deadline, Part& part) {
    std::optional<InStoreAddress> shop;
    Json json;
    std::string path;
    try {
      // If MdbPathGet throws, no database is taken to be found, and the default path is reported
      // as missing.
      path = platform::MapPath(MdbPathGet(""));
    } catch (...) {
      const std::string wanted = platform::MapPath(kDefaultMdbPath);
      json = {{"path", wanted},
              {"state", "missing"},
              {"state_text",
               Tr("missing, and no .accdb beside it: is the drive root right, and the shop's "
                  "point-of-sale programs installed?")}};
      part("local_database", json,
           Format(Tr("%s (%s)"), wanted.c_str(), json["state_text"].get<std::string>().c_str()),
           false);
      return shop;
    }
    const platform::FileFacts facts = platform::LookAtPath(path);
    json = {{"path", path}, {"readable", facts.readable}, {"writable", facts.writable}};
    // The read of the address runs under the bound, so a database held locked ends as timed_out
    // instead of stalling the whole look.
    const Bounded<InStoreAddress> read = CallBounded<InStoreAddress>(
        [] { return ReadInStoreAddress(); }, Clock::now() + Left(deadline));
    std::string state;
    bool ok = false;
    // The order decides the state: no answer in time, then an error, then a value.
    if (!read.in_time) {
      json["state"] = "timed_out";
      state = Format(Tr("found, but not read within %s (another program holding it locked?)"),
                     platform::SecondsText(kProbeBound).c_str());
    } else if (read.error) {
      json["state"] = "unreadable";
      state = Format(Tr("found, but cannot be read: %s"), ErrorText(read.error).c_str());
    } else {
      shop = read.value;
      // The address is kept even when the file is not writable, so the servers are still probed;
      // only this part counts as not ok.
      ok = facts.readable && facts.writable;
      json["state"] = ok ? "found" : "read_only";
      state = ok ? Tr("found, readable and writable")
                 : Tr("found, readable, not writable for this account");
      json["shop"] = shop->member;
    }
    json["state_text"] = state;
    part("local_database", json, Format(Tr("%s (%s)"), path.c_str(), state.c_str()), ok);
    return shop;
  }

  static ServerCheck InStoreCheck(const std::string& address, Clock::time_point deadline) {
    // An empty address or "SVDB" means the shop has no in-store server. That case is reported ok
    // with state none, and nothing is probed.
    if (address.empty() || address == "SVDB") {
      ServerCheck none;
      none.ok = true;
      none.json = {{"address", address}, {"origin", Tr("store variable 00004")}};
      none.line = address.empty() ? Tr("none") : "SVDB";
      SetState(none, "none",
               Tr("the shop has no in-store server: the release works on the local database"));
      return none;
    }
    return CheckSqlServer(
        address, kInStoreCatalog, Tr("store variable 00004"),
        Tr("is the in-store SQL server running and reachable, and does store variable 00004 of "
           "the local database name it?"),
        Left(deadline));
  }

  static CentralLook Central(const std::optional<InStoreAddress>& shop,
                             Clock::time_point deadline) {
    CentralLook look;
    const std::string ini = platform::ProgramFolder() + "/BrontalPro.ini";
    std::vector<std::pair<std::string, std::string>> addresses;  // address, origin
    // A head-office member uses HeadOfficeAddress alone. Other shops read ADDRESS and ADDRESS2
    // from the settings, both falling back to the built-in address; an ADDRESS2 equal to ADDRESS
    // is dropped, so one server is not probed twice.
    if (shop && IsHeadOffice(shop->member)) {
      addresses.emplace_back(HeadOfficeAddress(), Tr("Endpoints/HeadOfficeAddress (head office)"));
    } else {
      const std::string built_in = BuiltInCentralAddress();
      const std::string first =
          platform::GetPrivateProfileString("SQLSERVER", "ADDRESS", built_in, ini);
      const std::string second =
          platform::GetPrivateProfileString("SQLSERVER", "ADDRESS2", built_in, ini);
      addresses.emplace_back(first, "SQLSERVER/ADDRESS");
      if (second != first) addresses.emplace_back(second, "SQLSERVER/ADDRESS2");
    }
    const std::string advice =
        Tr("is the central SQL server running and reachable, and is SQLSERVER/ADDRESS in "
           "BrontalPro.ini right?");
    // The vector is sized before the threads start, so each thread writes only its own slot and no
    // reallocation moves it.
    look.servers.resize(addresses.size());
    std::vector<std::thread> probes;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      // The thread captures look, addresses and advice by reference. This holds only because every
      // probe is joined before the function goes on.
      probes.emplace_back([&look, &addresses, &advice, i, deadline] {
        look.servers[i] = CheckSqlServer(addresses[i].first, kNinsyoCatalog, addresses[i].second,
                                         advice, Left(deadline));
      });
    }
    for (std::thread& probe : probes) probe.join();

    // The central login, on the first address that answers, as LoginCheck
    // tries them; it gives the FTP port.
    look.login.json = {{"catalog", kNinsyoCatalog}, {"login", kNinsyoId}};
    look.login.line = Format(Tr("%s in catalog %s"), kNinsyoId, kNinsyoCatalog);
    std::string ftp_port;
    const ServerCheck* answering = nullptr;
    // The first server that answers, in the order of the addresses, is used, so ADDRESS wins over
    // ADDRESS2 when both answer.
    for (const ServerCheck& server : look.servers) {
      if (server.ok && !answering) answering = &server;
    }
    if (!shop) {
      SetState(look.login, "not_tried", Tr("not tried: the shop's member number is unknown"));
    } else if (!answering) {
      SetState(look.login, "not_tried", Tr("not tried: no central server answers"));
    } else {
      const std::string address = answering->json["address"];
      const std::string member = shop->member;
      // The lookup's own timeout is the remaining bound in whole seconds, at least 1: 1500 ms
      // gives 1 and 2000 ms gives 2.
      const int seconds = static_cast<int>(std::max<long long>(
          1, std::chrono::duration_cast<std::chrono::seconds>(Left(deadline)).count()));
      // The lookup gets its own timeout in seconds and is also bounded from outside, so either
      // limit ends it.
      const Bounded<std::optional<LoginRow>> row = CallBounded<std::optional<LoginRow>>(
          [address, member, seconds] { return LookUpLogin(address, member, seconds); },
          Clock::now() + Left(deadline));
      look.login.json["address"] = address;
      if (!row.in_time) {
        SetState(look.login, "timed_out",
                 Format(Tr("no answer within %s at %s"),
                        platform::SecondsText(Left(deadline)).c_str(), address.c_str()));
      } else if (row.error) {
        SetState(look.login, "failed",
                 Format(Tr("failed at %s: %s: is the NinsyoPassword of credentials.ini the "
                           "central server's?"),
                        address.c_str(), ErrorText(row.error).c_str()));
      } else if (!*row.value) {
        SetState(look.login, "no_row",
                 Format(Tr("no row for shop %s in %s at %s: ask head office to register the shop"),
                        member.c_str(), "T_DB管理", address.c_str()));
      } else {
        const LoginRow& found = **row.value;
        look.login.ok = true;
        ftp_port = found.ftp_port;
        look.login.json["server"] = found.server;
        look.login.json["database"] = found.database;
        look.login.json["ftp_user"] = found.ftp_user;
        SetState(look.login, "found",
                 Format(Tr("shop %s found at %s: database %s on %s, FTP port %s, FTP user %s"),
                        member.c_str(), address.c_str(), found.database.c_str(),
                        found.server.c_str(), found.ftp_port.c_str(), found.ftp_user.c_str()));
      }
    }

    const std::string host = DefaultUpdateHost();
    int port = 0;
    try {
      // A port that stoi cannot parse leaves 0, and stoi reads only the leading digits, so "21x"
      // gives 21.
      port = ftp_port.empty() ? 0 : std::stoi(ftp_port);
    } catch (...) {
    }
    // A port outside 1 to 65535, including the 0 from empty or unparsable text, means no FTP
    // probe.
    if (port <= 0 || port > 65535) {
      look.ftp.json = {
          {"host", host}, {"port", nullptr}, {"origin", "Endpoints/DefaultUpdateHost"}};
      look.ftp.line = Format(Tr("%s (%s)"), host.c_str(), "Endpoints/DefaultUpdateHost");
      // An empty port text says why, from the login's state; a port given but not usable is quoted
      // as it came.
      SetState(look.ftp, "not_probed",
               ftp_port.empty()
                   ? Format(Tr("not probed: its port comes from the central login, %s"),
                            LoginWords(look.login.json["state"].get<std::string>()).c_str())
                   : Format(Tr("not probed: the central login gives no port: \"%s\""),
                            ftp_port.c_str()));
      return look;
    }
    look.ftp = CheckFtpServer(
        host, port, Tr("Endpoints/DefaultUpdateHost, port of the central login"), Left(deadline));
    return look;
  }

  // The settings file and the credentials file are reported only; neither one affects the exit
  // code.
  static void Files(Session& s, const std::string& ini) {
    const platform::FileFacts settings = platform::LookAtPath(ini);
    Json json = {{"path", ini}};
    std::string text;
    if (settings.exists) {
      json["state"] = "found";
      json["mode"] = platform::ModeText(settings.mode);
      json["owner"] = settings.owner;
      json["group"] = settings.group;
      text = Format(Tr("mode %s, %s:%s"), platform::ModeText(settings.mode).c_str(),
                    settings.owner.c_str(), settings.group.c_str());
    } else {
      json["state"] = "missing";
      text = Tr("missing: every setting takes its default");
    }
    json["state_text"] = text;
    s.Value("settings_file", Coded(json), {Format(Tr("%s (%s)"), ini.c_str(), text.c_str())});

    const std::string file = CredentialsFile();
    const platform::FileFacts credentials = platform::LookAtPath(file);
    json = {{"path", file}};
    if (credentials.exists) {
      json["state"] = "found";
      json["mode"] = platform::ModeText(credentials.mode);
      json["owner"] = credentials.owner;
      json["group"] = credentials.group;
      text = Format(Tr("mode %s, %s:%s"), platform::ModeText(credentials.mode).c_str(),
                    credentials.owner.c_str(), credentials.group.c_str());
      // A credentials file this account cannot read is still reported as found, with that fact
      // added to its text.
      if (!credentials.readable) text = Format(Tr("%s; this account cannot read it"), text.c_str());
      // This tests the permission bits for others: any of read, write or execute gives the
      // warning, so mode 0644 warns and 0640 does not.
      if (credentials.mode & 0007) {
        const std::string warning =
            Format(Tr("others may read the passwords: chmod o-rwx %s"), file.c_str());
        json["warning"] = warning;
        text = Format(Tr("%s; warning: %s"), text.c_str(), warning.c_str());
      }
    } else {
      json["state"] = "missing";
      text = Tr("missing: the built-in passwords are used");
    }
    json["state_text"] = text;
    s.Value("credentials_file", Coded(json), {Format(Tr("%s (%s)"), file.c_str(), text.c_str())});
  }
};

}  // namespace

std::unique_ptr<Verb> MakeStatus() { return std::make_unique<Status>(); }

}  // namespace varnel::cli
