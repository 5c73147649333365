/*
 * Keeps its own model of a desktop: windows by handle, a front-to-back order of top-level windows,
 * each window's list of children, and which window is foreground, active and focused. createWindow
 * places a new top-level window in that order through bringToTopOfBand, and a window is ranked
 * with the windows it owns inside its band of topmost or ordinary windows. activate, setFocus,
 * showWindow and setWindowPos all pass through rootOf, activationTarget and the modal stack before
 * setActive sends WM_ACTIVATE. deliver logs each message and calls the window's handler. reset
 * returns every piece of state to its start and then runs resetSteps_.
 */
#include "platform/desktop/desktop.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <utility>

#include "platform/automation/error.h"
#include "platform/desktop/message_loop.h"

namespace svx {
namespace {

// Red goes in the low byte, green in bits 8 to 15 and blue in bits 16 to 23; for example, rgb(58,
// 110, 165) is 0x00A56E3A.
constexpr COLORREF rgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}

// The desktop's colour scheme, by system colour index. Index 25 has no colour
// and reads 0.
constexpr std::array<COLORREF, SYS_COLOR_COUNT> kDefaultSysColors = {
    rgb(200, 200, 200),  //  0 scroll bar
    rgb(58, 110, 165),   //  1 desktop background
    rgb(10, 36, 106),    //  2 active caption
    rgb(128, 128, 128),  //  3 inactive caption
    rgb(240, 240, 240),  //  4 menu
    rgb(255, 255, 255),  //  5 window
    rgb(100, 100, 100),  //  6 window frame
    rgb(0, 0, 0),        //  7 menu text
    rgb(0, 0, 0),        //  8 window text
    rgb(255, 255, 255),  //  9 caption text
    rgb(212, 208, 200),  // 10 active border
    rgb(212, 208, 200),  // 11 inactive border
    rgb(128, 128, 128),  // 12 application workspace
    rgb(51, 153, 255),   // 13 highlight
    rgb(255, 255, 255),  // 14 highlighted text
    rgb(240, 240, 240),  // 15 button face
    rgb(160, 160, 160),  // 16 button shadow
    rgb(109, 109, 109),  // 17 grey text
    rgb(0, 0, 0),        // 18 button text
    rgb(212, 208, 200),  // 19 inactive caption text
    rgb(255, 255, 255),  // 20 button highlight
    rgb(105, 105, 105),  // 21 3-D dark shadow
    rgb(227, 227, 227),  // 22 3-D light
    rgb(0, 0, 0),        // 23 tooltip text
    rgb(255, 255, 225),  // 24 tooltip background
    0,                   // 25 (none)
    rgb(0, 102, 204),    // 26 hot-tracked item
    rgb(166, 202, 240),  // 27 active caption gradient
    rgb(192, 192, 192),  // 28 inactive caption gradient
    rgb(51, 153, 255),   // 29 menu highlight
    rgb(240, 240, 240),  // 30 menu bar
};

// Each char is cast to unsigned char first, because std::tolower takes no negative value other
// than EOF.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Class names match without regard to case, so "button" finds "Button".
bool sameClass(const std::string& a, const char* b) { return lower(a) == lower(b); }

// Removes every copy of h, not just the first.
void eraseValue(std::vector<HWND>& v, HWND h) { std::erase(v, h); }

}  // namespace

// The one desktop of the process, built the first time it is asked for.
Desktop& desktop() {
  static Desktop d;
  return d;
}

// A copy of the defaults, so setSysColor can change it and reset can restore it.
Desktop::Desktop() : sysColors_(kDefaultSysColors.begin(), kDefaultSysColors.end()) {}

// After reset, handles start again at 0x10010 and foreign ids at 0x40000000, so a new run gets the
// same handles as the first. resetSteps_ run last, so they see a desktop that is already empty.
void Desktop::reset() {
  windows_.clear();
  zOrder_.clear();
  nextHandle_ = 0x10010;
  applicationWindow_ = 0;
  lastActiveOwned_ = 0;
  modals_.clear();
  foreignThreads_.clear();
  nextForeignId_ = 0x40000000;
  attachments_.clear();
  registered_.clear();
  nextRegistered_ = FIRST_REGISTERED_MESSAGE;
  taskbar_.reset();
  sysColors_.assign(kDefaultSysColors.begin(), kDefaultSysColors.end());
  initCommonControlsCalls = 0;
  refusedForegroundRequests = 0;
  foreground = active = focus = 0;
  messageLoop().reset();
  for (const auto& step : resetSteps_) step();
}

Window* Desktop::find(HWND hwnd) {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : &it->second;
}

const Window* Desktop::find(HWND hwnd) const {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : &it->second;
}

// Unlike find, which returns null, this raises InvalidProcedureCall for a handle it does not know.
Window& Desktop::window(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) raise(err::InvalidProcedureCall, u"invalid window handle");
  return *w;
}

bool Desktop::ownThread(const Window& w) const { return w.threadId == GetCurrentThreadId(); }

// Calling applicationWindow() here creates the hidden application window if it does not exist yet.
bool Desktop::ownTopLevel(HWND hwnd, const Window& w) {
  return w.visible() && !w.isChild() && ownThread(w) && hwnd != applicationWindow();
}

// Climbs from child to parent until it reaches a window that is not a child. It returns 0 for an
// unknown handle, or when the chain reaches a parent that is gone. Owners are not followed.
HWND Desktop::rootOf(HWND hwnd) const {
  const Window* w = find(hwnd);
  while (w && w->isChild() && w->parent != 0) {
    hwnd = w->parent;
    w = find(hwnd);
  }
  return w ? hwnd : 0;
}

// The window itself counts as within itself. Only the parents of child windows are followed, never
// owners, and an unknown hwnd gives false.
bool Desktop::isWithin(HWND hwnd, HWND ancestor) const {
  for (const Window* w = find(hwnd); w; w = w->isChild() ? find(w->parent) : nullptr) {
    if (w->handle == ancestor) return true;
  }
  return false;
}

// Handles go up by 2; after reset they run 0x10010, 0x10012 and so on. A threadId of 0 means the
// calling thread; any other thread must be one the desktop knows, or this raises. The new window
// is neither shown nor activated.
HWND Desktop::createWindow(const WindowSpec& spec) {
  Window w;
  w.handle = nextHandle_;
  nextHandle_ += 2;
  w.className = spec.className;
  w.caption = spec.caption;
  w.style = spec.style;
  w.exStyle = spec.exStyle;
  w.rect = spec.rect;
  w.handler = spec.handler;
  if (spec.threadId == 0 || spec.threadId == GetCurrentThreadId()) {
    w.threadId = GetCurrentThreadId();
    w.processId = GetCurrentProcessId();
  } else {
    w.processId = processOfThread(spec.threadId);
    if (w.processId == 0) raise(err::InvalidProcedureCall, u"unknown thread for a new window");
    w.threadId = spec.threadId;
  }
  if (w.isChild()) {
    if (!find(spec.parent)) raise(err::InvalidProcedureCall, u"a child window needs a parent");
    w.parent = spec.parent;
    // Only top-level windows have a topmost band, so a child drops the flag.
    w.exStyle &= ~WS_EX_TOPMOST;
  } else {
    // Ownership always points at the root of the owner given, so owner chains link only top-level
    // windows.
    w.owner = spec.owner ? rootOf(spec.owner) : 0;
  }
  const HWND h = w.handle;
  windows_.emplace(h, std::move(w));
  Window& made = windows_.at(h);
  // The children list is built only once the window is in windows_, because ChildSlot reaches each
  // child's childSlot through that map.
  made.children = ChildWindows(ChildSlot{&windows_});
  if (made.isChild()) {
    find(made.parent)->children.push_back(h);
  } else {
    // Put at the front, then moved by bringToTopOfBand: an ordinary window lands just in front of
    // the first ordinary window, below every topmost one.
    zOrder_.insert(zOrder_.begin(), h);
    bringToTopOfBand(h);
  }
  return h;
}

// Created on first use, and again after it has been destroyed, because destroyWindow clears
// applicationWindow_. It has no WS_VISIBLE, so it starts hidden.
HWND Desktop::applicationWindow() {
  if (!find(applicationWindow_)) {
    WindowSpec spec;
    spec.className = "SvxApplicationWindow";
    spec.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    applicationWindow_ = createWindow(spec);
  }
  return applicationWindow_;
}

// The thread and the process take two ids in a row from one counter; the first pair after reset is
// thread 0x40000000 with process 0x40000001.
ForeignThread Desktop::addForeignThread() {
  ForeignThread t{nextForeignId_, nextForeignId_ + 1};
  nextForeignId_ += 2;
  foreignThreads_[t.threadId] = t.processId;
  return t;
}

// Takes one id for a further thread of processId; the process id is not checked.
DWORD Desktop::addForeignThreadTo(DWORD processId) {
  const DWORD tid = nextForeignId_++;
  foreignThreads_[tid] = processId;
  return tid;
}

// 0 means an unknown thread. createWindow and attachThreadInput treat that as failure.
DWORD Desktop::processOfThread(DWORD threadId) const {
  if (threadId == GetCurrentThreadId()) return GetCurrentProcessId();
  auto it = foreignThreads_.find(threadId);
  return it == foreignThreads_.end() ? 0 : it->second;
}

size_t& ChildSlot::operator()(HWND h) const { return windows->at(h).childSlot; }

// A child only moves to the front of its parent's children. For a top-level window, see the
// example at the band lines below.
void Desktop::bringToTopOfBand(HWND hwnd) {
  Window& w = window(hwnd);
  if (w.isChild()) {
    ChildWindows& sib = window(w.parent).children;
    sib.erase(hwnd);
    sib.insert(0, hwnd);
    return;
  }
  // The window and its owned windows (directly or through others) of the same
  // band move to the top of the band, owned ones in front, in their order.
  std::set<HWND> group{hwnd};
  // Passes repeat until one adds nothing, since an owned window can sit before its owner in
  // zOrder_. Example: A owns B and B owns C, all ordinary, with zOrder_ [X, C, A, B]. The group
  // becomes {A, B, C}, moving is [C, B] plus A, and after the erase the list is [X]. The insert
  // goes at X, the first ordinary window, giving [C, B, A, X].
  for (bool grew = true; grew;) {
    grew = false;
    for (HWND h : zOrder_) {
      const Window& o = windows_.at(h);
      if (!group.count(h) && o.owner && group.count(o.owner) && o.topmost() == w.topmost()) {
        group.insert(h);
        grew = true;
      }
    }
  }
  std::vector<HWND> moving;
  for (HWND h : zOrder_) {
    if (group.count(h) && h != hwnd) moving.push_back(h);
  }
  moving.push_back(hwnd);
  std::erase_if(zOrder_, [&](HWND h) { return group.count(h) != 0; });
  auto pos = zOrder_.begin();
  // A topmost group goes to the very front. An ordinary group goes before the first ordinary
  // window, or at the end when there is none.
  if (!w.topmost()) {
    pos = std::find_if(zOrder_.begin(), zOrder_.end(),
                       [&](HWND h) { return !windows_.at(h).topmost(); });
  }
  zOrder_.insert(pos, moving.begin(), moving.end());
}

// Allowed when there is no foreground window, when it belongs to this process, or when its
// thread's input is attached to ours.
bool Desktop::foregroundAllowed() const {
  const Window* fg = find(foreground);
  if (!fg) return true;
  if (fg->processId == GetCurrentProcessId()) return true;
  return inputAttached(GetCurrentThreadId(), fg->threadId);
}

// The hidden application window hands activation on to the window it owns
// that was active last, while that one is shown (a form shown over it).
HWND Desktop::activationTarget(HWND root) const {
  if (!root || root != applicationWindow_ || !lastActiveOwned_) return root;
  const Window* w = find(lastActiveOwned_);
  // The hand-on holds only while the remembered window still exists, is visible and is still owned
  // by the application window.
  return w && w->visible() && w->owner == root ? lastActiveOwned_ : root;
}

// The window is raised in the order even when it belongs to another thread. Active, focus and
// lastActiveOwned_ change only for windows of this thread.
void Desktop::activate(HWND hwnd) {
  HWND root = activationTarget(rootOf(hwnd));
  // Activating a window that a modal window blocks activates the modal one.
  if (const Window* r = find(root); r && ownThread(*r)) {
    // Windows that the modal window owns can still be activated. A hidden modal window does not
    // redirect anything.
    if (const HWND modal = modalWindow(); modal && modal != root && !owns(modal, root) && find(modal)->visible())
      root = modal;
  }
  Window& w = window(root);
  bringToTopOfBand(root);
  if (ownThread(w)) {
    // The focus comes back to where it was when the window was deactivated.
    if (rootOf(focus) != root) {
      const Window* last = find(w.lastFocus);
      focus = last && rootOf(w.lastFocus) == root && last->visible() && !(last->style & WS_DISABLED) ? w.lastFocus
                                                                                                   : root;
    }
    if (applicationWindow_ && w.owner == applicationWindow_) lastActiveOwned_ = root;
    setActive(root);
  }
}

void Desktop::setActive(HWND root) {
  // The new state is set before either message, so both handlers already see it.
  const HWND previous = std::exchange(active, root);
  // The window deactivated hears of it (WM_ACTIVATE, WA_INACTIVE, the window
  // activated), then the one that became active (WA_ACTIVE, the window
  // deactivated), after the desktop's state is whole.
  if (root == previous) return;
  if (previous) deliver(previous, WM_ACTIVATE, WA_INACTIVE, root, false);
  // If the deactivated window's handler activated another window, active no longer equals root,
  // and WA_ACTIVATE is not sent.
  if (root && active == root) deliver(root, WM_ACTIVATE, WA_ACTIVE, previous, false);
}

// The user is not held back by foregroundAllowed. For a window of another thread, active and focus
// are cleared here, since activate leaves them alone for such a window.
void Desktop::userActivates(HWND hwnd) {
  const HWND root = rootOf(hwnd);
  Window& w = window(root);
  foreground = root;
  if (!ownThread(w)) {
    active = 0;
    focus = 0;
  }
  activate(root);
}

// An unknown window fails without being counted. A refused request counts in
// refusedForegroundRequests and bumps the window's flashCount.
BOOL Desktop::setForegroundWindow(HWND hwnd) {
  const HWND root = activationTarget(rootOf(hwnd));
  Window* w = find(root);
  if (!w) return 0;
  if (!foregroundAllowed()) {
    ++refusedForegroundRequests;
    ++w->flashCount;
    return 0;
  }
  foreground = root;
  activate(root);
  return 1;
}

// The pair is stored as (smaller, larger), so the order of the two ids does not matter and
// attaching twice keeps one entry. Detaching a pair that is not attached returns 0.
BOOL Desktop::attachThreadInput(DWORD idAttach, DWORD idAttachTo, bool attach) {
  if (idAttach == idAttachTo || processOfThread(idAttach) == 0 ||
      processOfThread(idAttachTo) == 0) {
    return 0;
  }
  const auto key = std::minmax(idAttach, idAttachTo);
  if (attach) {
    attachments_.insert(key);
    return 1;
  }
  return attachments_.erase(key) ? 1 : 0;
}

bool Desktop::inputAttached(DWORD a, DWORD b) const {
  return a == b || attachments_.count(std::minmax(a, b)) != 0;
}

// Returns whether the window was visible before, whatever the command. A command it does not know
// changes nothing. SW_SHOWNA, SW_SHOWNOACTIVATE and SW_SHOWMINIMIZED show the window without
// touching activation.
BOOL Desktop::showWindow(HWND hwnd, int cmd) {
  Window* w = find(hwnd);
  if (!w) return 0;
  const BOOL wasVisible = w->visible() ? 1 : 0;
  bool activates = false;
  bool deactivates = false;
  switch (cmd) {
    case SW_HIDE:
      w->style &= ~WS_VISIBLE;
      deactivates = true;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      w->style = (w->style | WS_VISIBLE) & ~(WS_MINIMIZE | WS_MAXIMIZE);
      activates = true;
      break;
    case SW_SHOW:
      w->style |= WS_VISIBLE;
      activates = true;
      break;
    case SW_SHOWNA:
      w->style |= WS_VISIBLE;
      break;
    case SW_SHOWNOACTIVATE:
      w->style = (w->style | WS_VISIBLE) & ~(WS_MINIMIZE | WS_MAXIMIZE);
      break;
    case SW_SHOWMAXIMIZED:
      w->style = (w->style | WS_VISIBLE | WS_MAXIMIZE) & ~WS_MINIMIZE;
      activates = true;
      break;
    case SW_SHOWMINIMIZED:
      w->style = (w->style | WS_VISIBLE | WS_MINIMIZE) & ~WS_MAXIMIZE;
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      w->style = (w->style | WS_VISIBLE | WS_MINIMIZE) & ~WS_MAXIMIZE;
      deactivates = true;
      break;
    default:
      return wasVisible;
  }
  // A child is never activated or deactivated; only the focus can move.
  if (w->isChild()) {
    // Hiding a child that holds the focus leaves its top-level window focused.
    if (deactivates && isWithin(focus, hwnd)) focus = rootOf(hwnd);
    return wasVisible;
  }
  if (activates) {
    // The foreground changes only when allowed and for a window of this thread, but activate still
    // raises the window.
    if (foregroundAllowed() && ownThread(*w)) foreground = activationTarget(hwnd);
    activate(hwnd);
  } else if (deactivates) {
    // Hiding clears the desktop's references to the window without sending WM_ACTIVATE and without
    // activating another window.
    if (foreground == hwnd) foreground = 0;
    if (active == hwnd) active = 0;
    if (rootOf(focus) == hwnd) focus = 0;
  }
  return wasVisible;
}

// Returns 0 for an unknown handle and 1 otherwise.
BOOL Desktop::destroyWindow(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return 0;
  // Owned windows and children go first.
  std::vector<HWND> dependants = w->children.items();
  if (!w->isChild()) {
    for (HWND h : zOrder_) {
      // Windows whose owner is exactly hwnd; the windows they own go with them in the recursive
      // call.
      if (windows_.at(h).owner == hwnd) dependants.push_back(h);
    }
  }
  for (HWND h : dependants) destroyWindow(h);
  // The window hears of its end while it still exists.
  if (find(hwnd)) deliver(hwnd, WM_DESTROY, 0, 0, false);
  // The WM_DESTROY handler may itself have destroyed the window, so it is looked up again.
  w = find(hwnd);
  if (!w) return 1;
  if (w->isChild()) {
    if (Window* p = find(w->parent)) p->children.erase(hwnd);
  } else {
    eraseValue(zOrder_, hwnd);
  }
  if (foreground == hwnd) foreground = 0;
  if (active == hwnd) active = 0;
  if (isWithin(focus, hwnd)) focus = 0;
  if (taskbar_) taskbar_->buttons.erase(hwnd);
  if (applicationWindow_ == hwnd) applicationWindow_ = 0;
  if (lastActiveOwned_ == hwnd) lastActiveOwned_ = 0;
  windows_.erase(hwnd);
  // The message loop hears of it only after the window has left windows_.
  messageLoop().windowDestroyed(hwnd);
  return 1;
}

// Only the minimize and maximize bits of state are used; WS_VISIBLE or any other bit in it is
// ignored.
void Desktop::setSizeState(HWND hwnd, uint32_t state) {
  if (Window* w = find(hwnd)) w->style = (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | (state & (WS_MINIMIZE | WS_MAXIMIZE));
}

void Desktop::setFrame(HWND hwnd, std::optional<FrameInsets> frame) {
  if (Window* w = find(hwnd)) w->frame = frame;
}

// Move, size and visibility apply first. SWP_NOZORDER returns before any change of order or
// activation.
BOOL Desktop::setWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy,
                           UINT flags) {
  Window* w = find(hwnd);
  if (!w) return 0;
  if (!(flags & SWP_NOMOVE)) {
    w->rect.x = x;
    w->rect.y = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    w->rect.cx = cx;
    w->rect.cy = cy;
  }
  if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  if (flags & SWP_NOZORDER) return 1;
  if (w->isChild()) {
    ChildWindows& sib = window(w->parent).children;
    const Window* after = find(insertAfter);
    // For a child, HWND_TOP and HWND_TOPMOST both mean the front of its siblings. HWND_BOTTOM
    // means the end. A sibling's handle means just after that sibling, and anything else leaves
    // the order as it is.
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) {
      bringToTopOfBand(hwnd);
    } else if (insertAfter == HWND_BOTTOM) {
      sib.erase(hwnd);
      sib.push_back(hwnd);
    } else if (insertAfter != HWND_NOTOPMOST && insertAfter != hwnd && after && after->isChild() &&
               after->parent == w->parent) {
      sib.erase(hwnd);
      sib.insert(sib.indexOf(insertAfter) + 1, hwnd);
    }
    return 1;
  }
  switch (insertAfter) {
    case HWND_TOPMOST:
      w->exStyle |= WS_EX_TOPMOST;
      bringToTopOfBand(hwnd);
      break;
    case HWND_NOTOPMOST:
      // No effect on a window that is not topmost.
      if (w->topmost()) {
        w->exStyle &= ~WS_EX_TOPMOST;
        bringToTopOfBand(hwnd);
      }
      break;
    case HWND_TOP:
      bringToTopOfBand(hwnd);
      break;
    // Moves only this window, without the windows it owns, and leaves the topmost band.
    case HWND_BOTTOM:
      w->exStyle &= ~WS_EX_TOPMOST;
      eraseValue(zOrder_, hwnd);
      zOrder_.push_back(hwnd);
      break;
    default: {
      const Window* after = find(insertAfter);
      // The window to insert after must be top-level; naming the window itself succeeds and
      // changes nothing. The window joins the band of the window it follows.
      if (!after || after->isChild() || insertAfter == hwnd) return insertAfter == hwnd ? 1 : 0;
      // Behind `after`, within the band of `after`.
      if (after->topmost()) {
        w->exStyle |= WS_EX_TOPMOST;
      } else {
        w->exStyle &= ~WS_EX_TOPMOST;
      }
      eraseValue(zOrder_, hwnd);
      zOrder_.insert(std::find(zOrder_.begin(), zOrder_.end(), insertAfter) + 1, hwnd);
      break;
    }
  }
  // Only SWP_SHOWWINDOW without SWP_NOACTIVATE activates, and only a top-level window of this
  // thread.
  if (!(flags & SWP_NOACTIVATE) && (flags & SWP_SHOWWINDOW) && ownThread(*w)) activate(hwnd);
  return 1;
}

// Returns the window that had the focus before, or 0 on failure: for an unknown or disabled
// window, or one whose thread's input is not attached to the caller's.
HWND Desktop::setFocus(HWND hwnd) {
  const HWND previous = focus;
  if (hwnd == 0) {
    focus = 0;
    return previous;
  }
  const Window* w = find(hwnd);
  if (!w || !inputAttached(w->threadId, GetCurrentThreadId())) return 0;
  if (w->style & WS_DISABLED) return 0;
  // Only the application window, with a shown window it last handed activation to, is sent
  // elsewhere; the focus then follows activate's rule for restoring it.
  if (const HWND target = activationTarget(hwnd); target != hwnd) {
    // The focus stays where it is in the window that takes the activation.
    activate(target);
    return previous;
  }
  focus = hwnd;
  // For this thread, the window becomes the root's lastFocus, and the root is raised and made
  // active directly, without activate's modal check. The focus of an attached foreign thread's
  // window moves without any change of activation.
  if (ownThread(*w)) {
    const HWND root = rootOf(hwnd);
    find(root)->lastFocus = hwnd;
    if (applicationWindow_ && find(root)->owner == applicationWindow_) lastActiveOwned_ = root;
    if (active != root) {
      bringToTopOfBand(root);
      setActive(root);
    }
  }
  return previous;
}

// Ids only grow, and the newest modal is last in modals_. endModal may remove them in any order,
// and an unknown id changes nothing.
uint64_t Desktop::beginModal(HWND window) {
  modals_.push_back(Modal{nextModal_, window});
  return nextModal_++;
}

void Desktop::endModal(uint64_t id) {
  std::erase_if(modals_, [id](const Modal& m) { return m.id == id; });
}

// Entries whose window is gone are skipped, not removed.
HWND Desktop::modalWindow() const {
  for (auto it = modals_.rbegin(); it != modals_.rend(); ++it)
    if (find(it->window)) return it->window;
  return 0;
}

// Follows owners from the root of hwnd, at most 64 steps, which ends any loop that setWindowLong
// can make. A window does not count as owning itself.
bool Desktop::owns(HWND owner, HWND hwnd) const {
  const Window* w = find(rootOf(hwnd));
  for (int depth = 0; w && w->owner && depth < 64; ++depth) {
    if (w->owner == owner) return true;
    w = find(w->owner);
  }
  return false;
}

// Windows of other threads are blocked only by WS_DISABLED, never by this thread's modal windows.
bool Desktop::takesInput(HWND hwnd) const {
  const HWND root = rootOf(hwnd);
  const Window* w = find(root);
  if (!w || (w->style & WS_DISABLED) != 0) return false;
  if (!ownThread(*w)) return true;
  // The newest modal window decides: a newer modal window is never blocked
  // by an older one, as it is found first.
  const HWND modal = modalWindow();
  return !modal || modal == root || owns(modal, root);
}

// Front is top: GW_CHILD gives the frontmost child and GW_HWNDFIRST the frontmost sibling, with
// top-level windows ranked by zOrder_.
HWND Desktop::getWindow(HWND hwnd, UINT cmd) const {
  const Window* w = find(hwnd);
  if (!w) return 0;
  if (cmd == GW_OWNER) return w->isChild() ? 0 : w->owner;
  if (cmd == GW_CHILD) return w->children.empty() ? 0 : w->children.items().front();
  const std::vector<HWND>& sib = w->isChild() ? find(w->parent)->children.items() : zOrder_;
  const auto it = std::find(sib.begin(), sib.end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST:
      return sib.front();
    case GW_HWNDLAST:
      return sib.back();
    case GW_HWNDNEXT:
      return it + 1 == sib.end() ? 0 : *(it + 1);
    case GW_HWNDPREV:
      return it == sib.begin() ? 0 : *(it - 1);
    default:
      return 0;
  }
}

// An owned window that is not WS_POPUP reports no parent.
HWND Desktop::getParent(HWND hwnd) const {
  const Window* w = find(hwnd);
  if (!w) return 0;
  if (w->isChild()) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return 0;
}

LONG Desktop::getWindowLong(HWND hwnd, int index) const {
  const Window* w = find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE:
      return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(w->exStyle);
    case GWL_HWNDPARENT:
      return w->isChild() ? w->parent : w->owner;
    case GWL_ID:
      return w->id;
    case GWL_USERDATA:
      return w->userData;
    default:
      return 0;
  }
}

// Returns the value before the change, or 0 for an unknown window or index.
LONG Desktop::setWindowLong(HWND hwnd, int index, LONG value) {
  Window* w = find(hwnd);
  if (!w) return 0;
  const LONG previous = getWindowLong(hwnd, index);
  const auto bits = static_cast<uint32_t>(value);
  switch (index) {
    case GWL_STYLE:
      // The state bits are changed through ShowWindow and EnableWindow only.
      w->style = (bits & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_CHILD)) |
                 (w->style & (WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_CHILD));
      break;
    case GWL_EXSTYLE:
      // Topmost is changed through SetWindowPos only.
      w->exStyle = (bits & ~WS_EX_TOPMOST) | (w->exStyle & WS_EX_TOPMOST);
      break;
    case GWL_HWNDPARENT:
      // Owner is set to the root of value. Naming the window itself or an unknown handle removes
      // the owner. Children are ignored, and the z-order is not updated.
      if (!w->isChild()) w->owner = (value != hwnd && find(value)) ? rootOf(value) : 0;
      break;
    case GWL_ID:
      w->id = value;
      break;
    case GWL_USERDATA:
      w->userData = value;
      break;
    default:
      return 0;
  }
  return previous;
}

// A parent of 0 searches the top-level windows front to back. A childAfter not in the list gives
// 0. A null class or caption matches any; the class ignores case and the caption must match
// exactly.
HWND Desktop::findWindowEx(HWND parent, HWND childAfter, const char* className,
                           const char* caption) const {
  const std::vector<HWND>* list = &zOrder_;
  if (parent != 0) {
    const Window* p = find(parent);
    if (!p) return 0;
    list = &p->children.items();
  }
  auto it = list->begin();
  if (childAfter != 0) {
    it = std::find(list->begin(), list->end(), childAfter);
    if (it == list->end()) return 0;
    ++it;
  }
  for (; it != list->end(); ++it) {
    const Window& w = windows_.at(*it);
    if (className && !sameClass(w.className, className)) continue;
    if (caption && w.caption != caption) continue;
    return *it;
  }
  return 0;
}

void Desktop::setMessageHandler(HWND hwnd, MessageHandler handler) {
  window(hwnd).handler = std::move(handler);
}

// The log is made on first use and keeps the newest kMessageLogSize records. Returns the handler's
// result, or 0 for an unknown window or a window without a handler.
LRESULT Desktop::deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool posted) {
  Window* w = find(hwnd);
  if (!w) return 0;
  if (!w->log) w->log = std::make_unique<std::deque<MessageRecord>>();
  w->log->push_back(MessageRecord{msg, wParam, lParam, posted});
  if (w->log->size() > Window::kMessageLogSize) w->log->pop_front();
  // A copy: the handler may destroy the window or replace its own handler.
  MessageHandler handler = w->handler;
  return handler ? handler(hwnd, msg, wParam, lParam) : 0;
}

// Windows that are unknown or have had no message share one empty log.
const std::deque<MessageRecord>& Desktop::messages(HWND hwnd) const {
  static const std::deque<MessageRecord> none;
  const Window* w = find(hwnd);
  return w && w->log ? *w->log : none;
}

// Does nothing when a taskbar is already installed. The tray is a topmost popup of a new foreign
// shell thread, with the rebar and task list as nested children. Only the task list gets a
// handler.
void Desktop::installTaskbar() {
  if (taskbar_) return;
  Taskbar t;
  t.shell = addForeignThread();
  auto shellWindow = [&](const char* className, uint32_t style, uint32_t exStyle, HWND parent) {
    WindowSpec spec;
    spec.className = className;
    spec.style = style;
    spec.exStyle = exStyle;
    spec.parent = parent;
    spec.threadId = t.shell.threadId;
    return createWindow(spec);
  };
  t.tray = shellWindow("Shell_TrayWnd", WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, 0);
  t.rebar = shellWindow("RebarWindow32", WS_CHILD | WS_VISIBLE, 0, t.tray);
  t.tasks = shellWindow("MSTaskSwWClass", WS_CHILD | WS_VISIBLE, 0, t.rebar);
  taskbar_ = std::move(t);
  setMessageHandler(taskbar_->tasks, [this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Without the check msg != 0, message 0 would match while "SHELLHOOK" is unregistered, because
    // registeredMessage then returns 0. Only HSHELL_WINDOWCREATED for a window that exists adds a
    // button.
    if (taskbar_ && msg != 0 && msg == registeredMessage("SHELLHOOK")) {
      taskbar_->shellHookMessages.push_back(MessageRecord{msg, wParam, lParam, true});
      if (wParam == HSHELL_WINDOWCREATED && find(static_cast<HWND>(lParam))) {
        taskbar_->buttons.insert(static_cast<HWND>(lParam));
      }
    }
    return LRESULT{0};
  });
}

// taskbar_ is cleared first, so destroying the tray, which takes its child windows with it, leaves
// no taskbar state to update.
void Desktop::removeTaskbar() {
  if (!taskbar_) return;
  const HWND tray = taskbar_->tray;
  taskbar_.reset();
  destroyWindow(tray);
}

// Names ignore case and the empty name gives 0. Registering "SHELLHOOK" and then "shellhook"
// returns the same id; the first new name gets FIRST_REGISTERED_MESSAGE, the next gets one more.
UINT Desktop::registerMessage(const std::string& name) {
  if (name.empty()) return 0;
  auto [it, added] = registered_.try_emplace(lower(name), nextRegistered_);
  if (added) ++nextRegistered_;
  return it->second;
}

// Looks up a name without registering it, and gives 0 for a name never registered.
UINT Desktop::registeredMessage(const std::string& name) const {
  auto it = registered_.find(lower(name));
  return it == registered_.end() ? 0 : it->second;
}

// An index outside the table gives 0, just as index 25 does. setSysColor ignores an index outside
// the table.
DWORD Desktop::sysColor(int index) const {
  if (index < 0 || index >= SYS_COLOR_COUNT) return 0;
  return sysColors_[static_cast<std::size_t>(index)];
}

void Desktop::setSysColor(int index, COLORREF colour) {
  if (index >= 0 && index < SYS_COLOR_COUNT) sysColors_[static_cast<std::size_t>(index)] = colour;
}

}  // namespace svx
