/*
 * Runs a private Xvfb server and a window manager as child processes for display tests, and drives
 * that server through an XCB connection that fakes input with XTest and reads back window state.
 * Xvfb learns its display number through a pipe passed to -displayfd. WindowManager takes that
 * display name and polls the server until the manager holds substructure redirect on the root and
 * actually manages a probe window. Person connects to the same display, and each method that sends
 * a request ends with sync(), so the server has handled the request before the test goes on. Both
 * process owners end their child in the destructor, and each child is also sent SIGTERM if its
 * parent dies.
 */
#include "tests/display/xvfb_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace svx::testing {

namespace {

// Owns one reply that xcb allocates with malloc. std::free on a null pointer does nothing, so a
// failed request needs no special case, and operator bool tells the caller whether it failed.
template <class T>
struct Reply {
  T* p;
  ~Reply() { std::free(p); }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// only_if_exists is 0, so the server creates an atom it does not know yet; 0 comes back only when
// the request itself fails.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> r{
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr)};
  return r ? r->atom : 0;
}

}  // namespace

// On a pipe or fork failure it returns with pid_ at -1 and name_ empty, so running() is false and
// the destructor does nothing.
Xvfb::Xvfb(const std::string& screen) {
  int fds[2];
  if (pipe(fds) != 0) return;
  const pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server goes with a test that dies
    close(fds[0]);
    // The write end stays open across exec, and Xvfb writes the display number it picked, ended by
    // a newline, to this descriptor.
    const std::string fd = std::to_string(fds[1]);
    // Only stdout and stderr go to /dev/null, which keeps the server's log out of the test output;
    // stdin is left as is.
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    // Reached only when execlp fails, for example with no Xvfb on PATH. The parent then sees end
    // of file on the pipe and name_ stays empty.
    _exit(127);
  }
  // The parent must drop its copy of the write end, or read would never see end of file after the
  // child exits and the parent would wait out the whole timeout.
  close(fds[1]);
  pid_ = pid;
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Each poll waits up to 10 s. The loop ends on a timeout, an error, end of file or the first
  // newline. The number can arrive in pieces: "1" and then "2\n" give "12\n".
  while (poll(&p, 1, 10000) > 0) {
    char buf[16];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
    if (number.find('\n') != std::string::npos) break;
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  // "12\n" is trimmed to "12" and gives ":12". If no number arrived, pid_ is still set, so the
  // destructor kills the child, but running() stays false.
  if (!number.empty()) name_ = ":" + number;
}

// The blocking waitpid reaps the server after SIGTERM, so no zombie is left behind.
Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

// Uses the root window of the first screen in the setup.
Person::Person(const std::string& display) {
  conn_ = xcb_connect(display.c_str(), nullptr);
  root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
}

Person::~Person() { xcb_disconnect(conn_); }

// GetInputFocus is a round trip. Replies come back in request order, so once this reply arrives
// the server has handled every earlier request on this connection. The reply itself is freed
// unread.
void Person::sync() {
  xcb_flush(conn_);
  std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

// Translates the window's (0, 0) into root coordinates. The result is {0, 0} if the request fails,
// for example when the window is gone.
std::pair<int, int> Person::origin(uint32_t window) {
  Reply<xcb_translate_coordinates_reply_t> r{
      xcb_translate_coordinates_reply(conn_, xcb_translate_coordinates(conn_, window, root_, 0, 0), nullptr)};
  return r ? std::pair<int, int>{r->dst_x, r->dst_y} : std::pair<int, int>{0, 0};
}

// With root as the window, the motion is absolute: the pointer goes to (x, y) on the screen.
void Person::moveTo(int x, int y) {
  xcb_test_fake_input(conn_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), 0);
  sync();
}

void Person::press(int button) {
  // The detail is the button number. The pointer stays where moveTo left it.
  xcb_test_fake_input(conn_, XCB_BUTTON_PRESS, static_cast<uint8_t>(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  sync();
}

void Person::release(int button) {
  xcb_test_fake_input(conn_, XCB_BUTTON_RELEASE, static_cast<uint8_t>(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                      0);
  sync();
}

// The 20 ms pauses space out the motion, the press and the release.
void Person::click(int x, int y, int button) {
  moveTo(x, y);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  press(button);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  release(button);
}

// The keys are pressed in the order given and released in reverse. Whether a symbol sits in a
// key's shifted column is not used here.
void Person::click(int x, int y, int button, const std::vector<uint32_t>& held) {
  std::vector<uint8_t> keys;
  for (uint32_t h : held) {
    bool shifted = false;
    keys.push_back(keycodeFor(h, shifted));
  }
  for (uint8_t k : keys) fakeKey(k, true);
  click(x, y, button);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) fakeKey(*it, false);
}

// Reads the whole mapping from min to max keycode. It is laid out in rows of `per` keysyms, one
// row per keycode, and only the first two columns (plain and shifted) count as a match. Example:
// with per = 4, index 13 is row 3, column 1, so it returns first + 3 with shifted true.
uint8_t Person::keycodeFor(uint32_t keysym, bool& shifted) {
  const xcb_setup_t* setup = xcb_get_setup(conn_);
  const uint8_t first = setup->min_keycode, last = setup->max_keycode;
  const int count = last - first + 1;
  Reply<xcb_get_keyboard_mapping_reply_t> map{xcb_get_keyboard_mapping_reply(
      conn_, xcb_get_keyboard_mapping(conn_, first, static_cast<uint8_t>(count)), nullptr)};
  if (!map) return 0;
  const int per = map->keysyms_per_keycode;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.p);
  int spare = -1;
  for (int k = 0; k < count; ++k) {
    bool empty = true;
    for (int l = 0; l < per; ++l) {
      const xcb_keysym_t s = syms[k * per + l];
      if (s != 0) empty = false;
      if (l < 2 && s == keysym) {
        shifted = l == 1;
        return static_cast<uint8_t>(first + k);
      }
    }
    // The first keycode whose row is all zero becomes the spare. Row 0 (min_keycode) is never
    // chosen.
    if (empty && spare < 0 && k > 0) spare = k;
  }
  // 0 when no key carries the symbol and none is free to take it.
  if (spare < 0) return 0;
  // The keyboard has no key for it: a spare key gets the symbol.
  std::vector<xcb_keysym_t> row(static_cast<size_t>(per), keysym);
  // Every column of the spare row gets the symbol, so the key gives it with or without Shift; that
  // is why shifted is false below.
  xcb_change_keyboard_mapping(conn_, 1, static_cast<uint8_t>(first + spare), static_cast<uint8_t>(per), row.data());
  sync();
  // Gives clients time to react to the mapping change before the key is pressed.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  shifted = false;
  return static_cast<uint8_t>(first + spare);
}

// Each key event is synced and then followed by a 5 ms pause.
void Person::fakeKey(uint8_t code, bool down) {
  xcb_test_fake_input(conn_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  sync();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Order: held modifiers down in the order given, Shift if the symbol is only in a shifted column,
// the key down and up, then Shift up and the modifiers up in reverse.
void Person::key(uint32_t keysym, std::vector<uint32_t> held) {
  bool shifted = false;
  std::vector<uint8_t> modifiers;
  for (uint32_t h : held) {
    bool s = false;
    modifiers.push_back(keycodeFor(h, s));
  }
  const uint8_t code = keycodeFor(keysym, shifted);
  bool shiftDummy = false;
  // shift is 0 when no key carries Shift_L and none is spare; the Shift press is then skipped.
  const uint8_t shift = shifted ? keycodeFor(0xffe1, shiftDummy) : 0;  // Shift_L
  for (uint8_t m : modifiers) fakeKey(m, true);
  if (shift) fakeKey(shift, true);
  fakeKey(code, true);
  fakeKey(code, false);
  if (shift) fakeKey(shift, false);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) fakeKey(*it, false);
}

// A code point below 0x100 is used as the keysym itself (Latin-1). Any other code point is ORed
// with 0x01000000 to form a Unicode keysym: U+00E9 gives 0xE9, and U+20AC gives 0x010020AC.
void Person::type(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    uint32_t ch = text[i];
    // A surrogate pair is one character, with a keysym of its own.
    if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      ch = 0x10000 + ((ch - 0xD800) << 10) + (text[++i] - 0xDC00);
    key(ch < 0x100 ? ch : (0x01000000u | ch));
  }
}

// With an empty event mask, the X protocol delivers the event to the client that created the
// window, which is where a delete request must go.
void Person::close(uint32_t window) {
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = window;
  ev.type = internAtom(conn_, "WM_PROTOCOLS");
  ev.data.data32[0] = internAtom(conn_, "WM_DELETE_WINDOW");
  ev.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(conn_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
  sync();
}

void Person::focus(uint32_t window) {
  // PointerRoot is the revert-to mode: if the window later becomes unviewable, focus falls back to
  // PointerRoot.
  xcb_set_input_focus(conn_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  sync();
}

void Person::destroy(uint32_t window) {
  xcb_destroy_window(conn_, window);
  sync();
}

void Person::resize(uint32_t window, int width, int height) {
  const uint32_t values[] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  // If another client holds substructure redirect on the window's parent, the server hands this to
  // that client as a ConfigureRequest instead of resizing the window.
  xcb_configure_window(conn_, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
  sync();
}

// 0 when the request fails. The focus can also be None or PointerRoot rather than a real window.
uint32_t Person::inputFocus() {
  Reply<xcb_get_input_focus_reply_t> r{xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)};
  return r ? r->focus : 0;
}

// Reads up to 1024 32-bit units (4096 bytes) of _NET_WM_NAME, of any type. The result is empty
// when the property is unset or the request fails.
std::string Person::title(uint32_t window) {
  const xcb_atom_t name = internAtom(conn_, "_NET_WM_NAME");
  Reply<xcb_get_property_reply_t> r{xcb_get_property_reply(
      conn_, xcb_get_property(conn_, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr)};
  if (!r) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(r.p)),
                     static_cast<size_t>(xcb_get_property_value_length(r.p)));
}

uint32_t Person::windowProperty(uint32_t window, const char* name) {
  Reply<xcb_get_property_reply_t> r{xcb_get_property_reply(
      conn_, xcb_get_property(conn_, 0, window, internAtom(conn_, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr)};
  // Only one 32-bit unit is requested. Anything that is missing, not format 32, or shorter than 4
  // bytes gives 0.
  if (!r || r->format != 32 || xcb_get_property_value_length(r.p) < 4) return 0;
  return *static_cast<const uint32_t*>(xcb_get_property_value(r.p));
}

// Requests a ZPixmap with all planes and reads each pixel as one 32-bit word, forcing the top byte
// to 0xFF. Pixels past the end of the reply keep their initial values, and a failed request gives
// an empty image.
RasterImage Person::pixels(uint32_t window, int width, int height) {
  RasterImage out(width, height);
  Reply<xcb_get_image_reply_t> r{xcb_get_image_reply(
      conn_,
      xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<uint16_t>(width),
                    static_cast<uint16_t>(height), ~0u),
      nullptr)};
  if (!r) return RasterImage();
  const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(r.p));
  const size_t n = static_cast<size_t>(xcb_get_image_data_length(r.p)) / 4;
  for (size_t i = 0; i < out.pixels.size() && i < n; ++i) out.pixels[i] = data[i] | 0xFF000000u;
  return out;
}

void Person::setRootResource(const std::string& text) {
  // Replaces the whole property on the root window, as an 8-bit string.
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, root_, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(text.size()), text.data());
  sync();
}

}  // namespace svx::testing

namespace svx::testing {

// Checks each PATH entry, or "/usr/bin:/bin" when PATH is unset. "/a:/b" checks "/a/prog" and then
// "/b/prog". After the last entry, at becomes size + 1 and the loop ends. An empty entry yields
// "/prog".
bool WindowManager::installed(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string file = dirs.substr(at, end - at) + "/" + program;
    if (access(file.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

WindowManager::WindowManager(const std::string& program, const std::string& display, bool ewmh,
                             const std::vector<std::pair<std::string, std::string>>& files) {
  // Every early return leaves running_ false. Once home_ is set, the destructor removes the
  // folder.
  if (!installed(program)) return;
  std::string folder = (std::filesystem::temp_directory_path() / "svx-wm-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place in the string's own buffer.
  if (!mkdtemp(folder.data())) return;
  home_ = folder;
  // Each name is a path relative to the home folder. Missing parent folders are created, and
  // errors are ignored.
  for (const auto& [name, text] : files) {
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream(path) << text;
  }
  const pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // HOME and all the XDG folders point at the one temporary folder, so the manager reads only
    // the files given here.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
      setenv(name, folder.c_str(), 1);
    setenv("DISPLAY", display.c_str(), 1);
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 2);
    // The program is looked up on PATH and given no arguments.
    execlp(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  pid_ = pid;
  // Up when it redirects the root's children (and, if it announces itself,
  // once it has: _NET_SUPPORTING_WM_CHECK comes last).
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_atom_t check = internAtom(c, "_NET_SUPPORTING_WM_CHECK");
  // Waits up to 10 s. all_event_masks is the union over every client, so this only shows that some
  // client took substructure redirect on the root. With ewmh it also waits until
  // _NET_SUPPORTING_WM_CHECK holds exactly one window, which is 4 bytes.
  running_ = eventually(
      [&] {
        Reply<xcb_get_window_attributes_reply_t> a{
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr)};
        Reply<xcb_get_property_reply_t> r{
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr)};
        return a && (a->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) &&
               (!ewmh || (r && xcb_get_property_value_length(r.p) == 4));
      },
      10000);
  if (running_) {
    // And at work: it manages a window that is mapped (sets WM_STATE); a
    // window mapped while it was still starting may be passed over, so the
    // probe is mapped again now and then. It has a place of its own: some
    // managers let the person place a window without one.
    const xcb_atom_t wmState = internAtom(c, "WM_STATE");
    // The probe uses a separate connection that is closed at the end of this constructor.
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::array<uint32_t, 18> hints{1 | 2, 0, 0, 10, 10};  // USPosition, USSize
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, probe, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        hints.size(), hints.data());
    // Managed once the probe carries a WM_STATE property of type WM_STATE holding at least one
    // 32-bit value.
    auto managed = [&] {
      Reply<xcb_get_property_reply_t> r{
          xcb_get_property_reply(c, xcb_get_property(c, 0, probe, wmState, wmState, 0, 2), nullptr)};
      return r && xcb_get_property_value_length(r.p) >= 4;
    };
    running_ = false;
    // Up to 20 tries of 500 ms each, about 10 s in all. Unmapping and mapping again sends the
    // manager a fresh map request.
    for (int attempt = 0; attempt < 20 && !running_; ++attempt) {
      xcb_unmap_window(c, probe);
      xcb_map_window(c, probe);
      xcb_flush(c);
      running_ = eventually(managed, 500);
    }
    xcb_destroy_window(c, probe);
    // A round trip, so the server has handled the destroy before the connection closes.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
  xcb_disconnect(c);
}

WindowManager::~WindowManager() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Some take long to end (fluxbox at times): a short wait, then the kill.
    const bool ended = eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 500);
    if (!ended) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  std::error_code ignored;
  // Removes the manager's home folder and everything written into it.
  if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
}

void Person::place(uint32_t window, int x, int y) {
  // Moves the window directly; as with resize, a manager that holds redirect on the parent gets
  // this as a request instead.
  const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
  xcb_configure_window(conn_, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
  sync();
}

void Person::moveResize(uint32_t window, int x, int y, int width, int height) {
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = window;
  ev.type = internAtom(conn_, "_NET_MOVERESIZE_WINDOW");
  // 0xF00 | 0x2000 is 0x2F00. The gravity bits stay 0, which means the window's own gravity.
  ev.data.data32[0] = 0xF00 | (2 << 12);  // x, y, width and height given, from a pager
  ev.data.data32[1] = static_cast<uint32_t>(x);
  ev.data.data32[2] = static_cast<uint32_t>(y);
  ev.data.data32[3] = static_cast<uint32_t>(width);
  ev.data.data32[4] = static_cast<uint32_t>(height);
  // Sent to the root with the substructure masks, because that is where a window manager listens
  // for these messages.
  xcb_send_event(conn_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  sync();
}

// Words 0 to 2 come from data, word 3 is fixed at 2, and word 4 stays 0.
void Person::tellManager(uint32_t window, const char* type, std::array<uint32_t, 3> data) {
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = window;
  ev.type = internAtom(conn_, type);
  for (std::size_t i = 0; i < data.size(); ++i) ev.data.data32[i] = data[i];
  ev.data.data32[3] = 2;  // from a pager
  xcb_send_event(conn_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  sync();
}

// Climbs parents until the next one is the root, for at most 16 steps. It returns the window
// itself when it is already top-level or the first query fails. A client inside a manager's frame
// gives the frame.
xcb_window_t Person::topLevel(xcb_window_t window) {
  xcb_window_t w = window;
  for (int depth = 0; depth < 16; ++depth) {
    Reply<xcb_query_tree_reply_t> t{xcb_query_tree_reply(conn_, xcb_query_tree(conn_, w), nullptr)};
    if (!t || t->parent == root_ || t->parent == XCB_NONE) break;
    w = t->parent;
  }
  return w;
}

// Translating the point from root to root puts the topmost top-level window under it in `child`,
// and that has to be `window`'s top-level. The point is then tested against `window`'s own width
// and height, which leaves out its border.
bool Person::showsAt(uint32_t window, int x, int y) {
  const auto x16 = static_cast<int16_t>(x), y16 = static_cast<int16_t>(y);
  Reply<xcb_translate_coordinates_reply_t> top{
      xcb_translate_coordinates_reply(conn_, xcb_translate_coordinates(conn_, root_, root_, x16, y16), nullptr)};
  if (!top || top->child != topLevel(window)) return false;
  Reply<xcb_translate_coordinates_reply_t> at{
      xcb_translate_coordinates_reply(conn_, xcb_translate_coordinates(conn_, root_, window, x16, y16), nullptr)};
  Reply<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr)};
  return at && g && at->dst_x >= 0 && at->dst_y >= 0 && at->dst_x < g->width && at->dst_y < g->height;
}

// The root's children come in bottom-to-top order. std::find returns n for a window that is not
// there, which makes the result false. Example: children [x, b, a] give at(a) = 2 and at(b) = 1,
// so the result is true.
bool Person::stackedAbove(uint32_t window, uint32_t other) {
  const xcb_window_t a = topLevel(window), b = topLevel(other);
  Reply<xcb_query_tree_reply_t> t{xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), nullptr)};
  if (!t) return false;
  const xcb_window_t* children = xcb_query_tree_children(t.p);
  const int n = xcb_query_tree_children_length(t.p);
  // Position of w in the bottom-to-top children list, or n when w is absent.
  const auto at = [&](xcb_window_t w) { return std::find(children, children + n, w) - children; };
  return at(a) < n && at(b) < n && at(a) > at(b);  // bottom to top
}

// White background, with button presses selected so that clicks on it reach this connection.
uint32_t Person::openWindow(int x, int y, int width, int height) {
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
  const xcb_window_t w = xcb_generate_id(conn_);
  const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_BUTTON_PRESS};
  xcb_create_window(conn_, XCB_COPY_FROM_PARENT, w, root_, static_cast<int16_t>(x), static_cast<int16_t>(y),
                    static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  // Placed where it asks, as a program with a place of its own is.
  std::array<uint32_t, 18> hints{};
  // The same 18-word WM_SIZE_HINTS layout as the probe: flags, x, y, width, height, and zeros
  // after that.
  hints[0] = 1 | 2;  // USPosition, USSize
  hints[1] = static_cast<uint32_t>(x);
  hints[2] = static_cast<uint32_t>(y);
  hints[3] = static_cast<uint32_t>(width);
  hints[4] = static_cast<uint32_t>(height);
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                      hints.size(), hints.data());
  static constexpr char name[] = "other";
  // sizeof name - 1 drops the terminating NUL, so 5 bytes are stored.
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof name - 1, name);
  xcb_map_window(conn_, w);
  sync();
  return w;
}

// Adds the border on both sides: a 200-pixel-wide frame with a 1-pixel border gives 202. x and y
// are relative to the parent, which is the root unless the climb stopped early.
Person::Geometry Person::frame(uint32_t window) {
  const xcb_window_t w = topLevel(window);
  Reply<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, w), nullptr)};
  if (!g) return {};
  const int border = g->border_width;
  return {g->x, g->y, g->width + 2 * border, g->height + 2 * border};
}

// The size comes from the window's own geometry (without its border), and the position from
// origin() in root coordinates.
Person::Geometry Person::client(uint32_t window) {
  Reply<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr)};
  if (!g) return {};
  const auto [x, y] = origin(window);
  return {x, y, g->width, g->height};
}

// Asks for up to 65536 32-bit units and returns them only if the format is 32. The byte length
// divided by 4 gives the count.
std::vector<uint32_t> Person::values(uint32_t window, const char* name) {
  Reply<xcb_get_property_reply_t> r{xcb_get_property_reply(
      conn_, xcb_get_property(conn_, 0, window, internAtom(conn_, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16),
      nullptr)};
  std::vector<uint32_t> out;
  if (r && r->format == 32) {
    const auto* p = static_cast<const uint32_t*>(xcb_get_property_value(r.p));
    out.assign(p, p + xcb_get_property_value_length(r.p) / 4);
  }
  return out;
}

uint32_t Person::atom(const char* name) { return internAtom(conn_, name); }

// An atom name that is not known yet is created by internAtom, and then simply fails to match.
bool Person::hasValue(uint32_t window, const char* property, const char* atom) {
  const std::vector<uint32_t> all = values(window, property);
  return std::find(all.begin(), all.end(), internAtom(conn_, atom)) != all.end();
}

// Like title() but for any property: up to 4096 raw bytes, or empty on failure.
std::string Person::text(uint32_t window, const char* property) {
  Reply<xcb_get_property_reply_t> r{xcb_get_property_reply(
      conn_, xcb_get_property(conn_, 0, window, internAtom(conn_, property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
      nullptr)};
  if (!r) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(r.p)),
                     static_cast<size_t>(xcb_get_property_value_length(r.p)));
}

}  // namespace svx::testing
