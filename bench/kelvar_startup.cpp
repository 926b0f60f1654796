// Kelvar on the demo store, on a virtual display, against the toolkit's floor
// (bench_floor_dialog: a bare dialog of the same toolkit with the same
// controls), the two started in turn within each round so that both see the
// same load: the time from process start to the window shown, from the click
// on the first button to the process end, and the peak resident memory.
// Medians of several rounds; the store is seeded afresh for each round.
// Usage: bench_kelvar_startup [rounds] [path of scripts/demo-store]
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Xlib and its test extension, loaded at run time so that the benchmark
// needs nothing linked beyond the other benchmarks.
struct X {
  Display* (*OpenDisplay)(const char*);
  int (*SelectInput)(Display*, Window, long);
  int (*NextEvent)(Display*, XEvent*);
  int (*Flush)(Display*);
  Bool (*TranslateCoordinates)(Display*, Window, Window, int, int, int*, int*, Window*);
  int (*FakeMotion)(Display*, int, int, int, unsigned long);
  int (*FakeButton)(Display*, unsigned, Bool, unsigned long);

  bool Load() {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11 || !xtst) return false;
    auto get = [](void* lib, const char* name, auto& fn) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      return fn != nullptr;
    };
    return get(x11, "XOpenDisplay", OpenDisplay) && get(x11, "XSelectInput", SelectInput) &&
           get(x11, "XNextEvent", NextEvent) && get(x11, "XFlush", Flush) &&
           get(x11, "XTranslateCoordinates", TranslateCoordinates) &&
           get(xtst, "XTestFakeMotionEvent", FakeMotion) &&
           get(xtst, "XTestFakeButtonEvent", FakeButton);
  }
};

pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& extra_env) {
  std::vector<std::string> env = extra_env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
  std::vector<double> shown_ms, exit_ms, rss_mb;
};

// Starts a program, waits for its window, clicks its first button and waits
// for its end. False when it did not end well.
bool Measure(X& x, Display* dpy, Window root, const std::string& program,
             const std::vector<std::string>& env, Figures& figures) {
  alarm(120);  // a window that never comes ends the benchmark
  auto start = Clock::now();
  pid_t pid = Spawn({program}, env);
  if (pid < 0) return false;
  Window window = 0;
  // The window is the first top-level one mapped (Qt's own helper windows
  // are never mapped).
  while (!window) {
    XEvent event;
    x.NextEvent(dpy, &event);
    if (event.type == MapNotify && !event.xmap.override_redirect) window = event.xmap.window;
  }
  auto shown = Clock::now();
  usleep(200 * 1000);  // the event loop is idle again before the click

  int px = 0, py = 0;
  Window child;
  x.TranslateCoordinates(dpy, window, root, 56, 27, &px, &py, &child);
  x.FakeMotion(dpy, -1, px, py, 0);
  auto click = Clock::now();
  x.FakeButton(dpy, 1, True, 0);
  x.FakeButton(dpy, 1, False, 0);
  x.Flush(dpy);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  auto ended = Clock::now();
  alarm(0);
  figures.shown_ms.push_back(Ms(shown - start));
  figures.exit_ms.push_back(Ms(ended - click));
  figures.rss_mb.push_back(usage.ru_maxrss / 1024.0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PrintLine(const char* what, const char* unit, const std::vector<double>& kelvar,
               const std::vector<double>& floor, const char* target) {
  double k = Median(kelvar), f = Median(floor);
  std::printf("  %-22s Kelvar %7.1f %s  floor %7.1f %s  ratio %5.2fx  (%s)\n", what, k, unit, f,
              unit, f > 0 ? k / f : 0.0, target);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  fs::path script = argc > 2 ? fs::path(argv[2]) : bin / "../../scripts/demo-store";
  fs::path kelvar = bin / "Kelvar";
  fs::path floor = bin / "bench_floor_dialog";
  fs::path demo = bin / "../bench-demo";
  fs::create_directories(demo / "runtime");
  fs::permissions(demo / "runtime", fs::perms::owner_all);

  X x;
  if (!x.Load()) {
    std::fprintf(stderr, "libX11 / libXtst not found\n");
    return 1;
  }
  int fds[2];
  if (pipe(fds) != 0) return 1;
  pid_t xvfb = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                      "-nolisten", "tcp", "-dpi", "96", "-noreset"},
                     {});
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  if (xvfb < 0 || number.empty()) {
    std::fprintf(stderr, "cannot start Xvfb\n");
    return 1;
  }
  std::string display = ":" + number;
  Display* dpy = x.OpenDisplay(display.c_str());
  if (!dpy) return 1;
  Window root = DefaultRootWindow(dpy);
  x.SelectInput(dpy, root, SubstructureNotifyMask);

  const std::vector<std::string> env = {
      "DISPLAY=" + display, "VARNEL_DRIVE_ROOT=" + (demo / "drives").string(),
      "ODBCINI=" + (demo / "odbc.ini").string(), "XDG_RUNTIME_DIR=" + (demo / "runtime").string()};
  Figures kelvar_figures, floor_figures;
  for (int round = 0; round < rounds; ++round) {
    pid_t prep = Spawn({script.string(), demo.string()}, {});
    int status = 0;
    waitpid(prep, &status, 0);
    if (prep < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "demo-store failed\n");
      return 1;
    }
    const fs::path log = bin / "err.log";
    std::error_code ec;
    const auto log_size = fs::file_size(log, ec);
    // Alternate which goes first, so that neither always meets a warm cache.
    for (int turn = 0; turn < 2; ++turn) {
      bool kelvar_turn = (turn == 0) == (round % 2 == 0);
      if (!Measure(x, dpy, root, (kelvar_turn ? kelvar : floor).string(), env,
                   kelvar_turn ? kelvar_figures : floor_figures)) {
        std::fprintf(stderr, "%s did not end well\n", kelvar_turn ? "Kelvar" : "the floor dialog");
        return 1;
      }
    }
    if (fs::file_size(log, ec) != log_size) {
      std::fprintf(stderr, "the release logged a failure: see %s\n", log.c_str());
      return 1;
    }
  }
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);

  std::printf("Kelvar on the demo store against a bare dialog, %d rounds in turn (median)\n",
              rounds);
  PrintLine("start to window shown:", "ms", kelvar_figures.shown_ms, floor_figures.shown_ms,
            "target: ratio at most 1.25x; Kelvar < 300 ms");
  PrintLine("peak resident memory:", "MB", kelvar_figures.rss_mb, floor_figures.rss_mb,
            "target: ratio at most 1.25x; Kelvar < 80 MB");
  PrintLine("click to process end:", "ms", kelvar_figures.exit_ms, floor_figures.exit_ms,
            "Kelvar releases first; target < 50 ms");
  return 0;
}
