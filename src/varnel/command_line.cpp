#include "varnel/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "common/log/log.h"
#include "platform/files/locale_folder.h"
#include "platform/files/paths.h"
#include "platform/files/version_info.h"
#include "platform/runtime/connect_bound.h"
#include "platform/runtime/error.h"
#include "platform/runtime/interruption.h"
#include "platform/text/translation.h"
#include "varnel/session.h"
#include "varnel/suggestions.h"
#include "varnel/terminal.h"
#include "varnel/usage_error.h"
#include "varnel/verb.h"
#include "varnel/verb_table.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;

const char* DescriptionText() {
  return Tr(
      "Operator command of the Varnel store tools: runs one operation of the common module\n"
      "(float release, central login, uploads, log shipping, version update, customer\n"
      "masking, store lookups) the way the family's programs run it, in the program folder\n"
      "with its settings, credentials and err.log: VARNEL_PROGRAM_FOLDER when set, else\n"
      "/var/lib/varnel/drives/c/front/Brontal for the installed command, else the folder\n"
      "of this executable.");
}

const char* ExitStatusText() {
  return Tr(
      "Exit status: 0 success; 1 failure (a line of varnel's own says what failed, where\n"
      "and what to do, then the err.log lines of the run); 2 a wrong verb, option or\n"
      "argument; 3 refused: the verb would not run (no terminal to confirm on without\n"
      "--yes, the answer was not yes, or the undo refused); 130 and 143 stopped by Ctrl-C\n"
      "or SIGTERM.");
}

const char* JsonHelp() { return Tr("Print one JSON object (see varnel(1)); anywhere on the line"); }

// Help as help2man reads it: the usage line first, then the description,
// the arguments, the options, the verbs (by their one-line summary) and the
// footer. A verb's own help shows its longer description.
class HelpFormatter : public CLI::Formatter {
 public:
  std::map<const CLI::App*, std::string> descriptions;

  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override {
    if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
    std::stringstream out;
    out << make_usage(app, name) << "\n";
    auto own = descriptions.find(app);
    out << (own != descriptions.end() ? own->second : app->get_description()) << "\n";
    out << make_positionals(app) << make_groups(app, mode) << make_subcommands(app, mode);
    out << "\n" << make_footer(app);
    return out.str();
  }
};

// "varnel 1.0.1 (version record 1.0.0.1)": the version the log lines stamp
// (ExeVerGet), with the record of this executable it is read from.
std::string VersionText() {
  const std::string exe = platform::ExecutablePath();
  const auto v = platform::GetFileVersion(exe);
  if (!v) return Tr("varnel (no version record)");
  return Format(Tr("varnel %s (version record %u.%u.%u.%u)"), ExeVerGet(exe).ToText().c_str(),
                unsigned{v->major}, unsigned{v->minor}, unsigned{v->build}, unsigned{v->revision});
}

// The verb the command line names, or the command itself.
const CLI::App* Selected(const CLI::App* app) {
  for (const CLI::App* sub : app->get_subcommands()) return sub;
  return app;
}

// Takes every --json off the line (up to a "--"): it may stand anywhere,
// before the verb or after it.
bool TakeJson(std::vector<std::string>& args) {
  bool json = false;
  for (auto it = args.begin(); it != args.end() && *it != "--";) {
    if (*it == "--json") {
      json = true;
      it = args.erase(it);
    } else {
      ++it;
    }
  }
  return json;
}

const char* ConnectTimeoutHelp() {
  return Tr(
      "Bound each connection (central login, in-store server,\n"
      "FTP) to SECONDS, 1 to 3600; anywhere on the line");
}
constexpr long kMostConnectSeconds = 3600;

// Takes --connect-timeout SECONDS (or =SECONDS) off the line, like --json.
// A value that is no whole number of seconds in range is a usage problem.
std::optional<UsageProblem> TakeConnectTimeout(std::vector<std::string>& args,
                                               std::optional<long>& seconds) {
  constexpr std::string_view kOption = "--connect-timeout";
  for (auto it = args.begin(); it != args.end() && *it != "--";) {
    std::string value;
    if (*it == kOption) {
      if (it + 1 == args.end()) {
        return UsageProblem{
            Tr("--connect-timeout: missing SECONDS (a whole number from 1 to 3600)"), {}};
      }
      value = *(it + 1);
      it = args.erase(it, it + 2);
    } else if (it->rfind(std::string(kOption) + "=", 0) == 0) {
      value = it->substr(kOption.size() + 1);
      it = args.erase(it);
    } else {
      ++it;
      continue;
    }
    long number = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (ec != std::errc() || end != value.data() + value.size() || number < 1 ||
        number > kMostConnectSeconds) {
      return UsageProblem{
          Format(
              Tr("--connect-timeout: must be a whole number of seconds from 1 to 3600, not '%s'"),
              value.c_str()),
          {}};
    }
    seconds = number;
  }
  return std::nullopt;
}

std::vector<std::string> VerbNames() {
  std::vector<std::string> names;
  for (const VerbEntry& entry : VerbTable()) names.emplace_back(entry.name);
  return names;
}

// A usage error found before the parser runs: an option of the command
// itself that does not exist, no verb, or a verb that does not exist.
// Empty when the words before the verb and the verb are right.
std::optional<UsageProblem> CheckVerb(const std::vector<std::string>& args) {
  const std::vector<std::string> own = {"-h", "--help", "--version", "--json", "--connect-timeout"};
  bool asks = false;  // for help or the version, which need no verb
  for (const std::string& arg : args) {
    if (arg.empty() || arg[0] != '-') {
      if (FindVerb(arg.c_str()) != nullptr) return std::nullopt;
      return UsageProblem{Format(Tr("unknown verb '%s'"), arg.c_str()),
                          Suggestions(arg, VerbNames())};
    }
    if (std::find(own.begin(), own.end(), arg) == own.end()) {
      return UsageProblem{Format(Tr("unknown option '%s'"), arg.c_str()), Suggestions(arg, own)};
    }
    asks = true;
  }
  if (asks) return std::nullopt;
  return UsageProblem{Tr("no verb given"), {}};
}

int Usage(const std::string& verb, bool json, const UsageProblem& problem) {
  Session session(verb, json, false);
  return session.Finish(session.UsageError(problem.cause, problem.suggestions));
}

}  // namespace

int Main(int argc, char** argv) {
  platform::StartTranslation("varnel", platform::LocaleFolder());
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool json = TakeJson(args);
  std::optional<long> connect_timeout;
  if (const auto problem = TakeConnectTimeout(args, connect_timeout)) {
    return Usage("", json, *problem);
  }
  platform::SetConnectBound(connect_timeout);

  CLI::App app(DescriptionText(), "varnel");
  auto formatter = std::make_shared<HelpFormatter>();
  formatter->label("SUBCOMMAND", "VERB");
  formatter->column_width(24);
  formatter->label("Positionals", Tr("Arguments"));
  formatter->label("Usage", Tr("Usage"));
  formatter->label("REQUIRED", Tr("REQUIRED"));
  formatter->label("Excludes", Tr("Excludes"));
  formatter->label("Needs", Tr("Needs"));
  app.formatter(formatter);
  app.require_subcommand(1);
  app.option_defaults()->group(Tr("Options"));
  app.set_version_flag("--version", VersionText(), Tr("Print the version and exit"));
  app.set_help_flag("-h,--help", Tr("Print this help and exit"));
  bool json_flag = false;  // taken off the line already: here for the help
  app.add_flag("--json", json_flag, JsonHelp());
  long connect_seconds = 0;  // taken off the line already: here for the help
  app.add_option("--connect-timeout", connect_seconds, ConnectTimeoutHelp())
      ->option_text("SECONDS");

  // Each verb of the table with the flags the command line gives it.
  struct Command {
    const VerbEntry* entry = nullptr;
    std::unique_ptr<Verb> verb;
    bool json = false;
    bool yes = false;
  };
  std::map<const CLI::App*, Command> commands;
  for (const VerbEntry& entry : VerbTable()) {
    std::unique_ptr<Verb> verb = entry.make();
    CLI::App* sub = app.add_subcommand(entry.name, verb->Summary());
    // The group of the verb's options, by the name the language gives it.
    sub->option_defaults()->group(Tr("Options"));
    formatter->descriptions[sub] = verb->Description();
    sub->group(Tr("Verbs"));
    sub->footer(ExitStatusText());
    sub->set_help_flag("-h,--help", Tr("Print this help and exit"));
    Command& command = commands[sub];  // map nodes stay where they are
    sub->add_flag("--json", command.json, JsonHelp());
    sub->add_option("--connect-timeout", connect_seconds, ConnectTimeoutHelp())
        ->option_text("SECONDS");
    if (entry.flags & kConfirms) {
      sub->add_flag("-y,--yes", command.yes, Tr("Do not ask (needed without a terminal)"));
    }
    verb->AddArguments(*sub);
    command.entry = &entry;
    command.verb = std::move(verb);
  }

  app.footer(std::string(ExitStatusText()) + "\n\n" +
             Tr("Run 'varnel VERB --help' for the arguments of a verb."));

  if (const auto problem = CheckVerb(args)) return Usage("", json, *problem);
  try {
    app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e) == 0 ? 0 : 2;
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e) == 0 ? 0 : 2;
  } catch (const CLI::ParseError& e) {
    const CLI::App* asked = Selected(&app);
    return Usage(asked == &app ? "" : asked->get_name(), json, DescribeParseError(e, *asked));
  }

  Command& command = commands.at(Selected(&app));
  const VerbEntry& entry = *command.entry;
  Session session(entry.name, json, command.yes);
  if ((entry.flags & kConfirms) && !command.yes && !StdinIsTerminal()) {
    return session.Finish(session.Refuse({Format(Tr("refused to run %s"), entry.name), "",
                                          Tr("no terminal to confirm on"),
                                          Tr("give --yes to run it without asking")}));
  }
  // From here Ctrl-C and SIGTERM ask the operation to stop at a safe point.
  platform::CatchInterruptions();
  Exit exit = Exit::kFailure;
  bool prepared = false;
  try {
    prepared = (std::string_view(entry.name) == "status" || session.RequireProgramFolder()) &&
               session.Prepare(entry.needs);
    if (prepared) exit = command.verb->Run(session);
  } catch (...) {
    // Whatever the file system or a library says, the run ends with its
    // reason and status 1, never an abort.
    const platform::Error e = platform::CaughtError();
    if (e.Number() != platform::kErrUserInterrupt) {
      exit = session.Fail({Tr("stopped"), "", e.Description(), ""});
    }
  }
  return session.Finish(session.AfterStop(exit, prepared));
}

}  // namespace varnel::cli
