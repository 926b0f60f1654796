#include "varnel/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "platform/files/paths.h"
#include "platform/files/version_info.h"
#include "platform/runtime/error.h"
#include "varnel/session.h"
#include "varnel/terminal.h"
#include "varnel/verb.h"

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

// "varnel 1.0.0.1": the version record stamped into this executable.
std::string VersionText() {
  const auto v = platform::GetFileVersion(platform::ExecutablePath());
  if (!v) return "varnel (no version record)";
  return "varnel " + std::to_string(v->major) + "." + std::to_string(v->minor) + "." +
         std::to_string(v->build) + "." + std::to_string(v->revision);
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

  struct Flags {
    bool json = false;
    bool yes = false;
  };
  std::map<const CLI::App*, std::pair<Verb*, Flags>> verbs;
  for (const auto& verb : Verbs()) {
    CLI::App* command = app.add_subcommand(verb->Name(), verb->Summary());
    formatter->descriptions[command] = verb->Description();
    command->group("Verbs");
    command->footer(kExitStatus);
    command->set_help_flag("-h,--help", "Print this help and exit");
    auto& entry = verbs[command];  // map nodes stay where they are
    entry.first = verb.get();
    Flags& flags = entry.second;
    command->add_flag("--json", flags.json, "Print one JSON object: result, values, log lines");
    if (verb->Confirms()) {
      command->add_flag("-y,--yes", flags.yes, "Do not ask (needed without a terminal)");
    }
    verb->AddArguments(*command);
  }

  app.footer(std::string(kExitStatus) +
             "\n\nRun 'varnel VERB --help' for the arguments of a verb.");

  // A first word that is no option and no verb: say so, rather than that a
  // verb is missing.
  const auto is_verb = [](const char* word) {
    for (const auto& verb : Verbs()) {
      if (std::strcmp(verb->Name(), word) == 0) return true;
    }
    return false;
  };
  if (argc > 1 && argv[1][0] != '-' && !is_verb(argv[1])) {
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

  const CLI::App* command = Selected(&app);
  auto& [verb, flags] = verbs.at(command);
  Session session(verb->Name(), flags.json, flags.yes);
  if (verb->Confirms() && !flags.yes && !StdinIsTerminal()) {
    return session.Refuse(std::string("refusing to ") + verb->Name() +
                          " without a terminal to confirm on: give --yes");
  }
  Exit exit = Exit::kFailure;
  try {
    exit = verb->Run(session);
  } catch (...) {
    // Whatever the file system or a library says, the run ends with its
    // reason and status 1, never an abort.
    session.Note("stopped: " + platform::CaughtError().Description());
  }
  return session.Finish(exit);
}

}  // namespace varnel::cli
