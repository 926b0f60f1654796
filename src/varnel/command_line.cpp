#include "varnel/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "common/log/log.h"
#include "platform/files/paths.h"
#include "platform/files/version_info.h"
#include "platform/runtime/error.h"
#include "varnel/session.h"
#include "varnel/terminal.h"
#include "varnel/verb.h"
#include "varnel/verb_table.h"

namespace varnel::cli {
namespace {

constexpr char kDescription[] =
    "Operator command of the Varnel store tools: runs one operation of the common module\n"
    "(float release, central login, uploads, log shipping, version update, customer\n"
    "masking, store lookups) the way the family's programs run it, in the program folder\n"
    "with its settings, credentials and err.log: VARNEL_PROGRAM_FOLDER when set, else\n"
    "/var/lib/varnel/drives/c/front/Brontal for the installed command, else the folder\n"
    "of this executable.";

constexpr char kExitStatus[] =
    "Exit status: 0 when the operation reports success, 1 when it reports failure (the\n"
    "err.log lines of the run are shown on standard error), 2 for a wrong verb or\n"
    "argument.";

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
  if (!v) return "varnel (no version record)";
  return "varnel " + ExeVerGet(exe).ToText() + " (version record " + std::to_string(v->major) +
         "." + std::to_string(v->minor) + "." + std::to_string(v->build) + "." +
         std::to_string(v->revision) + ")";
}

// The verb the command line names, or the command itself.
const CLI::App* Selected(const CLI::App* app) {
  for (const CLI::App* sub : app->get_subcommands()) return sub;
  return app;
}

}  // namespace

int Main(int argc, char** argv) {
  CLI::App app(kDescription, "varnel");
  auto formatter = std::make_shared<HelpFormatter>();
  formatter->label("SUBCOMMAND", "VERB");
  formatter->column_width(24);
  formatter->label("Positionals", "Arguments");
  app.formatter(formatter);
  app.require_subcommand(1);
  app.set_version_flag("--version", VersionText(), "Print the version and exit");
  app.set_help_flag("-h,--help", "Print this help and exit");
  // A wrong verb or argument: the reason and the usage of what was asked.
  app.failure_message([](const CLI::App* top, const CLI::Error& e) {
    const CLI::App* asked = Selected(top);
    std::string name = asked == top ? "varnel" : "varnel " + asked->get_name();
    return name + ": " + e.what() + "\n\n" + asked->help(asked == top ? "" : "varnel") + "\n";
  });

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
    formatter->descriptions[sub] = verb->Description();
    sub->group("Verbs");
    sub->footer(kExitStatus);
    sub->set_help_flag("-h,--help", "Print this help and exit");
    Command& command = commands[sub];  // map nodes stay where they are
    sub->add_flag("--json", command.json, "Print one JSON object: result, values, log lines");
    if (entry.flags & kConfirms) {
      sub->add_flag("-y,--yes", command.yes, "Do not ask (needed without a terminal)");
    }
    verb->AddArguments(*sub);
    command.entry = &entry;
    command.verb = std::move(verb);
  }

  app.footer(std::string(kExitStatus) +
             "\n\nRun 'varnel VERB --help' for the arguments of a verb.");

  // A first word that is no option and no verb: say so, rather than that a
  // verb is missing.
  if (argc > 1 && argv[1][0] != '-' && FindVerb(argv[1]) == nullptr) {
    std::cerr << "varnel: unknown verb '" << argv[1] << "'\n\n" << app.help() << "\n";
    return static_cast<int>(Exit::kUsage);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e) == 0 ? 0 : 2;
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e) == 0 ? 0 : 2;
  } catch (const CLI::ParseError& e) {
    app.exit(e, std::cout, std::cerr);
    return static_cast<int>(Exit::kUsage);
  }

  Command& command = commands.at(Selected(&app));
  const VerbEntry& entry = *command.entry;
  Session session(entry.name, command.json, command.yes);
  if ((entry.flags & kConfirms) && !command.yes && !StdinIsTerminal()) {
    return session.Refuse(std::string("refusing to ") + entry.name +
                          " without a terminal to confirm on: give --yes");
  }
  Exit exit = Exit::kFailure;
  try {
    if (session.Prepare(entry.needs)) exit = command.verb->Run(session);
  } catch (...) {
    // Whatever the file system or a library says, the run ends with its
    // reason and status 1, never an abort.
    session.Note("stopped: " + platform::CaughtError().Description());
  }
  return session.Finish(exit);
}

}  // namespace varnel::cli
