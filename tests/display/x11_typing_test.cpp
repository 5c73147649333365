// A person's keys and clicks at a private Xvfb (no window manager, XTest)
// where a desktop's text fields and lists have habits of their own: the
// clipboard keys cancelled by KeyAscii 0, the word deletes, the triple
// click, a list's search by a typed prefix, Alt+F4, and the context menu
// closed when the form loses activation. The simulated user's side of each
// is in the forms tests (typing_habits_test.cpp).
#include <gtest/gtest.h>

#include <atomic>

#include "platform/forms/combo_box.h"
#include "platform/forms/list_box.h"
#include "platform/forms/text_box.h"
#include "platform/graphics/form_render.h"
#include "platform/system/clipboard.h"
#include "tests/display/x11_fixture.h"

namespace svx::testing {
namespace {

constexpr uint32_t XK_BackSpace = 0xff08, XK_Delete = 0xffff, XK_Home = 0xff50, XK_End = 0xff57, XK_Down = 0xff54,
                   XK_F4 = 0xffc1, XK_Control_L = 0xffe3, XK_Alt_L = 0xffe9;

class X11Typing : public X11DisplayTest {
 protected:
  // Sets `flag` when the form raises `event` with key code `code`.
  void flagOn(BStrView event, int16_t code, std::atomic<bool>& flag) {
    onEvent = [this, name = BStr(event), code, &flag](BStrView raised) {
      if (raised == name && toI2(events.back().args[1]) == code) flag = true;
    };
  }
};

// "abc" with "XY" on the clipboard: Ctrl+V, Ctrl+X, Ctrl+A and Ctrl+Z whose
// character the script swallows change nothing; then Ctrl+BackSpace and
// Ctrl+Delete delete a word each.
TEST_F(X11Typing, KeyAsciiZeroCancelsTheClipboardKeysAndCtrlWithTheDeletingKeysDeletesWords) {
  attach();
  clipboard().clear();
  clipboard().setText(u"XY");
  form->move(3000, 1500, 6000, 3000);
  auto& box = add<TextBox>(u"Text", 150, 150, 4500, 315);
  Ref<TextBox> keep(&box);
  box.setText(u"abc one two");
  form->connect(std::make_shared<FunctionSink>([](Object&, const EventInfo& ev, std::span<Variant> args) {
    if (ev.name == u"TextKeyPress" && toI2(args[1]) >= 1 && toI2(args[1]) <= 26) args[1].assign(Variant::i2(0));
  }));
  std::atomic<bool> deleted{false};
  flagOn(u"TextKeyUp", 46, deleted);
  act([&] {
    const uint32_t w = waitForFormWindow();
    if (!w) return;
    eventually([&] { return person->inputFocus() == w; });
    person->key(XK_End);
    for (uint32_t letter : {'v', 'a', 'x', 'z'}) person->key(letter, {XK_Control_L});
    person->key(XK_BackSpace, {XK_Control_L});  // "abc one "
    person->key(XK_Home);
    person->key(XK_Delete, {XK_Control_L});  // "one "
    eventually([&] { return deleted.load(); });
    person->close(w);
  });
  form->show(true);
  actor.join();
  EXPECT_EQ(box.text(), u"one ");
  EXPECT_EQ(clipboard().getText(), u"XY");
}

// The window's keys and a list's caret keys from the keyboard: Down twice
// moves through the list, Alt+F4 closes the form as its close box does.
TEST_F(X11Typing, AltF4ClosesTheFormAfterTheArrowsMovedThroughAList) {
  attach();
  form->move(3000, 1500, 6000, 3000);
  auto& list = add<ListBox>(u"List", 150, 150, 3000, 1200);
  for (const char16_t* item : {u"one", u"two", u"three"}) list.addItem(item);
  act([&] {
    const uint32_t w = waitForFormWindow();
    if (!w) return;
    eventually([&] { return person->inputFocus() == w; });
    person->key(XK_Down);
    person->key(XK_Down);
    person->key(XK_F4, {XK_Alt_L});
  });
  form->show(true);
  actor.join();
  std::vector<BStr> seen;
  for (const BStr& n : names())
    if (n == u"ListClick" || n == u"FormQueryUnload" || n == u"FormUnload") seen.push_back(n);
  EXPECT_EQ(seen, (std::vector<BStr>{u"ListClick", u"ListClick", u"FormQueryUnload", u"FormUnload"}));
  EXPECT_FALSE(form->isLoaded());
}

// Three quick clicks on the second line of a multi-line box select that
// line; on a one-line box, its whole text. Typed quickly, "bl" finds
// blueberry in a list.
TEST_F(X11Typing, ATripleClickSelectsALineAndALetterTypedSoonAfterAnotherNarrowsAListsSearch) {
  attach();
  form->move(3000, 1500, 6000, 4500);
  auto& multi = add<TextBox>(u"Text", 150, 150, 3000, 900);  // pixels 10,10 .. 210,70
  multi.setMultiLine(true);
  multi.setText(u"first line\r\nsecond line\r\nthird");
  auto& single = add<TextBox>(u"Text", 150, 1200, 3000, 315);  // pixels 10,80
  single.setText(u"one two three");
  auto& list = add<ListBox>(u"List", 150, 1800, 3000, 1500);  // pixels 10,120
  for (const char16_t* item : {u"apple", u"banana", u"blueberry", u"cherry", u"lemon"}) list.addItem(item);
  Ref<TextBox> keepMulti(&multi), keepSingle(&single);
  Ref<ListBox> keepList(&list);
  const int secondLineY = 10 + RenderTextTop + fontLineHeight(multi.font()) * 3 / 2;
  std::atomic<int> clicks{0}, presses{0};
  onEvent = [&](BStrView name) {
    if (name == u"TextClick") ++clicks;
    if (name == u"ListKeyPress") ++presses;
  };
  act([&] {
    const uint32_t w = waitForFormWindow();
    if (!w) return;
    eventually([&] { return person->inputFocus() == w; });
    const auto [x, y] = person->origin(w);
    for (int i = 0; i < 3; ++i) person->click(x + 40, y + secondLineY);
    eventually([&] { return clicks.load() >= 2; });
    for (int i = 0; i < 3; ++i) person->click(x + 40, y + 90);
    eventually([&] { return clicks.load() >= 4; });
    person->click(x + 40, y + 200);  // the list: apple, its first item
    person->type(u"bl");
    eventually([&] { return presses.load() >= 2; });
    person->close(w);
  });
  form->show(true);
  actor.join();
  EXPECT_EQ(multi.selText(), u"second line");
  EXPECT_EQ(single.selLength(), 13);
  EXPECT_EQ(list.listIndex(), 2);
}

// A context menu open when another program's window takes the keyboard
// closes: back on the form, the keys edit the field again.
TEST_F(X11Typing, AnOpenContextMenuClosesWhenAnotherProgramTakesTheKeyboard) {
  attach();
  form->move(3000, 1500, 6000, 3000);
  auto& box = add<TextBox>(u"Text", 150, 150, 3000, 315);
  Ref<TextBox> keep(&box);
  box.setText(u"abc");
  std::atomic<bool> menuOpen{false}, typed{false};
  messageLoop().setIdleHook([&] {
    const HWND h = form->isLoaded() ? form->hWnd() : 0;
    formWindow = h && x11->viewable(h) ? x11->windowOf(h) : 0;
    menuOpen = form->isLoaded() && form->editMenu() != nullptr;
    return false;
  });
  onEvent = [&](BStrView name) {
    if (name == u"TextKeyPress") typed = true;
  };
  act([&] {
    const uint32_t w = waitForFormWindow();
    if (!w) return;
    eventually([&] { return person->inputFocus() == w; });
    const auto [x, y] = person->origin(w);
    person->click(x + 60, y + 20, 3);
    eventually([&] { return menuOpen.load(); });
    // Another program's window, given the keyboard.
    xcb_connection_t* c = person->connection();
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t other = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, other, screen->root, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    xcb_map_window(c, other);
    person->focus(other);
    eventually([&] { return !menuOpen.load(); });
    person->focus(w);
    eventually([&] { return person->inputFocus() == w; });
    person->type(u"d");  // with the menu open, the letter of its Delete
    eventually([&] { return typed.load(); });
    xcb_destroy_window(c, other);
    person->close(w);
  });
  form->show(true);
  actor.join();
  EXPECT_EQ(box.text(), u"dabc");
}

}  // namespace
}  // namespace svx::testing
