// AppWindowCheck against itself with fewer windows: one walk over a level of
// 26 top-level windows and one over 101, each on a virtual display of its
// own, in alternating rounds (medians). A walk that lists the level once costs
// in proportion to the windows; one that lists it again at every step costs in
// proportion to their square. The program runs itself, and so the X servers
// it starts, under `taskset` on one processor, so both sides meet the same one.
// Usage: bench_app_window_check [rounds] [walks per round] [processor]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/store/app_window_check.h"
#include "side_by_side.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFewWindows = 26;
constexpr int kManyWindows = 101;
constexpr double kTargetRatio = 4.0;
constexpr const char* kPinnedMarker = "VARNEL_BENCH_PINNED";

pid_t Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// A virtual display holding `count` top-level windows with titles that hold
// none of the words looked for; the first one made is the bottom one, the
// window the walk is given.
struct Desk {
  pid_t server = -1;
  std::string name;
  xcb_connection_t* owner = nullptr;  // keeps the windows alive
  xcb_window_t bottom = XCB_WINDOW_NONE;

  bool Start(int count) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    server = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                    "-nolisten", "tcp", "-noreset"});
    close(fds[1]);
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') name.push_back(c);
    close(fds[0]);
    if (server < 0 || name.empty()) return false;
    name = ":" + name;
    owner = xcb_connect(name.c_str(), nullptr);
    if (xcb_connection_has_error(owner)) return false;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(owner)).data;
    const xcb_atom_t net_wm_name = Atom("_NET_WM_NAME"), utf8 = Atom("UTF8_STRING");
    for (int i = 0; i < count; ++i) {
      xcb_window_t w = xcb_generate_id(owner);
      xcb_create_window(owner, XCB_COPY_FROM_PARENT, w, screen->root, 10 + i, 10 + i, 200, 100, 0,
                        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
      const std::string title = "受付端末 " + std::to_string(i + 1) + " - 売上集計";
      for (xcb_atom_t property : {net_wm_name, static_cast<xcb_atom_t>(XCB_ATOM_WM_NAME)}) {
        xcb_change_property(owner, XCB_PROP_MODE_REPLACE, w, property, utf8, 8,
                            static_cast<uint32_t>(title.size()), title.data());
      }
      xcb_map_window(owner, w);
      if (i == 0) bottom = w;
    }
    // A round trip: every window is up before the first walk.
    std::free(xcb_get_input_focus_reply(owner, xcb_get_input_focus(owner), nullptr));
    return true;
  }

  xcb_atom_t Atom(const char* atom_name) {
    auto* reply = xcb_intern_atom_reply(
        owner, xcb_intern_atom(owner, 0, static_cast<uint16_t>(std::strlen(atom_name)), atom_name),
        nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply) atom = reply->atom;
    std::free(reply);
    return atom;
  }

  void Stop() {
    if (owner) xcb_disconnect(owner);
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
  }
};

// Milliseconds per walk, the mean of `walks` walks; -1 when one found a word.
double Walks(const Desk& desk, int walks) {
  setenv("DISPLAY", desk.name.c_str(), 1);
  // The connection to this display is made and the code warm before timing.
  if (varnel::AppWindowCheck(desk.bottom) != 0) return -1;
  auto start = Clock::now();
  for (int i = 0; i < walks; ++i) {
    if (varnel::AppWindowCheck(desk.bottom) != 0) return -1;
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / walks;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  const int walks = argc > 2 ? std::atoi(argv[2]) : 20;
  const std::string processor = argc > 3 ? argv[3] : "0";
  if (!std::getenv(kPinnedMarker)) {
    // Once more under taskset: this process and the X servers it starts run
    // on the one processor.
    setenv(kPinnedMarker, processor.c_str(), 1);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<char*> args = {const_cast<char*>("taskset"), const_cast<char*>("-c"),
                               const_cast<char*>(processor.c_str()), self.data()};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("taskset", args.data());
    std::fprintf(stderr, "cannot run taskset: %s\n", std::strerror(errno));
    return 1;
  }

  Desk few, many;
  if (!few.Start(kFewWindows) || !many.Start(kManyWindows)) {
    std::fprintf(stderr, "cannot start Xvfb\n");
    return 1;
  }
  std::vector<double> few_ms, many_ms;
  for (int round = 0; round < rounds; ++round) {
    // Alternate which goes first, so that neither always meets the same state.
    for (int turn = 0; turn < 2; ++turn) {
      const bool few_turn = (turn == 0) == (round % 2 == 0);
      const double ms = Walks(few_turn ? few : many, walks);
      if (ms < 0) {
        std::fprintf(stderr, "a walk found a word that no title holds\n");
        return 1;
      }
      (few_turn ? few_ms : many_ms).push_back(ms);
    }
  }
  few.Stop();
  many.Stop();

  const double f = varnel::bench::Median(few_ms), m = varnel::bench::Median(many_ms);
  std::printf(
      "AppWindowCheck, one walk over the top level, on processor %s, %d rounds in turn of "
      "%d walks (median)\n",
      std::getenv(kPinnedMarker), rounds, walks);
  std::printf("  %3d windows: %8.2f ms\n", kFewWindows, f);
  std::printf("  %3d windows: %8.2f ms  ratio %5.2fx  (target: at most %.2fx, linear %.2fx)\n",
              kManyWindows, m, f > 0 ? m / f : 0.0, kTargetRatio,
              static_cast<double>(kManyWindows) / kFewWindows);
  return 0;
}
