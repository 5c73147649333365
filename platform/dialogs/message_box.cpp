#include "platform/dialogs/message_box.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/automation/coerce.h"
#include "platform/automation/error.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/display.h"
#include "platform/desktop/display_messages.h"
#include "platform/desktop/message_loop.h"
#include "platform/desktop/modal_owner.h"
#include "platform/dialogs/dialog_window.h"
#include "platform/forms/text_box.h"
#include "platform/graphics/access_key.h"
#include "platform/graphics/form_render.h"
#include "platform/graphics/units.h"
#include "platform/system/app.h"
#include "platform/system/screen.h"

namespace svx {

// A person at a message box's window: the button held and the one focused.
struct BoxPerson {
  int32_t pressed = 0;
  int32_t focused = 0;  // the button with the focus; 0: the default one
};

namespace {

constexpr UINT kTakeAnswer = WM_USER + 0x210;  // the box's own: look for its answer
constexpr int32_t kButtonSetMask = 0x0F;
constexpr int32_t kDefaultButtonMask = 0x0F00;
constexpr int32_t kIconMask = 0x00F0;

// The buttons of each button set, left to right.
constexpr std::array<std::array<int32_t, 3>, 6> kButtonSets = {{
    {vbOK, 0, 0},
    {vbOK, vbCancel, 0},
    {vbAbort, vbRetry, vbIgnore},
    {vbYes, vbNo, vbCancel},
    {vbYes, vbNo, 0},
    {vbRetry, vbCancel, 0},
}};

int32_t defaultButton(int32_t style) {
  const auto& set = kButtonSets[static_cast<size_t>(style & kButtonSetMask)];
  const size_t wanted = static_cast<size_t>((style & kDefaultButtonMask) >> 8);
  return wanted < set.size() && set[wanted] != 0 ? set[wanted] : set[0];
}

// The icon the style word asks for; none for no icon bits or a
// combination that names no icon.
MessageIconKind iconOf(int32_t style) {
  const int32_t bits = (style & kIconMask) >> 4;
  return bits >= 1 && bits <= 4 ? static_cast<MessageIconKind>(bits) : MessageIconKind::None;
}

// Box sizes in pixels.
constexpr int kMessageBoxWidth = 320;
constexpr int kMessageBoxHeight = 130;
constexpr int kInputBoxWidth = 375;
constexpr int kInputBoxHeight = 160;  // room for a text field's context menu, whole

// Centred over the owner while it is on the screen, else on the screen (an
// input box a third down); an input box at a position given stays there.
// Kept on the screen.
WindowRect placement(const ShownBox& box) {
  const Screen& s = screen();
  const int screenW = static_cast<int>(s.width() / s.twipsPerPixelX());
  const int screenH = static_cast<int>(s.height() / s.twipsPerPixelY());
  const bool message = box.kind == DialogKind::MessageBox;
  const int w = message ? kMessageBoxWidth : kInputBoxWidth, h = message ? kMessageBoxHeight : kInputBoxHeight;
  WindowRect r{(screenW - w) / 2, message ? (screenH - h) / 2 : screenH / 3 - h / 2, w, h};
  const Window* owner = desktop().find(box.owner);
  if (owner && owner->visible() && !owner->iconic()) {
    r.x = std::clamp(owner->rect.x + (owner->rect.cx - w) / 2, 0, std::max(0, screenW - w));
    r.y = std::clamp(owner->rect.y + (owner->rect.cy - h) / 2, 0, std::max(0, screenH - h));
  }
  auto toPixels = [](double twips, float tpp) {
    const double px = std::round(twips / tpp);
    return static_cast<int32_t>(std::clamp(px, -1e6, 1e6));
  };
  if (box.xPos) r.x = toPixels(*box.xPos, s.twipsPerPixelX());
  if (box.yPos) r.y = toPixels(*box.yPos, s.twipsPerPixelY());
  return r;
}

// The buttons' captions by result; '&' marks the letter that presses the
// button (alone or with Alt).
constexpr std::array<std::u16string_view, 8> kButtonNames = {u"",       u"OK",      u"Cancel", u"&Abort",
                                                             u"&Retry", u"&Ignore", u"&Yes",   u"&No"};

// What a person sees of a message box: its client area in pixels, the
// buttons, the prompt and the icon.
struct BoxLook {
  struct Button {
    int32_t result = 0;
    RenderRect rect;  // twips
  };
  std::vector<Button> buttons;
  RenderRect prompt;
  RenderRect icon;  // message boxes with an icon
};

BoxLook boxLook(const ShownBox& box, int clientW, int clientH) {
  auto tw = [](double px) { return pixelsToTwips(px); };
  BoxLook look;
  constexpr double bw = 75, bh = 23, gap = 6;
  std::vector<int32_t> results;
  for (int32_t r : kButtonSets[static_cast<size_t>(box.buttons & kButtonSetMask)])
    if (r != 0) results.push_back(r);
  const double total = results.size() * bw + (results.size() - 1) * gap;
  double x = std::floor((clientW - total) / 2);
  for (int32_t r : results) {
    look.buttons.push_back({r, {tw(x), tw(clientH - bh - 10), tw(bw), tw(bh)}});
    x += bw + gap;
  }
  // An icon sits at the top left; the text moves to its right.
  constexpr double iconSide = 32, margin = 12;
  const double textLeft = iconOf(box.buttons) == MessageIconKind::None ? margin : 2 * margin + iconSide;
  if (textLeft != margin) look.icon = {tw(margin), tw(margin), tw(iconSide), tw(iconSide)};
  look.prompt = {tw(textLeft), tw(margin), tw(std::max(1.0, clientW - textLeft - margin)),
                 tw(std::max(1.0, clientH - bh - 34))};
  return look;
}

bool inside(const RenderRect& r, double x, double y) {
  return x >= r.left && y >= r.top && x < r.left + r.width && y < r.top + r.height;
}

// The input box's design: the prompt at the top left, wrapped; OK and
// Cancel at the right; the field across the bottom. `r` is the window.
FormDesign inputBoxDesign(const ShownBox& box, const WindowRect& r) {
  using dialog_design::part;
  using dialog_design::v;
  using K = ControlKind;
  auto tw = [](double px) { return pixelsToTwips(px); };
  const int w = std::max(1, r.cx - 8), h = std::max(1, r.cy - 28);
  constexpr int bw = 75, bh = 23, gap = 6, margin = 9;
  FormDesign f;
  f.name = u"InputBox";
  f.caption = box.title;
  f.clientLeft = tw(r.x + 4);
  f.clientTop = tw(r.y + 24);
  f.clientWidth = tw(w);
  f.clientHeight = tw(h);
  f.borderStyle = FormBorderStyle::FixedDialog;
  f.showInTaskbar = false;
  auto caption = [](BStr c) { return v(u"Caption", Variant(std::move(c))); };
  auto tab = [](int16_t i) { return v(u"TabIndex", Variant::i2(i)); };
  // The prompt comes just before the field in tab order: it names the field.
  f.controls = {
      part(u"Prompt", K::Label, tw(margin), tw(margin), tw(std::max(1, w - bw - 3 * margin)), tw(std::max(1, h - 48)),
           {caption(box.prompt), v(u"UseMnemonic", Variant(false)), tab(0)}),
      part(u"OK", K::CommandButton, tw(w - bw - margin), tw(margin), tw(bw), tw(bh),
           {caption(u"OK"), v(u"Default", Variant(true)), tab(2)}),
      part(u"Cancel", K::CommandButton, tw(w - bw - margin), tw(margin + bh + gap), tw(bw), tw(bh),
           {caption(u"Cancel"), v(u"Cancel", Variant(true)), tab(3)}),
      part(u"Field", K::TextBox, tw(margin), tw(h - 30), tw(w - 2 * margin), tw(21),
           {v(u"Text", Variant(box.defaultText)), tab(1)}),
  };
  return f;
}

}  // namespace

// The input box's form: a person answers it through its controls as on any
// form; the responder answers it for a scripted user or with its default.
class InputBoxForm final : public CommonDialogWindow {
 public:
  InputBoxForm(const ShownBox& box, const WindowRect& r) : CommonDialogWindow(inputBoxDesign(box, r), u"InputBox") {}

  // Looks for a scripted or default answer (`opening`: the box has just
  // opened); returns whether the box ended with one.
  std::function<bool(bool opening)> lookForAnswer;
  // A person confirmed the text (true) or cancelled.
  std::function<void(bool confirmed, BStr text)> personAnswers;

  TextBox& field() { return element<TextBox>(u"Field"); }

  // An answer given for the person: the field shows it as the box ends.
  void settle(const ShownBox& box) {
    if (!box.cancelled) field().setText(box.text);
    end(!box.cancelled);
  }

 protected:
  // The field opens with its default text selected, so typing replaces it.
  void opened() override {
    field().setSelStart(0);
    field().setSelLength(static_cast<int32_t>(field().text().size()));
    PostMessageA(hWnd(), kTakeAnswer, 0, 0);
  }
  bool awaitsAnswer() override { return true; }  // lookForAnswer decides when none can come

  LRESULT onOwnMessage(UINT msg, WPARAM, LPARAM) override {
    if (msg == kTakeAnswer && !ended()) lookForAnswer(true);
    return 0;
  }

  void onControlEvent(ControlArray& array, ControlEvent event, int16_t&, std::span<Variant>) override {
    if (event != ControlEvent::Click || ended()) return;
    const bool ok = array.name() == u"OK";
    if (!ok && array.name() != u"Cancel") return;
    personAnswers(ok, ok ? field().text() : BStr());
    end(ok);
  }

  // The close box cancels, as Cancel does.
  void onQueryUnload(int16_t&, int16_t& unloadMode) override {
    if (unloadMode == vbFormControlMenu && !ended()) personAnswers(false, {});
  }
};

void DialogResponder::resetOwn() { wait_ = false; }

void DialogResponder::queueAnswer(DialogKind kind, const Variant& value) {
  BoxAnswer a(kind);
  if (kind == DialogKind::MessageBox) {
    a.button = toI4(value);
    if (a.button < vbOK || a.button > vbNo) raise(err::InvalidProcedureCall);
  } else {
    a.text = toBStr(value);
  }
  queue(std::move(a));
}

void DialogResponder::queueCancel(DialogKind kind) { queue(BoxAnswer(kind, true)); }

bool DialogResponder::takeQueued(std::size_t index) {
  const DialogKind kind = session(index).kind;
  const std::optional<BoxAnswer> a = takeFirst([kind](const BoxAnswer& q) { return q.kind == kind; });
  if (!a) return false;
  apply(index, *a, AnswerSource::Scripted);
  return true;
}

void DialogResponder::apply(std::size_t index, const BoxAnswer& a, AnswerSource source) {
  ShownBox& box = session(index);
  box.source = source;
  box.cancelled = a.cancel;
  if (box.kind == DialogKind::MessageBox) {
    box.button = a.cancel ? vbCancel : a.button;
  } else {
    box.text = a.cancel ? BStr() : a.text;
  }
}

void DialogResponder::applyDefault(std::size_t index) {
  const ShownBox& box = session(index);
  BoxAnswer a(box.kind);
  a.button = box.kind == DialogKind::MessageBox ? defaultButton(box.buttons) : 0;
  a.text = box.defaultText;
  apply(index, a, AnswerSource::Default);
}

const ShownBox& DialogResponder::show(ShownBox box) {
  Desktop& d = desktop();
  const HWND previousActive = d.find(d.active) ? d.active : 0;
  const HWND owner = previousActive ? previousActive : d.applicationWindow();
  box.owner = owner;
  box.topmost = (box.buttons & vbSystemModal) != 0;
  box.open = true;
  box.source = AnswerSource::None;
  const std::size_t index = record(std::move(box));
  if (session(index).kind == DialogKind::InputBox) return showInputBox(index);

  auto answered = [this, index] { return session(index).source != AnswerSource::None; };
  WindowSpec spec;
  spec.className = "SvxMessageBox";
  spec.caption = utf8(session(index).title);
  spec.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  spec.exStyle = session(index).topmost ? WS_EX_TOPMOST : 0;
  spec.owner = owner;
  spec.rect = placement(session(index));
  auto person = std::make_shared<BoxPerson>();
  spec.handler = [this, index, answered, person](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == kTakeAnswer && !answered() && !takeQueued(index) && !wait_ && !display().shows(hwnd))
      applyDefault(index);
    if (!session(index).open || answered()) return 0;
    return personAt(index, *person, hwnd, msg, wParam, lParam);
  };
  const HWND window = d.createWindow(spec);
  session(index).window = window;
  std::optional<Opened> opened;
  opened.emplace(*this, index, [this, index](ShownBox& b) {
    // Gone without an answer: the window was destroyed, or the loop failed.
    if (b.source == AnswerSource::None) apply(index, BoxAnswer(b.kind, true), AnswerSource::Closed);
  });

  const ModalScope modal(window, owner);  // hands the activation back after Close
  struct Close {
    std::optional<Opened>& opened;
    HWND window;
    ~Close() {
      opened.reset();
      DestroyWindow(window);
    }
  } close{opened, window};
  d.showWindow(window, SW_SHOW);
  PostMessageA(window, kTakeAnswer, 0, 0);

  messageLoop().runModalLoop(
      [answered, window] { return answered() || !desktop().find(window); },
      [this, index, answered] {
        // Idle: an answer queued meanwhile is taken; with nothing left that
        // could give one, the user takes the default.
        if (answered()) return false;
        if (takeQueued(index)) return true;
        if (messageLoop().timerCount() != 0 || display().shows(session(index).window)) return false;
        applyDefault(index);
        return true;
      });
  return session(index);
}

const ShownBox& DialogResponder::showInputBox(std::size_t index) {
  auto form = makeRef<InputBoxForm>(session(index), placement(session(index)));
  InputBoxForm& f = *form;
  auto answered = [this, index] { return session(index).source != AnswerSource::None; };
  // An answer queued is taken; without one the user takes the default at
  // once, or, waiting for answers, when nothing is left that could give one.
  // Nobody takes it while a display shows the box to a person.
  f.lookForAnswer = [this, index, &f, answered](bool opening) {
    if (answered() || f.ended()) return false;
    if (!takeQueued(index)) {
      if (display().shows(f.hWnd()) || (opening ? wait_ : messageLoop().timerCount() != 0)) return false;
      applyDefault(index);
    }
    f.settle(session(index));
    return true;
  };
  f.personAnswers = [this, index, answered](bool confirmed, BStr text) {
    if (answered()) return;
    BoxAnswer a(DialogKind::InputBox, !confirmed);
    a.text = std::move(text);
    apply(index, a, AnswerSource::Person);
  };
  const Opened opened(*this, index, [this, index](ShownBox& b) {
    // Gone without an answer: the window was destroyed, or the loop failed.
    if (b.source == AnswerSource::None) apply(index, BoxAnswer(b.kind, true), AnswerSource::Closed);
  });
  f.load();
  session(index).window = f.hWnd();
  f.runModal(session(index).owner, [&f] { return f.lookForAnswer(false); });
  return session(index);
}

LRESULT DialogResponder::personAt(std::size_t index, BoxPerson& person, HWND hwnd, UINT msg, WPARAM wParam,
                                  LPARAM lParam) {
  const ShownBox& box = session(index);
  const Window* w = desktop().find(hwnd);
  if (!w) return 0;
  const int clientW = std::max(1, w->rect.cx - 8), clientH = std::max(1, w->rect.cy - 28);
  const BoxLook look = boxLook(box, clientW, clientH);
  const int32_t defaultResult = defaultButton(box.buttons);
  const bool hasCancel = std::ranges::any_of(look.buttons, [](const auto& b) { return b.result == vbCancel; });
  auto finish = [&](int32_t result) {
    BoxAnswer a(box.kind);
    a.button = result;
    apply(index, a, AnswerSource::Person);
  };
  const auto [px, py] = unpackPoint(lParam);
  const double x = pixelsToTwips(px), y = pixelsToTwips(py);
  auto buttonAt = [&](double bx, double by) -> int32_t {
    for (const auto& b : look.buttons)
      if (inside(b.rect, bx, by)) return b.result;
    return 0;
  };
  const int32_t current = person.focused ? person.focused : defaultResult;
  switch (msg) {
    case WM_PRINTCLIENT: {
      if (!lParam) return 0;
      RenderItem& root = *reinterpret_cast<RenderItem*>(lParam);
      root = dialogBoxPicture(RenderRect{0, 0, pixelsToTwips(clientW), pixelsToTwips(clientH)}, box.title);
      RenderItem prompt;
      prompt.kind = RenderKind::Label;
      prompt.rect = look.prompt;
      prompt.text = box.prompt;
      prompt.border = false;
      prompt.transparent = true;
      root.children.push_back(prompt);
      if (iconOf(box.buttons) != MessageIconKind::None) {
        RenderItem icon;
        icon.kind = RenderKind::MessageIcon;
        icon.rect = look.icon;
        icon.value = static_cast<int>(iconOf(box.buttons));
        root.children.push_back(icon);
      }
      for (const auto& b : look.buttons) {
        RenderItem button;
        button.kind = RenderKind::CommandButton;
        button.rect = b.rect;
        button.text = BStr(kButtonNames[static_cast<size_t>(b.result)]);
        button.accessKeys = true;
        button.isDefault = b.result == current;
        button.focused = b.result == current;
        root.children.push_back(button);
      }
      return 1;
    }
    case WM_LBUTTONDOWN:
      person.pressed = buttonAt(x, y);
      if (person.pressed) person.focused = person.pressed;
      return 0;
    case WM_LBUTTONUP: {
      const int32_t released = buttonAt(x, y);
      if (released && released == std::exchange(person.pressed, 0)) finish(released);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == 13 || wParam == 32) {
        // Enter and Space press the button with the focus: the default one
        // until Tab or an arrow moves it.
        finish(current);
      } else if (wParam == 27 && (hasCancel || look.buttons.size() == 1)) {
        finish(hasCancel ? vbCancel : vbOK);
      } else if (wParam == 9 || (wParam >= 37 && wParam <= 40 && (lParam & 6) == 0)) {
        // Tab and the arrows move the focus, and the default with it, round
        // the buttons: Shift+Tab, Left and Up back, the others on.
        const auto it = std::ranges::find_if(look.buttons, [&](const BoxLook::Button& b) { return b.result == current; });
        const std::size_t n = look.buttons.size();
        const auto at = it == look.buttons.end() ? 0 : static_cast<std::size_t>(it - look.buttons.begin());
        const bool back = wParam == 9 ? (lParam & 1) != 0 : wParam == 37 || wParam == 38;
        person.focused = look.buttons[(at + (back ? n - 1 : 1)) % n].result;
      } else if ((lParam & 2) == 0) {
        // A button's letter presses it.
        const auto letter = std::ranges::find_if(look.buttons, [&](const BoxLook::Button& b) {
          return accessKeyOf(kButtonNames[static_cast<size_t>(b.result)]) == static_cast<char16_t>(wParam);
        });
        if (letter != look.buttons.end()) finish(letter->result);
      }
      return 0;
    case WM_CLOSE:
      if (hasCancel || look.buttons.size() == 1) finish(hasCancel ? vbCancel : vbOK);
      return 0;
    default:
      return 0;
  }
}

DialogResponder& dialogResponder() {
  static DialogResponder instance;
  return instance;
}

int32_t MsgBox(const Variant& prompt, const Variant& buttons, const Variant& title) {
  ShownBox box;
  box.kind = DialogKind::MessageBox;
  box.prompt = toBStr(prompt);
  box.buttons = buttons.isMissing() ? vbOKOnly : toI4(buttons);
  box.title = title.isMissing() ? app().title() : toBStr(title);
  if ((box.buttons & kButtonSetMask) >= static_cast<int32_t>(kButtonSets.size())) raise(err::InvalidProcedureCall);
  return dialogResponder().show(std::move(box)).button;
}

BStr InputBox(const Variant& prompt, const Variant& title, const Variant& defaultText, const Variant& xPos,
              const Variant& yPos) {
  ShownBox box;
  box.kind = DialogKind::InputBox;
  box.prompt = toBStr(prompt);
  box.title = title.isMissing() ? app().title() : toBStr(title);
  if (!defaultText.isMissing()) box.defaultText = toBStr(defaultText);
  if (!xPos.isMissing()) box.xPos = toR8(xPos);
  if (!yPos.isMissing()) box.yPos = toR8(yPos);
  return dialogResponder().show(std::move(box)).text;
}

}  // namespace svx
