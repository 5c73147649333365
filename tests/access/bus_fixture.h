// A private accessibility bus for the AT-SPI tests: a session bus
// (dbus-daemon) and at-spi2's bus launcher on it, each started and stopped by
// its process id, with a folder of their own for sockets and caches; and
// the screen reader's side, the pyatspi script atspi_reader.py, run as a
// child whose lines are collected while the test serves its message loop.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace svx::testing {

class AccessibilityBus {
 public:
  // Starts both and sets DBUS_SESSION_BUS_ADDRESS for this process;
  // running() is false when a program is missing or did not come up.
  AccessibilityBus();
  ~AccessibilityBus();
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;
  bool running() const { return running_; }
  // Whether pyatspi is there to read the tree with.
  static bool readerInstalled();

 private:
  int daemon_ = -1;
  int launcher_ = -1;
  bool running_ = false;
  std::string folder_;
  std::string savedAddress_;
  bool hadAddress_ = false;
};

// Runs the reader on the process `pid` (0: this one) with `args` and calls
// `serve` until it has ended; its output lines. The reader stops itself
// when a state it waits for does not come.
std::vector<std::string> runReader(const std::vector<std::string>& args, const std::function<void()>& serve,
                                   int pid = 0);

}  // namespace svx::testing
