// The input method the desktop names (XMODIFIERS "@im=NAME"), reached
// through the XIM protocol as the X library speaks it, on a connection of
// its own: the keys typed into a text field go to it, the text it commits is
// typed, and what it is composing is shown at the field's caret (on the
// spot), or by the server itself where it cannot leave that to a program.
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <string_view>

#include "platform/automation/code_points.h"
#include "platform/automation/variant.h"
#include "platform/desktop/display_messages.h"
#include "platform/display/x11_display_impl.h"
#include "platform/graphics/form_render.h"
// Last: the X library's headers define names (None, Bool, Status) as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace svx {

namespace {

// The focused text field of a picture: the item drawn with a caret.
RenderItem* focusedField(RenderItem& item) {
  if (item.focused && item.caret >= 0 && (item.kind == RenderKind::TextBox || item.kind == RenderKind::ComboBox))
    return &item;
  for (RenderItem& child : item.children)
    if (RenderItem* found = focusedField(child)) return found;
  return nullptr;
}

// Runs `f` in the locale the environment names (LC_CTYPE): the X library
// opens an input method for the locale in force, and the servers serve only
// locales they know.
template <class F>
auto inUserLocale(F f) {
  const char* was = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = was ? was : "C";
  std::setlocale(LC_CTYPE, "");
  auto result = f();
  std::setlocale(LC_CTYPE, previous.c_str());
  return result;
}

}  // namespace

struct X11Display::Impl::InputMethod {
  X11Display::Impl& x;
  ::Display* dpy = nullptr;
  XIM im = nullptr;
  XIMStyle style = 0;
  // One input context: its client window the display's helper window, its
  // focus window the window whose text field has the focus.
  XIC ic = nullptr;
  xcb_window_t focus = 0;
  bool focused = false;
  // Whether the server takes key presses in this context: asked once, as
  // the answer waits for the server.
  std::optional<bool> keysWanted;
  std::optional<std::pair<int, int>> spot;  // the caret's place last given
  // The text being composed and the caret within it, in the window that
  // had the focus then.
  xcb_window_t composingIn = 0;
  std::u32string composition;
  int compositionCaret = 0;
  XICCallback start{}, draw{}, caret{}, done{};
  XIMCallback destroyed{};
  bool lost = false;  // the connection broke

  explicit InputMethod(X11Display::Impl& impl) : x(impl) {}
  // The context and the input method go with the connection: the server
  // lets them go when it sees the client's windows go. (Destroying them
  // first waits for the server's answer, which a server need not give.)
  ~InputMethod() { XCloseDisplay(dpy); }

  // The server came (or was there): the input method opens.
  static void instantiated(::Display*, XPointer self, XPointer) { reinterpret_cast<InputMethod*>(self)->open(); }

  void open() {
    if (im) return;
    im = inUserLocale([&] { return XOpenIM(dpy, nullptr, nullptr, nullptr); });
    if (!im) return;
    inUserLocale([&] {
      return XUnregisterIMInstantiateCallback(dpy, nullptr, nullptr, nullptr, &InputMethod::instantiated,
                                              reinterpret_cast<XPointer>(this));
    });
    destroyed = {reinterpret_cast<XPointer>(this), &InputMethod::closed};
    XSetIMValues(im, XNDestroyCallback, &destroyed, nullptr);
    // The composition drawn by this program when the server lets it,
    // else wherever the server shows it.
    XIMStyles* styles = nullptr;
    style = 0;
    if (!XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) && styles) {
      for (int i = 0; i < styles->count_styles; ++i) {
        const XIMStyle s = styles->supported_styles[i];
        if (s == (XIMPreeditCallbacks | XIMStatusNothing)) style = s;
        else if (s == (XIMPreeditNothing | XIMStatusNothing) && !style) style = s;
      }
      XFree(styles);
    }
    if (!style) {
      XCloseIM(std::exchange(im, nullptr));
      return;
    }
    create();
    x.dirty = true;
  }

  // The server went: the context with it; the next one is waited for.
  static void closed(XIM, XPointer self, XPointer) {
    auto* m = reinterpret_cast<InputMethod*>(self);
    m->im = nullptr;
    m->ic = nullptr;
    m->focus = 0;
    m->focused = false;
    m->keysWanted.reset();
    m->spot.reset();
    m->composition.clear();
    m->composingIn = 0;
    m->x.dirty = true;
    m->awaitServer();
  }

  // The X library watches for a server of the locale in force.
  void awaitServer() {
    inUserLocale([&] {
      return XRegisterIMInstantiateCallback(dpy, nullptr, nullptr, nullptr, &InputMethod::instantiated,
                                            reinterpret_cast<XPointer>(this));
    });
  }

  static int preeditStart(XIC, XPointer, XPointer) { return -1; }  // no limit to its length
  // The other callbacks' results are not read.

  static int preeditDraw(XIC ic, XPointer self, XPointer data) {
    auto* m = reinterpret_cast<InputMethod*>(self);
    const auto* d = reinterpret_cast<XIMPreeditDrawCallbackStruct*>(data);
    if (ic != m->ic || !m->focus) return 0;
    const xcb_window_t w = m->focus;
    if (m->composingIn != w) m->composition.clear();
    m->composingIn = w;
    // The characters from chg_first on, chg_length of them, give way to
    // the text given (none: they are removed).
    std::u32string text;
    if (d->text && d->text->length > 0) {
      if (d->text->encoding_is_wchar && d->text->string.wide_char) {
        for (unsigned short i = 0; i < d->text->length; ++i)
          text.push_back(static_cast<char32_t>(d->text->string.wide_char[i]));
      } else if (d->text->string.multi_byte) {
        // Multi-byte text in the locale's encoding: UTF-8 (the only kind
        // opened).
        text = codePoints(utf16(std::string_view(d->text->string.multi_byte)));
      }
    }
    const std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, d->chg_first)),
                                                    m->composition.size());
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, d->chg_length)),
                                                    m->composition.size() - first);
    m->composition.replace(first, count, text);
    m->compositionCaret = std::clamp(d->caret, 0, static_cast<int>(m->composition.size()));
    m->x.dirty = true;
    return 0;
  }

  static int preeditCaret(XIC ic, XPointer self, XPointer data) {
    auto* m = reinterpret_cast<InputMethod*>(self);
    auto* d = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(data);
    if (ic != m->ic || !m->composingIn) return 0;
    const int size = static_cast<int>(m->composition.size());
    switch (d->direction) {
      case XIMForwardChar: m->compositionCaret = std::min(size, m->compositionCaret + 1); break;
      case XIMBackwardChar: m->compositionCaret = std::max(0, m->compositionCaret - 1); break;
      case XIMAbsolutePosition: m->compositionCaret = std::clamp(d->position, 0, size); break;
      case XIMLineStart: m->compositionCaret = 0; break;
      case XIMLineEnd: m->compositionCaret = size; break;
      default: break;
    }
    d->position = m->compositionCaret;
    m->x.dirty = true;
    return 0;
  }

  static int preeditDone(XIC ic, XPointer self, XPointer) {
    auto* m = reinterpret_cast<InputMethod*>(self);
    if (ic != m->ic || !m->composingIn) return 0;
    m->composition.clear();
    m->composingIn = 0;
    m->x.dirty = true;
    return 0;
  }

  void create() {
    ::Window window = x.helper;
    if (style & XIMPreeditCallbacks) {
      start = {reinterpret_cast<XPointer>(this), &InputMethod::preeditStart};
      draw = {reinterpret_cast<XPointer>(this), &InputMethod::preeditDraw};
      caret = {reinterpret_cast<XPointer>(this), &InputMethod::preeditCaret};
      done = {reinterpret_cast<XPointer>(this), &InputMethod::preeditDone};
      XVaNestedList preedit = XVaCreateNestedList(0, XNPreeditStartCallback, &start, XNPreeditDrawCallback, &draw,
                                                  XNPreeditCaretCallback, &caret, XNPreeditDoneCallback, &done,
                                                  nullptr);
      ic = XCreateIC(im, XNInputStyle, style, XNClientWindow, window, XNFocusWindow, window, XNPreeditAttributes,
                     preedit, nullptr);
      XFree(preedit);
    } else {
      ic = XCreateIC(im, XNInputStyle, style, XNClientWindow, window, XNFocusWindow, window, nullptr);
    }
    focus = 0;
    focused = false;
    keysWanted.reset();
    spot.reset();
  }

  // The context follows the window whose text field has the focus (0:
  // none): its focus window, the caret's place there.
  void follow(xcb_window_t w, std::optional<std::pair<int, int>> caretPlace) {
    if (!ic) return;
    if (w && w != focus) {
      ::Window window = w;
      XSetICValues(ic, XNFocusWindow, window, nullptr);
      focus = w;
      spot.reset();
    }
    if (w && caretPlace && caretPlace != spot) {
      spot = caretPlace;
      XPoint point{static_cast<short>(caretPlace->first), static_cast<short>(caretPlace->second)};
      XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &point, nullptr);
      XSetICValues(ic, XNPreeditAttributes, preedit, nullptr);
      XFree(preedit);
    }
    const bool typing = w != 0;
    if (typing != focused) {
      focused = typing;
      if (typing) XSetICFocus(ic);
      else XUnsetICFocus(ic);
    }
  }

  // A key event of the display's connection, as the X library has it.
  XKeyEvent keyEvent(const xcb_key_press_event_t& e, bool press) const {
    XKeyEvent k{};
    k.type = press ? KeyPress : KeyRelease;
    k.display = dpy;
    k.window = e.event;
    k.root = e.root;
    k.subwindow = e.child;
    k.time = e.time;
    k.x = e.event_x;
    k.y = e.event_y;
    k.x_root = e.root_x;
    k.y_root = e.root_y;
    k.state = e.state;
    k.keycode = e.detail;
    k.same_screen = e.same_screen;
    return k;
  }

  static xcb_key_press_event_t xcbEvent(const XKeyEvent& k) {
    xcb_key_press_event_t e{};
    e.response_type = k.type == KeyPress ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    e.detail = static_cast<xcb_keycode_t>(k.keycode);
    e.time = static_cast<xcb_timestamp_t>(k.time);
    e.root = static_cast<xcb_window_t>(k.root);
    e.event = static_cast<xcb_window_t>(k.window);
    e.child = static_cast<xcb_window_t>(k.subwindow);
    e.root_x = static_cast<int16_t>(k.x_root);
    e.root_y = static_cast<int16_t>(k.y_root);
    e.event_x = static_cast<int16_t>(k.x);
    e.event_y = static_cast<int16_t>(k.y);
    e.state = static_cast<uint16_t>(k.state);
    e.same_screen = static_cast<uint8_t>(k.same_screen);
    return e;
  }
};

void X11Display::Impl::InputMethodDeleter::operator()(InputMethod* m) const { std::default_delete<InputMethod>()(m); }

void X11Display::Impl::closeInputMethod() {
  if (!inputMethod) return;
  if (!inputMethod->lost) {
    XSync(inputMethod->dpy, False);
    pumpInputMethod();
  }
  inputMethod.reset();
}

void X11Display::Impl::openInputMethod() {
  // None named: nothing to connect to, and nothing done.
  const char* modifiers = std::getenv("XMODIFIERS");
  if (!modifiers || !std::strstr(modifiers, "@im=") || std::strstr(modifiers, "@im=none")) return;
  // Text from the X library comes in the locale's encoding: UTF-8 alone is
  // taken.
  const bool usable = inUserLocale([] {
    const char* codeset = nl_langinfo(CODESET);
    return XSupportsLocale() && codeset && std::strcmp(codeset, "UTF-8") == 0 && XSetLocaleModifiers("") != nullptr;
  });
  if (!usable) return;
  std::unique_ptr<InputMethod, InputMethodDeleter> m(std::make_unique<InputMethod>(*this).release());
  m->dpy = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
  if (!m->dpy) return;
  // The X library's errors end the process by default: a request about a
  // window of a server that went is no reason to, nor is a lost connection
  // (the display's own connection notices it too).
  XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  XSetIOErrorExitHandler(
      m->dpy, [](::Display*, void* self) { static_cast<InputMethod*>(self)->lost = true; }, m.get());
  inputMethod = std::move(m);
  // Opened now when its server is there, else when it comes.
  inputMethod->awaitServer();
  XFlush(inputMethod->dpy);
}

int X11Display::Impl::inputMethodFd() const {
  return inputMethod && !inputMethod->lost ? ConnectionNumber(inputMethod->dpy) : -1;
}

bool X11Display::Impl::inputMethodQueued() const {
  return inputMethod && !inputMethod->lost && XEventsQueued(inputMethod->dpy, QueuedAlready) > 0;
}

bool X11Display::Impl::pumpInputMethod() {
  if (!inputMethod || inputMethod->lost) return false;
  InputMethod& m = *inputMethod;
  bool input = false;
  while (!m.lost && XPending(m.dpy) > 0) {
    XEvent ev;
    XNextEvent(m.dpy, &ev);
    if (XFilterEvent(&ev, None)) continue;
    if (ev.type != KeyPress && ev.type != KeyRelease) continue;
    std::string text;
    if (ev.type == KeyPress && m.ic) {
      // Looked up for every press: the text committed (keycode 0), and the
      // library's answer to a server that waits for one.
      text.resize(64);
      KeySym sym = 0;
      Status status = 0;
      int n = Xutf8LookupString(m.ic, &ev.xkey, text.data(), static_cast<int>(text.size()), &sym, &status);
      if (status == XBufferOverflow) {
        text.resize(static_cast<std::size_t>(n));
        n = Xutf8LookupString(m.ic, &ev.xkey, text.data(), n, &sym, &status);
      }
      text.resize(status == XLookupChars || status == XLookupBoth ? static_cast<std::size_t>(std::max(n, 0)) : 0);
    }
    if (ev.xkey.keycode == 0) {
      const HWND hwnd = target(static_cast<xcb_window_t>(ev.xkey.window));
      if (!text.empty() && hwnd && takesInput(hwnd)) {
        postText(hwnd, utf16(text), 0);
        input = true;
      }
      continue;
    }
    // A key the input method did not take: handled as any other.
    if (key(InputMethod::xcbEvent(ev.xkey), ev.type == KeyPress, true)) input = true;
  }
  return input;
}

bool X11Display::Impl::toInputMethod(const xcb_key_press_event_t& e, bool press) {
  if (!inputMethod || !inputMethod->im || inputMethod->lost) return false;
  InputMethod& m = *inputMethod;
  // A key the server sent back waits in the input method's queue, and the
  // X library lets the next key it filters pass unfiltered, taking it for
  // that one: the keys sent back are handled first, in their order.
  if (XEventsQueued(m.dpy, QueuedAlready) > 0) {
    pumpInputMethod();
    if (!inputMethod || !m.im || m.lost) return false;
  }
  if (!m.ic || !m.focused || m.focus != e.event) return false;
  XEvent ev;
  ev.xkey = m.keyEvent(e, press);
  const bool taken = XFilterEvent(&ev, None);
  XFlush(m.dpy);
  return taken;
}

void X11Display::Impl::followTextFocus() {
  if (!inputMethod || !inputMethod->im || inputMethod->lost) return;
  InputMethod& m = *inputMethod;
  xcb_window_t typing = 0;
  std::optional<std::pair<int, int>> caret;
  if (auto it = shown.find(target(focusWindow)); it != shown.end() && it->second.caret) {
    typing = it->second.id;
    caret = it->second.caret;
  }
  // The caret's place goes with the focus, as a text field takes it, not
  // at each key: a request waits for the server's answer, and a server that
  // sent a key back waits for the program's.
  if (typing == m.focus && m.focused) caret.reset();
  const bool asks = m.ic && typing && (typing != m.focus || (caret && caret != m.spot));
  if (asks) {
    // What the server sent is handled first: it may be waiting for an
    // answer before it reads the request.
    XSync(m.dpy, False);
    pumpInputMethod();
    if (!inputMethod || !m.im || m.lost) return;
  }
  m.follow(typing, caret);
  if (m.ic && !m.keysWanted) {
    unsigned long wanted = 0;
    m.keysWanted = !XGetICValues(m.ic, XNFilterEvents, &wanted, nullptr) && (wanted & KeyPressMask) != 0;
  }
  XFlush(m.dpy);
}

void X11Display::Impl::dropContext(xcb_window_t w) {
  if (!inputMethod || inputMethod->lost) return;
  InputMethod& m = *inputMethod;
  if (m.composingIn == w) {
    m.composingIn = 0;
    m.composition.clear();
  }
  if (m.focus != w) return;
  // What the server sent first is answered: it may wait for that.
  XSync(m.dpy, False);
  pumpInputMethod();
  m.follow(0, std::nullopt);
  ::Window window = helper;
  if (m.ic) XSetICValues(m.ic, XNFocusWindow, window, nullptr);
  m.focus = 0;
  XFlush(m.dpy);
}

void X11Display::Impl::showComposition(xcb_window_t w, RenderItem& item) const {
  if (!inputMethod || inputMethod->composingIn != w || inputMethod->composition.empty()) return;
  const InputMethod& m = *inputMethod;
  RenderItem* field = focusedField(item);
  if (!field) return;
  // At the caret, in place of the selection's highlight.
  const std::u16string text = utf16Units(m.composition);
  const int at = std::clamp(field->caret, 0, static_cast<int>(field->text.size()));
  field->text.insert(static_cast<std::size_t>(at), text);
  field->compositionStart = at;
  field->compositionLength = static_cast<int>(text.size());
  const std::u32string_view beforeCaret =
      std::u32string_view(m.composition).substr(0, static_cast<std::size_t>(m.compositionCaret));
  field->caret = at + static_cast<int>(utf16Units(beforeCaret).size());
  field->selectionLength = 0;
}

bool X11Display::inputMethodTakesKeys(HWND hwnd) const {
  const auto& m = impl_->inputMethod;
  auto it = impl_->shown.find(hwnd);
  return m && m->ic && m->focused && m->keysWanted.value_or(false) && it != impl_->shown.end() &&
         m->focus == it->second.id;
}

std::u16string X11Display::composition(HWND hwnd) const {
  const auto& m = impl_->inputMethod;
  auto it = impl_->shown.find(hwnd);
  if (!m || it == impl_->shown.end() || it->second.id != m->composingIn) return {};
  return utf16Units(m->composition);
}

}  // namespace svx
