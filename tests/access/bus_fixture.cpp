/*
 * Starts a private D-Bus session daemon and the AT-SPI bus launcher as child processes, reads the
 * daemon's address from a pipe, points DBUS_SESSION_BUS_ADDRESS at it, and polls NameHasOwner
 * until the launcher's name appears. Before spawning anything the process makes itself a child
 * subreaper, so processes the launcher leaves behind are reparented to it. The destructor finds
 * those through the /proc children lists, leaving out the pids recorded in g_before, and stops
 * them along with the two it started. runReader spawns the reader script with its output on a pipe
 * and calls serve while draining that pipe until the child exits, then splits the output into
 * lines.
 */
#include "tests/access/bus_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace svx::testing {

namespace {

namespace fs = std::filesystem;

// `err`: where its standard error goes (-1: nowhere).
pid_t spawn(const std::vector<std::string>& argv, int out, const std::string& folder, int err = -1) {
  // In the parent, fork's result (the child's pid, or -1 on failure) is returned at once;
  // everything below runs only in the child.
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child is sent SIGTERM if its parent dies, so a crashed test does not leave a daemon
  // running.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // An empty folder keeps the inherited environment; otherwise home, runtime, config, cache and
  // data all point at the one private folder.
  if (!folder.empty())
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
      setenv(name, folder.c_str(), 1);
  // Standard input always reads /dev/null; standard output and error go to the given descriptors,
  // or to /dev/null when those are negative.
  const int devnull = open("/dev/null", O_RDWR);
  dup2(devnull, 0);
  dup2(out >= 0 ? out : devnull, 1);
  dup2(err >= 0 ? err : devnull, 2);
  std::vector<char*> args;
  // execv wants non-const char*; the strings stay alive because exec either replaces the image or
  // is followed by _exit.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  // Reached only when execv fails; _exit skips the parent's atexit handlers and static destructors
  // in the forked copy.
  _exit(127);
}

void stop(pid_t pid) {
  // A pid of -1 from a spawn that never happened is skipped; otherwise the child is terminated and
  // reaped, blocking until it exits.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// The processes this one adopted (it is their subreaper): the launcher's
// bus and the registry, left behind when the launcher ended.
std::vector<pid_t> adopted(const std::vector<pid_t>& known) {
  // Each thread's children file lists the pids it forked or adopted; pids found in known are left
  // out, so with an empty known list every current child is returned.
  std::vector<pid_t> out;
  std::error_code ec;
  // With the error_code overload a missing /proc gives an empty loop instead of an exception.
  for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
    std::ifstream children(task.path() / "children");
    for (pid_t p; children >> p;)
      if (std::find(known.begin(), known.end(), p) == known.end()) out.push_back(p);
  }
  return out;
}

std::vector<pid_t> ownChildren() { return adopted({}); }

bool nameOwned(const char* address, const char* name) {
  // A fresh client connection is opened on each call; any failure on the way, such as a bus not
  // yet accepting connections, reads as not owned.
  sd_bus* bus = nullptr;
  bool owned = false;
  if (sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, address) >= 0 && sd_bus_set_bus_client(bus, 1) >= 0 &&
      sd_bus_start(bus) >= 0) {
    sd_bus_message* reply = nullptr;
    int has = 0;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", nullptr, &reply, "s", name) >= 0 &&
        sd_bus_message_read(reply, "b", &has) >= 0)
      owned = has != 0;
    // reply stays null when the call failed; sd-bus's unref functions accept null.
    sd_bus_message_unref(reply);
  }
  sd_bus_flush_close_unref(bus);
  return owned;
}

// File-scope, so shared by every AccessibilityBus; the constructor fills it and the destructor
// reads it.
std::vector<pid_t> g_before;  // the children this process had before the bus

}  // namespace

bool AccessibilityBus::readerInstalled() {
  // Only checks fixed paths; nothing is imported to see whether the module loads.
  return fs::exists("/usr/bin/python3") && fs::exists("/usr/lib/python3/dist-packages/pyatspi");
}

AccessibilityBus::AccessibilityBus() {
  if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/libexec/at-spi-bus-launcher")) return;
  // mkdtemp replaces the trailing XXXXXX in place, writing into the string's own buffer.
  std::string folder = (fs::temp_directory_path() / "svx-a11y-XXXXXX").string();
  if (!mkdtemp(folder.data())) return;
  folder_ = folder;
  // Set before any spawn, so descendants orphaned by the launcher come back to this process and
  // can be found by the destructor.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  g_before = ownChildren();
  int fds[2];
  if (pipe(fds) != 0) return;
  // --print-address=1 writes the address to descriptor 1, which spawn wires to the pipe's write
  // end.
  daemon_ = spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"}, fds[1],
                  folder_);
  // The parent's copy of the write end must be closed, or read would never see end-of-file if the
  // daemon died.
  close(fds[1]);
  std::string address;
  pollfd p{fds[0], POLLIN, 0};
  // Stops at the first newline, at end-of-file or error, or after 10 seconds with nothing to read.
  while (poll(&p, 1, 10000) > 0) {
    char buf[256];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    address.append(buf, static_cast<size_t>(n));
    if (address.find('\n') != std::string::npos) break;
  }
  close(fds[0]);
  while (!address.empty() && (address.back() == '\n' || address.back() == ' ')) address.pop_back();
  // Without an address the launcher is never started and running_ stays false.
  if (address.empty()) return;
  if (const char* was = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    hadAddress_ = true;
    savedAddress_ = was;
  }
  // Set before the launcher is spawned, so it inherits the private bus; later clients in this
  // process use it too.
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  launcher_ = spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, -1, folder_);
  // Up when it owns its name on the session bus.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every 10 ms for at most 10 seconds.
  while (std::chrono::steady_clock::now() < until && !running_) {
    running_ = nameOwned(address.c_str(), "org.a11y.Bus");
    if (!running_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

AccessibilityBus::~AccessibilityBus() {
  // The launcher and the daemon go first; whatever they started is collected afterwards.
  stop(launcher_);
  stop(daemon_);
  // What the launcher started (its bus, the registry the bus started), by
  // their ids, now that they are this process's own.
  for (pid_t p : adopted(g_before)) stop(p);
  // Subreaping is switched off only once the adopted processes are stopped.
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  if (hadAddress_)
    setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress_.c_str(), 1);
  else
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  std::error_code ec;
  // Errors while removing the folder are ignored.
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

std::vector<std::string> runReader(const std::vector<std::string>& args, const std::function<void()>& serve,
                                   int pid) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  // pid 0 means this process; the script receives the target pid first, then args.
  std::vector<std::string> argv{"/usr/bin/python3", SVX_ACCESS_READER, std::to_string(pid ? pid : getpid())};
  argv.insert(argv.end(), args.begin(), args.end());
  // Standard output and standard error share the one pipe.
  const pid_t reader = spawn(argv, fds[1], {}, fds[1]);  // a traceback shows in the test's report
  close(fds[1]);
  // Non-blocking, so collect returns as soon as the pipe is empty instead of stalling between
  // serve calls.
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  std::string output;
  int status = 0;
  bool ended = false;
  auto collect = [&] {
    char buf[4096];
    // Reads until read returns 0 (end-of-file) or -1 (EAGAIN once the pipe is drained).
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) output.append(buf, static_cast<size_t>(n));
  };
  // Draining on every pass keeps the pipe from filling up and blocking the reader while serve
  // keeps the test's side answering.
  while (!ended) {
    serve();
    collect();
    // With WNOHANG, waitpid returns 0 while the reader still runs.
    ended = waitpid(reader, &status, WNOHANG) == reader;
  }
  // Picks up anything written between the last drain and the exit.
  collect();
  close(fds[0]);
  std::vector<std::string> lines;
  // Splits on '\n' without keeping a trailing empty line: "x\ny\n" gives at 0→end 1 "x", at 2→end
  // 3 "y", then at 4 equals the size; "x\ny" gives the same, since npos is clamped to the size.
  for (size_t at = 0; at < output.size();) {
    const size_t end = std::min(output.find('\n', at), output.size());
    lines.push_back(output.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

}  // namespace svx::testing
