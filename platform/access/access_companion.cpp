/*
 * Runs an accessibility bridge beside the display, started lazily by serve() once the display
 * awaits a person, from a start function looked up in a separately loaded module. After a failed
 * start or a stopped bridge, off_ stays set and serve() returns false. fd, events and dueMs pass
 * through to the bridge, or report -1, 0 and nothing while there is none.
 */
#include "platform/access/access_companion.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "platform/access/form_tree.h"
#include "platform/files/program_module.h"

namespace svx::access {

namespace {

constexpr const char* kAccessModule = "sorvanelix-atspi.so";

class AccessCompanion final : public DisplayCompanion {
 public:
  explicit AccessCompanion(double scale) : scale_(scale) {}
  // Resets the bridge before the tree it was started with, and both before dlclose unmaps the
  // module that built the bridge.
  ~AccessCompanion() override {
    bridge_.reset();
    tree_.reset();
    if (module_) dlclose(module_);
  }

  bool serve() override {
    if (off_) return false;
    if (!bridge_) {
      if (!display().awaitsPerson()) return false;
      start();
      if (!bridge_) return false;
    }
    if (bridge_->stopped()) {
      off_ = true;
      bridge_.reset();
      return false;
    }
    return bridge_->serve();
  }
  int fd() const override { return bridge_ ? bridge_->fd() : -1; }
  short events() const override { return bridge_ ? bridge_->events() : 0; }
  std::optional<int64_t> dueMs() const override { return bridge_ ? bridge_->dueMs() : std::nullopt; }

 private:
  // Once, when the first window is on the screen: a bus to speak on, the
  // module, the bridge. Any of them missing: the companion stays off.
  void start() {
    // Set first, so every early return leaves the companion off for good; only a non-null bridge
    // clears it.
    off_ = true;
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* direct = std::getenv("AT_SPI_BUS_ADDRESS");
    // At least one non-empty bus address is required; either may be null when passed to the
    // bridge.
    if ((!session || !*session) && (!direct || !*direct)) return;
    module_ = openProgramModule(kAccessModule);
    if (!module_) return;
    auto start = reinterpret_cast<StartBridge>(dlsym(module_, kStartBridge));
    if (!start) return;
    tree_ = std::make_unique<FormTree>(scale_);
    bridge_.reset(start(*tree_, session, direct));
    off_ = !bridge_;
  }

  double scale_;
  bool off_ = false;
  void* module_ = nullptr;
  std::unique_ptr<FormTree> tree_;
  std::unique_ptr<Bridge> bridge_;
};

}  // namespace

std::unique_ptr<DisplayCompanion> makeAccessCompanion(double scale) {
  return std::make_unique<AccessCompanion>(scale);
}

}  // namespace svx::access
