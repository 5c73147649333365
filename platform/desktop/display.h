// The display: where the desktop's top-level windows become visible and from
// where a person's input comes. The desktop declares it; two implementations:
//   headless  nothing is shown; the simulated user is the only user (default)
//   x11       every shown top-level window of this process is an X11 window
//             drawn by the form renderer; real mouse and keyboard input
//             reaches it as window messages (see display_messages.h)
// The X11 display lives in platform/display/, above the desktop; a host
// attaches it with setDisplay (displayFromEnvironment chooses).
//
// The message loop calls pump() whenever its queue is empty and wait() instead
// of sleeping until its next timer, so real input and timers are served
// together.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/win32.h"

namespace svx {

// A connection served beside the display (the accessibility bridge): the
// message loop serves it whenever it pumps the display, and the display's
// wait also ends when its descriptor is ready or it is due.
class DisplayCompanion {
 public:
  virtual ~DisplayCompanion() = default;
  // Serves what arrived, without waiting; true when it queued work.
  virtual bool serve() = 0;
  // The descriptor to wait on (-1: none) and the poll events it waits for.
  virtual int fd() const { return -1; }
  virtual short events() const { return 1; }  // POLLIN
  // When it must be served again at the latest (ms on the steady clock).
  virtual std::optional<int64_t> dueMs() const { return std::nullopt; }
};

class Display {
 public:
  virtual ~Display() = default;

  virtual const char* name() const = 0;
  // Brings the screen up to date with the desktop (windows shown, hidden,
  // moved, captions, pixels) and dispatches the input that has arrived,
  // without waiting. True when it dispatched input.
  virtual bool pump() = 0;
  // Whether a person can still act: a screen is attached and a window of
  // this process is shown on it.
  virtual bool awaitsPerson() const = 0;
  // Waits until input arrives or the clock reaches `untilMs` (none: no limit).
  virtual void wait(std::optional<int64_t> untilMs) = 0;
  // Marks every shown window for repainting at the next pump.
  virtual void invalidate() {}
  // Whether the desktop window is on the screen (or will be at the next
  // pump), where a person can act on it.
  virtual bool shows(HWND /*hwnd*/) const { return false; }

  // The display brought up to date and its input dispatched (pump), then
  // the companion served; true when either did something.
  bool pumpAll() {
    const bool input = pump();
    return (companion_ && companion_->serve()) || input;
  }
  // Serves `c` beside the display from now on (null: none).
  void setCompanion(std::unique_ptr<DisplayCompanion> c) { companion_ = std::move(c); }
  DisplayCompanion* companion() const { return companion_.get(); }

 private:
  std::unique_ptr<DisplayCompanion> companion_;
};

// The headless display: nothing to show, nobody to wait for.
class HeadlessDisplay final : public Display {
 public:
  const char* name() const override { return "headless"; }
  bool pump() override { return false; }
  bool awaitsPerson() const override { return false; }
  void wait(std::optional<int64_t> untilMs) override;
};

// The process's display (headless until another is attached).
Display& display();
// Attaches a display (null: headless again); returns the previous one.
std::unique_ptr<Display> setDisplay(std::unique_ptr<Display> d);

}  // namespace svx
