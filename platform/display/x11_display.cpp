// The X11 display: the connection to the server, its atoms, the keyboard
// map, the event dispatch, and the display's face to the desktop (pump,
// wait, observation).
#include "platform/display/x11_display.h"

#include <poll.h>
#include <unistd.h>
// The keyboard extension's header names a member `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

#include <cstring>
#include <string_view>

#include "platform/desktop/clock.h"
#include "platform/display/x11_display_impl.h"
#include "platform/system/clipboard.h"
#include "platform/system/screen.h"

namespace svx {

namespace {

// The order must match the Atom enum in the impl header, because internAtoms interns the name at
// each index into atoms[i] and atom(a) reads it back by enum value.
constexpr std::array<const char*, AtomCount> kAtomNames = {
    "WM_PROTOCOLS",        "WM_DELETE_WINDOW",          "UTF8_STRING",
    "_NET_WM_NAME",        "_NET_WM_STATE",             "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_MODAL", "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_HIDDEN",
    "_NET_FRAME_EXTENTS",  "_NET_REQUEST_FRAME_EXTENTS", "_NET_SUPPORTED",
    "WM_STATE",            "WM_CHANGE_STATE",           "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_ACTIVE_WINDOW",
    "_NET_SUPPORTING_WM_CHECK", "_NET_WM_PID",            "_NET_WM_ICON",
    "_MOTIF_WM_HINTS",     "RESOURCE_MANAGER",
    "CLIPBOARD",           "TARGETS",                   "image/png",
    "SVX_CLIPBOARD",       "INCR",                      "TEXT",
};

// The screen's dpi from the X resources (Xft.dpi), 96 when absent.
double resourceDpi(std::string_view resources) {
  // Reads the resource string one line at a time; a last line without '\n' ends at the string's
  // end, and setting `at` past the size ends the loop. The first Xft.dpi line with a usable value
  // wins, so "Xft.dpi:\t144\n" gives 144.
  for (std::size_t at = 0; at < resources.size();) {
    std::size_t end = resources.find('\n', at);
    if (end == std::string_view::npos) end = resources.size();
    std::string_view line = resources.substr(at, end - at);
    at = end + 1;
    // rfind with position 0 is a prefix test: only lines that begin exactly with "Xft.dpi:" are
    // read.
    if (line.rfind("Xft.dpi:", 0) != 0) continue;
    line.remove_prefix(8);
    // A string_view is not NUL-terminated, so the value is copied before strtod, which skips the
    // leading blanks after the colon.
    const std::string value(line);
    const double dpi = std::strtod(value.c_str(), nullptr);
    // A value that does not parse gives 0 and, like one of 2000 or more, is skipped so that a
    // later line can still match.
    if (dpi > 0 && dpi < 2000) return dpi;
  }
  return 96;
}

}  // namespace

// Teardown runs while the connection is still open: the input method and windows go first, and
// reported frames return to the runtime's own. The cairo device is finished before xcb_disconnect.
// Events queued by awaitEvent are freed with free(). The xkb objects are released state, then
// keymap, then context, and the connection is released last.
X11Display::Impl::~Impl() {
  closeInputMethod();
  for (auto& [hwnd, s] : shown) dropWindow(s);
  for (HWND h : framed) desktop().setFrame(h, std::nullopt);
  if (cairoDevice) {
    // cairo keeps per-connection state: it goes with the connection.
    cairo_device_finish(cairoDevice);
    cairo_device_destroy(cairoDevice);
  }
  for (xcb_generic_event_t* ev : deferred) std::free(ev);
  if (compose) xkb_compose_state_unref(compose);
  if (composeTable) xkb_compose_table_unref(composeTable);
  if (keyState) xkb_state_unref(keyState);
  if (keymap) xkb_keymap_unref(keymap);
  if (xkbContext) xkb_context_unref(xkbContext);
  if (conn) xcb_disconnect(conn);
}

// Latches `broken` the first time the connection reports an error. After that it only releases
// local resources: the surfaces are destroyed and the window maps cleared, so shows, viewable and
// awaitsPerson report nothing. Every later call returns false.
bool X11Display::Impl::alive() {
  if (!broken && xcb_connection_has_error(conn)) {
    broken = true;
    for (auto& [hwnd, s] : shown) {
      if (s.surface) cairo_surface_destroy(std::exchange(s.surface, nullptr));
    }
    shown.clear();
    byWindow.clear();
    inputMethod.reset();
  }
  return !broken;
}

// All intern requests are sent before any reply is read, so the server answers them together
// rather than one round trip per atom. A failed reply leaves XCB_ATOM_NONE in that slot.
void X11Display::Impl::internAtoms() {
  std::array<xcb_intern_atom_cookie_t, AtomCount> cookies{};
  for (std::size_t i = 0; i < AtomCount; ++i)
    cookies[i] = xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
  for (std::size_t i = 0; i < AtomCount; ++i) {
    XcbReply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(conn, cookies[i], nullptr));
    atoms[i] = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
}

// Reads at most 1<<16 32-bit units of a root-window property of the given type. A reply of format
// 0 (no such property, or another type) gives an empty string, as does a failed request; otherwise
// the raw bytes are returned.
std::string X11Display::Impl::rootProperty(xcb_atom_t property, xcb_atom_t type) {
  XcbReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
      conn, xcb_get_property(conn, 0, screen->root, property, type, 0, 1 << 16), nullptr));
  if (!r || r->format == 0) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                     static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

void X11Display::Impl::detectWindowManager() {
  const std::string check = rootProperty(atom(NET_SUPPORTING_WM_CHECK), XCB_ATOM_WINDOW);
  // A supporting-window check of at least 4 bytes holds a window id, which is taken as an EWMH
  // manager's announcement.
  ewmh = check.size() >= 4;
  // Any manager, announced or not, redirects the requests of the root's
  // children: the server says whether some client asked for that.
  XcbReply<xcb_get_window_attributes_reply_t> root(
      xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, screen->root), nullptr));
  windowManager = ewmh || (root && (root->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT));
  // Both flags are reset and then set only from _NET_SUPPORTED, read as 4-byte atoms and only when
  // the manager announced EWMH; trailing bytes short of an atom are ignored.
  extentsOnRequest = extentsProperty = false;
  const std::string supported = rootProperty(atom(NET_SUPPORTED), XCB_ATOM_ATOM);
  for (std::size_t at = 0; ewmh && at + 4 <= supported.size(); at += 4) {
    xcb_atom_t a = 0;
    std::memcpy(&a, supported.data() + at, 4);
    if (a == atom(NET_REQUEST_FRAME_EXTENTS)) extentsOnRequest = true;
    if (a == atom(NET_FRAME_EXTENTS)) extentsProperty = true;
  }
}

// Leaves `visual` null when the root visual is not listed under any allowed depth; connect then
// fails.
void X11Display::Impl::findVisual() {
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen->root_visual) visual = v.data;
}

void X11Display::Impl::setupKeyboard() {
  xkbContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  // On either early return keyboardDevice stays -1, so loadKeymap does nothing and no compose
  // table is loaded.
  if (!xkbContext) return;
  if (!xkb_x11_setup_xkb_extension(conn, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &xkbEvent, nullptr))
    return;
  keyboardDevice = xkb_x11_get_core_keyboard_device_id(conn);
  // A new keyboard or a changed map: the key map is loaded again.
  const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
  const uint16_t parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
                         XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
                         XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
  // The same events are selected and the same map parts are asked for in both masks, so a notify
  // carries the parts loadKeymap reloads.
  xcb_xkb_select_events(conn, static_cast<xcb_xkb_device_spec_t>(keyboardDevice), events, 0, events, parts, parts,
                        nullptr);
  loadKeymap();
  loadComposeTable();
}

void X11Display::Impl::loadComposeTable() {
  // The table of the locale, named as the C library names it.
  const char* locale = nullptr;
  // The C library's order of precedence: an unset or empty variable is skipped, and "C" is used
  // when all three are.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  composeTable = xkb_compose_table_new_from_locale(xkbContext, locale ? locale : "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
  // Without a table `compose` stays null, and the destructor releases only what was made.
  if (composeTable) compose = xkb_compose_state_new(composeTable, XKB_COMPOSE_STATE_NO_FLAGS);
}

// The new map and state are both built before the old ones are released, so a failure at either
// step keeps the current keyboard working.
void X11Display::Impl::loadKeymap() {
  if (keyboardDevice < 0) return;
  xkb_keymap* map = xkb_x11_keymap_new_from_device(xkbContext, conn, keyboardDevice, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!map) return;
  xkb_state* state = xkb_x11_state_new_from_device(map, conn, keyboardDevice);
  if (!state) {
    xkb_keymap_unref(map);
    return;
  }
  if (keyState) xkb_state_unref(keyState);
  if (keymap) xkb_keymap_unref(keymap);
  keymap = map;
  keyState = state;
}

// Waits on a steady-clock deadline and checks each batch of already-read events first. The caller
// owns the returned event and frees it. Selection requests are answered at once, so another
// program asking for this process's clipboard is served during the wait. Consumed transfer
// notifies are freed, and every other event goes to `deferred`, in arrival order, for the next
// drain.
xcb_generic_event_t* X11Display::Impl::awaitEvent(const std::function<bool(xcb_generic_event_t*)>& wanted, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    while (xcb_generic_event_t* ev = xcb_poll_for_event(conn)) {
      // The 0x7F mask drops the bit that marks an event sent by another client, so synthetic
      // events are handled like real ones.
      const uint8_t t = ev->response_type & 0x7F;
      if (wanted(ev)) return ev;
      if (t == XCB_SELECTION_REQUEST) {
        serveSelection(*reinterpret_cast<xcb_selection_request_event_t*>(ev));
        std::free(ev);
        continue;
      }
      if (t == XCB_PROPERTY_NOTIFY && continueTransfer(*reinterpret_cast<xcb_property_notify_event_t*>(ev))) {
        std::free(ev);
        continue;
      }
      deferred.push_back(ev);
    }
    if (!alive()) return nullptr;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) return nullptr;
    pollfd fd{xcb_get_file_descriptor(conn), POLLIN, 0};
    // Blocks at most 50 ms per round, so the deadline and a connection error are checked again.
    // With ms = 200 that makes about four rounds before nullptr.
    poll(&fd, 1, static_cast<int>(std::min<int64_t>(left, 50)));
  }
}

// Events deferred during a wait go first, keeping their order before events read now. It returns
// whether any step posted a person's input.
bool X11Display::Impl::drain() {
  bool input = false;
  while (!deferred.empty()) {
    xcb_generic_event_t* ev = deferred.front();
    deferred.pop_front();
    if (event(ev)) input = true;
    std::free(ev);
  }
  while (xcb_generic_event_t* ev = xcb_poll_for_event(conn)) {
    if (event(ev)) input = true;
    std::free(ev);
  }
  if (pumpInputMethod()) input = true;
  expireRequests();
  if (postNotices()) input = true;
  return input;
}

bool X11Display::Impl::event(xcb_generic_event_t* ev) {
  const uint8_t type = ev->response_type & 0x7F;
  // Every keyboard-extension event shares one base code; its kind is in the second byte. The
  // xkbEvent check is needed because code 0 is the code of an error.
  if (xkbEvent && type == xkbEvent) {
    const uint8_t xkbType = reinterpret_cast<const uint8_t*>(ev)[1];
    if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) loadKeymap();
    return false;
  }
  switch (type) {
    case XCB_EXPOSE:
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_DESTROY_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
      return windowEvent(ev);
    case XCB_PROPERTY_NOTIFY: {
      const auto& e = *reinterpret_cast<xcb_property_notify_event_t*>(ev);
      // A property of a shown window is handled first; any other may be a requestor taking a piece
      // of an incremental transfer.
      if (!followProperty(e)) continueTransfer(e);
      return false;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
      return button(*reinterpret_cast<xcb_button_press_event_t*>(ev), type == XCB_BUTTON_PRESS);
    case XCB_MOTION_NOTIFY:
      return motion(*reinterpret_cast<xcb_motion_notify_event_t*>(ev));
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
      return key(*reinterpret_cast<xcb_key_press_event_t*>(ev), type == XCB_KEY_PRESS);
    case XCB_FOCUS_IN:
      focusIn(*reinterpret_cast<xcb_focus_in_event_t*>(ev));
      return false;
    case XCB_FOCUS_OUT:
      focusOut(*reinterpret_cast<xcb_focus_out_event_t*>(ev));
      return false;
    case XCB_CLIENT_MESSAGE:
      return clientMessage(*reinterpret_cast<xcb_client_message_event_t*>(ev));
    case XCB_MAPPING_NOTIFY:
      loadKeymap();
      return false;
    case XCB_SELECTION_REQUEST:
      serveSelection(*reinterpret_cast<xcb_selection_request_event_t*>(ev));
      return false;
    case XCB_SELECTION_CLEAR:
      selectionCleared(*reinterpret_cast<xcb_selection_clear_event_t*>(ev));
      return false;
    default:
      return false;
  }
}

// The order matters. The screen comes before its visual, and atoms come before the manager check
// and the resource read. The scale is set before the screen size, since logical() divides by it.
// If fail returns, the Impl is destroyed, which disconnects the connection.
std::unique_ptr<X11Display> X11Display::connect(const char* name, std::string* why) {
  auto fail = [why](std::string reason) -> std::unique_ptr<X11Display> {
    if (why) *why = std::move(reason);
    return nullptr;
  };
  auto impl = std::make_unique<Impl>();
  int screenNumber = 0;
  impl->conn = xcb_connect(name, &screenNumber);
  // The server name is kept even when connecting fails, and the input method later connects to the
  // same server.
  if (const char* server = name ? name : std::getenv("DISPLAY")) impl->displayName = server;
  if (!impl->conn || xcb_connection_has_error(impl->conn)) {
    const char* server = name ? name : std::getenv("DISPLAY");
    return fail(std::string("cannot connect to the X server ") + (server ? server : "(DISPLAY is not set)"));
  }
  auto it = xcb_setup_roots_iterator(xcb_get_setup(impl->conn));
  // xcb_connect gives the screen number from the display name; the roots are walked to that one.
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return fail("the X server has no screen " + std::to_string(screenNumber));
  impl->screen = it.data;
  impl->findVisual();
  if (!impl->visual || impl->visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || impl->screen->root_depth < 24)
    return fail("the X server's screen is not a true-colour screen of depth 24 or more");
  impl->internAtoms();
  std::array<char, 256> host{};
  // The array was zeroed and one byte is kept back, so a truncated name still ends in NUL.
  if (gethostname(host.data(), host.size() - 1) == 0) impl->hostName = host.data();
  impl->detectWindowManager();
  // Xft.dpi 144 gives 1.5; 72 gives 0.75, raised to 1; 480 gives 5, cut to 4.
  impl->scale =
      std::clamp(resourceDpi(impl->rootProperty(impl->atom(RESOURCE_MANAGER_), XCB_ATOM_STRING)) / 96, 1.0, 4.0);
  impl->setupKeyboard();
  impl->createHelper();
  impl->openInputMethod();
  // The runtime's screen: the real one, in 96-dpi pixels.
  screen().setPixelSize(std::max(1, impl->logical(impl->screen->width_in_pixels)),
                        std::max(1, impl->logical(impl->screen->height_in_pixels)));
  return std::unique_ptr<X11Display>(new X11Display(std::move(impl)));
}


// The X11 clipboard peer is built on the Impl and attached to the runtime's clipboard for as long
// as this display lives.
X11Display::X11Display(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)), clipboard_(makeX11Clipboard(*impl_)) {
  clipboard().setPeer(clipboard_.get());
}

X11Display::~X11Display() {
  // The peer is detached only if it is still this display's, so a peer attached later is left
  // alone.
  if (clipboard().peer() == clipboard_.get()) clipboard().setPeer(nullptr);
}

// Requests go out before events are read, so a report read afterwards cannot undo them. dirty is
// cleared before sync so that sync can set it again. seenActivity starts at ~0, so the first pump
// always repaints. alive() is checked after the flush to catch errors from this round.
bool X11Display::pump() {
  Impl& x = *impl_;
  if (!x.alive()) return false;
  x.sendRequests();
  const bool input = x.drain();
  const uint64_t activity = messageLoop().activity();
  const bool rerender = x.dirty || activity != x.seenActivity || input;
  x.seenActivity = activity;
  x.dirty = false;
  x.sync();
  x.paintAll(rerender || x.dirty);
  x.dirty = false;
  x.followTextFocus();
  xcb_flush(x.conn);
  x.alive();
  return input;
}

bool X11Display::awaitsPerson() const { return !impl_->broken && !impl_->shown.empty(); }

// On a broken connection it only sleeps until untilMs. The flush sends pending requests before
// blocking.
void X11Display::wait(std::optional<int64_t> untilMs) {
  Impl& x = *impl_;
  if (!x.alive()) {
    if (untilMs) Clock::waitUntil(*untilMs);
    return;
  }
  xcb_flush(x.conn);
  // xcb may already hold read events in its own queue, which poll on the socket would not report.
  // One is moved to `deferred`, and the wait returns at once.
  if (x.deferred.empty())
    if (xcb_generic_event_t* ev = xcb_poll_for_event(x.conn)) x.deferred.push_back(ev);
  if (!x.deferred.empty() || x.inputMethodQueued()) return;
  int timeout = -1;
  // -1 means no limit. A deadline already past gives 0, a poll that does not block, and the limit
  // is 60 s. For example, untilMs 250 ms away and a state expiry 100 ms away give 100.
  if (untilMs) timeout = static_cast<int>(std::clamp<int64_t>(*untilMs - Clock::nowMs(), 0, 60'000));
  if (const auto expiry = x.nextExpiry()) {
    // A state asked of the window manager that it has not shown: the pump
    // follows what it shows once the wait is over.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*expiry - std::chrono::steady_clock::now());
    const int ms = static_cast<int>(std::clamp<int64_t>(left.count(), 0, 60'000));
    timeout = timeout < 0 ? ms : std::min(timeout, ms);
  }
  // The companion's connection (the accessibility bus) and the input
  // method's wake the wait too.
  std::array<pollfd, 3> fds{pollfd{xcb_get_file_descriptor(x.conn), POLLIN, 0}, pollfd{-1, 0, 0}, pollfd{-1, 0, 0}};
  if (const DisplayCompanion* c = companion()) {
    fds[1] = pollfd{c->fd(), c->events(), 0};
    if (const auto due = c->dueMs()) {
      const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
      const int ms = static_cast<int>(std::clamp<int64_t>(*due - now, 0, 60'000));
      timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
  }
  if (const int im = x.inputMethodFd(); im >= 0) fds[2] = pollfd{im, POLLIN, 0};
  // Under the virtual clock it waits at most 10 ms of real time. When nothing arrived, the clock
  // itself is moved to untilMs.
  if (Clock::isVirtual() && untilMs) timeout = std::min(timeout, 10);
  const int ready = poll(fds.data(), fds.size(), timeout);
  if (ready == 0 && Clock::isVirtual() && untilMs) Clock::waitUntil(*untilMs);
}

void X11Display::invalidate() { impl_->dirty = true; }

// Also true for a window not yet mapped that the next pump will show: a top-level window of this
// process that draws itself.
bool X11Display::shows(HWND hwnd) const {
  if (impl_->broken) return false;
  if (impl_->shown.count(hwnd)) return true;
  // Shown at the next pump.
  Desktop& d = desktop();
  const Window* w = d.find(hwnd);
  return w && d.ownTopLevel(hwnd, *w) && impl_->drawsItself(*w);
}

uint32_t X11Display::windowOf(HWND hwnd) const {
  auto it = impl_->shown.find(hwnd);
  return it == impl_->shown.end() ? 0 : it->second.id;
}

bool X11Display::viewable(HWND hwnd) const {
  auto it = impl_->shown.find(hwnd);
  return it != impl_->shown.end() && it->second.viewable;
}

uint64_t X11Display::framesPainted() const { return impl_->frames; }
double X11Display::scale() const { return impl_->scale; }
bool X11Display::hasWindowManager() const { return impl_->windowManager; }

// Returns the shared empty `none` rather than a temporary, so the reference stays valid for the
// caller.
const RasterImage& X11Display::lastFrame(HWND hwnd) const {
  auto it = impl_->shown.find(hwnd);
  return it == impl_->shown.end() ? impl_->none : it->second.frame;
}

}  // namespace svx
