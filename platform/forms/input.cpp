/*
 * Keeps one input state per thread: the pointer's press in progress, the record of the last press
 * for counting double and triple clicks, and the active form. A press begins with beginPress,
 * which hands out a serial; stillPressed checks that serial, and endPress releases the press.
 * controlChanged, controlRemoved, focusLeft, windowChanged and windowBlocked drop the pointer once
 * its form or one of its controls can no longer own it. A dropped press that was owed a release
 * gets cancelPress instead.
 */
#include "platform/forms/input.h"

#include <cmath>

#include "platform/desktop/desktop.h"

namespace svx::input {

namespace {

struct State {
  Pointer pointer;
  PressRecord press;
  WeakRef<Form> activeForm;
};

State& state() {
  static thread_local State s;
  return s;
}

// Whether the pressed control (and the control that took the focus for
// it) can still own the pointer.
bool holds(const Control* c, const Form& f) {
  return c && c->loaded() && c->form() == &f && c->shownOnForm() && c->enabledOnForm();
}

}  // namespace

Pointer& pointer() { return state().pointer; }
PressRecord& lastPress() { return state().press; }

bool takesInput(Form& f) {
  if (!f.isLoaded()) return false;
  const HWND hwnd = f.hWnd();
  return hwnd && desktop().takesInput(hwnd);
}

// Each press takes the previous serial plus one, so a caller holding an older serial (say 4, after
// press 5 began) sees stillPressed fail. The reset also clears pressed, focusHolder and list.
uint64_t beginPress(Form& f, int16_t button, Control* target) {
  Pointer& p = pointer();
  const uint64_t serial = p.serial + 1;
  p = Pointer{};
  p.active = true;
  p.serial = serial;
  p.button = button;
  p.form = WeakRef<Form>(&f);
  p.target = WeakRef<Control>(target);
  return serial;
}

bool stillPressed(uint64_t serial) {
  const Pointer& p = pointer();
  return p.active && p.serial == serial;
}

void endPress(double x, double y) {
  Pointer& p = pointer();
  p.active = false;
  Ref<Control> c(p.target.get());
  // exchange clears pressed, so a second endPress never releases the control twice.
  if (!std::exchange(p.pressed, false) || !c || !c->loaded()) return;
  c->releaseAt(x, y);
}

void dropPointer() {
  Pointer& p = pointer();
  if (!p.active && !p.pressed) return;
  // During a press on a list's bar, the list is the control owed the cancel rather than the
  // target.
  Ref<Control> c(p.onListBar ? p.list.get() : p.target.get());
  const bool owed = std::exchange(p.pressed, false);
  p.active = false;
  p.target = {};
  p.focusHolder = {};
  p.list = {};
  if (owed && c) c->cancelPress();
}

void controlChanged() {
  Pointer& p = pointer();
  if (!p.active && !p.pressed) return;
  Form* f = p.form.get();
  if (!f) return dropPointer();
  // If any one holder fails, the whole press is dropped.
  if (Control* c = p.target.get(); c && !holds(c, *f)) return dropPointer();
  if (Control* h = p.focusHolder.get(); h && !holds(h, *f)) return dropPointer();
  if (Control* l = p.list.get(); l && !holds(l, *f)) return dropPointer();
}

void controlRemoved(Control& c) {
  Pointer& p = pointer();
  if (!p.active && !p.pressed) return;
  // The control itself, or a container the pressed control lies in.
  for (const Control* t = p.target.get(); t; t = t->host() ? t->host() : t->container())
    if (t == &c) return dropPointer();
  if (p.focusHolder.get() == &c || p.list.get() == &c) dropPointer();
}

void focusLeft(Control& c) {
  const Pointer& p = pointer();
  if ((p.active || p.pressed) && p.focusHolder.get() == &c) dropPointer();
}

void windowChanged(Form& f) {
  if (!f.visible() && state().activeForm.get() == &f) state().activeForm = {};
  const Pointer& p = pointer();
  // The press is dropped when the form is hidden or its window stops taking input.
  if ((p.active || p.pressed) && p.form.get() == &f && !(f.visible() && takesInput(f))) dropPointer();
  if (!f.visible()) {
    PressRecord& r = lastPress();
    if (r.valid && (!f.isLoaded() || r.window == f.hWnd())) forgetPress();
  }
}

void windowBlocked(Form& f) {
  const Pointer& p = pointer();
  if ((p.active || p.pressed) && p.form.get() == &f) dropPointer();
  const PressRecord& r = lastPress();
  if (r.valid && f.isLoaded() && r.window == f.hWnd()) forgetPress();
}

void formActivated(Form& f) {
  if (!f.raisesActivation() || !f.visible()) return;
  WeakRef<Form>& active = state().activeForm;
  // before holds the previous form alive through its Deactivate. The check at 624 skips Activate
  // when a Deactivate handler made another form active.
  Ref<Form> before(active.get());
  if (before.get() == &f) return;
  Ref<Form> keep(&f);
  active = WeakRef<Form>(&f);
  if (before && before->visible()) before->onDeactivate();
  if (active.get() == &f && f.visible()) f.onActivate();
}

Form* activeForm() { return state().activeForm.get(); }

int pressInRun(Form& f, Control* target, double x, double y, int64_t time) {
  PressRecord& r = lastPress();
  const HWND window = f.hWnd();
  const int64_t since = time - r.time;
  // Distances are measured from the run's first press, because x and y are recorded only there. A
  // time earlier than the record never counts.
  const bool again = r.valid && r.window == window && r.target.get() == target && since >= 0 &&
                     since <= kDoubleClickMs && std::abs(x - r.x) <= kDoubleClickTwips &&
                     std::abs(y - r.y) <= kDoubleClickTwips;
  if (again && r.presses == 2) {
    forgetPress();  // consumed: a fourth press starts again
    return 3;
  }
  if (again) {
    r.presses = 2;
    r.time = time;  // the third press counts from the second
    return 2;
  }
  r.presses = 1;
  r.valid = true;
  r.time = time;
  r.window = window;
  r.target = WeakRef<Control>(target);
  r.x = x;
  r.y = y;
  // A first press returns 0. A second press within range returns 2, and a third returns 3.
  return false;
}

void forgetPress() { lastPress() = PressRecord{}; }

}  // namespace svx::input
