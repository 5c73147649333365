// The X11 display under a private Xvfb: windows, pixels, a person's mouse and
// keyboard through XTest, the close box, resizing, message boxes.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cairo.h>
#include <filesystem>
#include <thread>

#include "core/dialog_form.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/message_loop.h"
#include "platform/dialogs/common_dialogs.h"
#include "platform/dialogs/message_box.h"
#include "platform/dialogs/services.h"
#include "platform/display/x11_display.h"
#include "platform/forms/combo_box.h"
#include "platform/forms/command_button.h"
#include "platform/forms/control_extender.h"
#include "platform/forms/label.h"
#include "platform/forms/list_box.h"
#include "platform/forms/text_box.h"
#include "platform/forms/person.h"
#include "platform/forms/picture_box.h"
#include "platform/graphics/form_render.h"
#include "platform/graphics/image_codec.h"
#include "platform/shell/shell.h"
#include "platform/system/clipboard.h"
#include "platform/system/screen.h"
#include "tests/display/x11_fixture.h"

namespace svx::testing {
namespace {

TEST_F(X11DisplayTest, AClickTypedTextAndAButtonReachTheScriptAsFromTheSimulatedUser) {
  attach();
  TextBox& text = add<TextBox>(u"Text", 240, 240, 2400, 315);
  CommandButton& ok = add<CommandButton>(u"Command", 240, 900, 1200, 375);
  ok.setCaption(u"OK");
  onEvent = [this](BStrView name) {
    if (name == u"CommandClick") form->hide();
  };
  act([this] {
    const uint32_t w = waitForFormWindow();
    if (!w) return;
    const auto [x, y] = person->origin(w);
    // Clicks at the centres, in pixels from the window's origin, of the text box (16,16 to 176,37)
    // and the button (16,60 to 96,85). The twips of add are divided by 15.
    person->click(x + 96, y + 26);
    person->type(u"hé ж");
    person->click(x + 56, y + 72);
  });
  form->show(true);
  actor.join();
  EXPECT_EQ(text.text(), u"hé ж");
  // The hide is handled first, so that windowOf reflects it.
  x11->pump();
  EXPECT_EQ(x11->windowOf(form->hWnd()), 0u);  // hidden: no window any more
  const std::vector<Event> real = events;

  // The same actions by the simulated user, on a fresh form.
  form->unload();
  // Events are cleared twice, after the load and after the show, so only those of the simulated
  // clicks and typing remain.
  events.clear();
  form->load();
  TextBox& text2 = add<TextBox>(u"Text", 240, 240, 2400, 315);
  CommandButton& ok2 = add<CommandButton>(u"Command", 240, 900, 1200, 375);
  form->show(false);
  events.clear();
  person::click(text2);
  person::type(text2, u"hé ж");
  person::click(ok2);
  std::vector<BStr> simulated = names();
  std::vector<BStr> seen;
  for (const auto& e : real) seen.push_back(e.name);
  // Mouse moves are dropped on both sides, because a real pointer produces them where the
  // simulated user does not.
  std::erase_if(seen, [](const BStr& n) { return n.ends_with(u"MouseMove"); });
  std::erase_if(simulated, [](const BStr& n) { return n.ends_with(u"MouseMove"); });
  // The real run starts with the show's events, and ends with the hide.
  const auto first = std::find(seen.begin(), seen.end(), u"TextMouseDown");
  ASSERT_NE(first, seen.end());
  seen.erase(seen.begin(), first);
  EXPECT_EQ(seen, simulated);
  std::vector<Variant> pressed;
  for (const auto& e : real)
    if (e.name == u"TextKeyPress") pressed.push_back(e.args[1]);
  ASSERT_EQ(pressed.size(), 4u);
  EXPECT_EQ(pressed[1], Variant::i2(static_cast<int16_t>(u'é')));
  EXPECT_EQ(pressed[3], Variant::i2(static_cast<int16_t>(u'ж')));
}

TEST_F(X11DisplayTest, ARealClickOpensADropDownListAndChoosesAnItemAndTheWheelScrollsAList) {
  attach();
  ComboBox& combo = add<ComboBox>(u"Combo", 240, 240, 2400, 315);  // pixels 16,16 .. 176,37
  for (const char16_t* item : {u"red", u"green", u"blue"}) combo.addItem(item);
  ListBox& list = add<ListBox>(u"List", 240, 1500, 2400, 900);  // pixels 16,100 .. 176,160
  for (int i = 0; i < 20; ++i) list.addItem(u"item " + BStr(1, static_cast<char16_t>(u'a' + i)));
  TextBox& text = add<TextBox>(u"Text", 240, 2700, 2400, 315);  // pixels 16,180 ..
  text.setText(u"abcdef");
  // The row height of the combo's font. The drop-down list's rows are placed from it, just under
  // the combo's bottom edge at 37 pixels.
  const int lh = fontLineHeight(combo.font());
  // The x position of the gap just after "abcd" in the text box: its left edge at 16, plus the
  // text's inset, plus the width of "abcd", plus one pixel. A click there puts the caret at 4.
  const int clickAfterCd = 16 + RenderTextLeft + measureText(text.font(), u"abcd").width + 1;
  std::atomic<int> dropped{0}, clicked{0}, scrolled{0};
  onEvent = [&](BStrView name) {
    if (name == u"ComboDropDown") ++dropped;
    if (name == u"ComboClick") ++clicked;
    if (name == u"ListScroll") ++scrolled;
    if (name == u"TextClick") form->hide();
  };
  act([&] {
    const uint32_t w = waitForFormWindow();
    if (!w) return;
    const auto [x, y] = person->origin(w);
    person->click(x + 60, y + 26);
    if (!eventually([&] { return dropped.load() == 1; })) return;
    // The middle of the third row, "blue": 37 + 1 + 2 × lh + lh / 2 from the window's top.
    person->click(x + 60, y + 37 + 1 + 2 * lh + lh / 2);  // "blue"
    if (!eventually([&] { return clicked.load() == 1; })) return;
    // The pointer is moved over the list first, so the wheel event goes to the list.
    person->moveTo(x + 60, y + 120);
    // X11 reports the wheel as button 5, a notch down.
    person->click(x + 60, y + 120, 5);  // the wheel, one notch towards the person
    if (!eventually([&] { return scrolled.load() == 1; })) return;
    person->click(x + clickAfterCd, y + 190);
  });
  form->show(true);
  actor.join();
  EXPECT_EQ(combo.listIndex(), 2);
  EXPECT_EQ(combo.text(), u"blue");
  EXPECT_FALSE(combo.listOpen());
  // One notch scrolls the list by three rows without choosing any item, so listIndex stays −1.
  EXPECT_EQ(list.topIndex(), 3);
  EXPECT_EQ(list.listIndex(), -1);
  EXPECT_EQ(text.selStart(), 4);
}

TEST_F(X11DisplayTest, TheWindowHasTheCaptionTheClientSizeAndThePixelsOfTheSnapshot) {
  attach();
  TextBox& text = add<TextBox>(u"Text", 240, 240, 2400, 315);
  text.setText(u"pixels");
  add<ListBox>(u"List", 240, 700, 2400, 1200).addItem(u"first");
  form->show(false);
  const HWND h = form->hWnd();
  serveUntil([&] { return x11->viewable(h) && x11->framesPainted() > 0; });
  const uint32_t w = x11->windowOf(h);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(person->title(w), "Display test");
  // Twips are divided by 15 to give pixels, so this is the client size the frame should have.
  const int cw = static_cast<int>(form->scaleWidth() / 15), ch = static_cast<int>(form->scaleHeight() / 15);
  EXPECT_EQ(x11->lastFrame(h).width, cw);
  EXPECT_EQ(x11->lastFrame(h).height, ch);

  const auto dir = std::filesystem::temp_directory_path() / ("svx_display_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "snapshot.png";
  person::snapshot(*form, file);
  cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png));
  // Cairo's stride is in bytes. Dividing by 4 turns it into a step counted in 32-bit pixels.
  const int stride = cairo_image_surface_get_stride(png) / 4;
  RasterImage expected(cw, ch);
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x)
      expected.at(x, y) = data[(y + RenderFrameBorder + RenderCaptionHeight) * stride + x + RenderFrameBorder] |
                          0xFF000000u;
  cairo_surface_destroy(png);
  std::filesystem::remove_all(dir);
  RasterImage shown;
  // The server may still show an older frame, so the comparison is repeated until it matches or
  // the wait runs out.
  const bool same = eventually([&] {
    shown = person->pixels(w, cw, ch);
    return shown == expected;
  });
  EXPECT_TRUE(same) << "the window's pixels differ from the snapshot's client area";
}

// A picture box nothing was drawn on is shown as its colour without holding
// an image; it makes one when something is drawn on it.
TEST_F(X11DisplayTest, APictureBoxHoldsNoImageOnTheScreenUntilSomethingIsDrawnOnIt) {
  attach();
  PictureBox& box = add<PictureBox>(u"PictureCtrl", 240, 240, 1500, 1500);  // 16,16 .. 116,116 pixels
  // 0x0000FF is red in the runtime's BGR order, which the screen shows as 0xFF0000.
  box.setBackColor(0x0000FF);
  form->show(false);
  const HWND h = form->hWnd();
  serveUntil([&] { return x11->viewable(h) && x11->framesPainted() > 0; });
  const uint32_t w = x11->windowOf(h);
  ASSERT_NE(w, 0u);
  const auto shows = [&](int x, int y, uint32_t rgb) {
    return eventually([&] { return (person->pixels(w, 120, 120).at(x, y) & 0xFFFFFFu) == rgb; });
  };
  // (66, 66) is the middle of the box, which spans pixels 16 to 116, drawn from the back colour
  // alone.
  EXPECT_TRUE(shows(66, 66, 0xFF0000u));
  EXPECT_TRUE(box.surface().untouched());

  const uint64_t frames = x11->framesPainted();
  // A filled box from 0,0 to 600,600 twips, which covers pixels 16 to 56 on the window. (30, 30)
  // then shows green, and (66, 66) keeps the red back colour.
  box.surface().Line(0, 0, 600, 600, 0x00FF00, LineShape::FilledBox);
  // The check waits for a frame painted after the drawing, so the pixels read below include it.
  serveUntil([&] { return x11->framesPainted() > frames; });
  EXPECT_FALSE(box.surface().untouched());
  EXPECT_TRUE(shows(30, 30, 0x00FF00u));
  EXPECT_TRUE(shows(66, 66, 0xFF0000u));
}

TEST_F(X11DisplayTest, TheCloseBoxIsACloseByTheUser) {
  attach();
  act([this] {
    if (const uint32_t w = waitForFormWindow()) person->close(w);
  });
  form->show(true);
  actor.join();
  const auto n = names();
  const auto q = std::find(n.begin(), n.end(), u"FormQueryUnload");
  ASSERT_NE(q, n.end());
  // args[1] of QueryUnload is UnloadMode, and 0 means closed by the user.
  EXPECT_EQ(events[static_cast<size_t>(q - n.begin())].args[1], Variant::i2(0));  // UnloadMode: the user
  EXPECT_NE(std::find(q, n.end(), u"FormUnload"), n.end());
  EXPECT_FALSE(form->isLoaded());
}

TEST_F(X11DisplayTest, AMessageBoxIsAnsweredByARealClick) {
  attach();
  int32_t answer = 0;
  std::atomic<bool> answered{false};
  // The box is opened from inside the form's loop once it has painted, so it is shown over a form
  // already on the screen.
  onFirstPaint([&] {
    answer = MsgBox(Variant(u"Proceed?"), Variant(vbYesNo), Variant(u"Question"));
    answered = true;
    form->hide();
  });
  std::string title;
  uint32_t formAtBox = 0;
  uint32_t transientFor = 0;
  act([&] {
    if (!eventually([&] { return boxWindow.load() != 0; })) return giveUp("the message box was not shown");
    const uint32_t b = boxWindow.load();
    title = person->title(b);
    formAtBox = formWindow.load();
    transientFor = person->windowProperty(b, "WM_TRANSIENT_FOR");
    const auto [x, y] = person->origin(b);
    if (!awaitAt(b, x + 196, y + 80, "the message box's buttons are not on the screen")) return;
    // (196, 80) from the box's origin is the second of the Yes/No buttons.
    person->click(x + 196, y + 80);  // the second button, "No"
    if (!eventually([&] { return answered.load(); })) giveUp("the click did not answer the message box");
  });
  form->show(true);
  actor.join();
  EXPECT_EQ(title, "Question");
  EXPECT_NE(formAtBox, 0u);
  // The WM_TRANSIENT_FOR property of the box names the form's window.
  EXPECT_EQ(transientFor, formAtBox);  // the box stays with the window it blocks
  EXPECT_EQ(answer, vbNo);
  ASSERT_EQ(dialogResponder().sessions().size(), 1u);
  EXPECT_EQ(dialogResponder().sessions()[0].source, AnswerSource::Person);
}

TEST_F(X11DisplayTest, TheColourDialogIsAnsweredByAPerson) {
  attach();
  std::array<COLORREF, kCustomColorCount> custom{};
  CHOOSECOLORA cc;
  cc.lStructSize = kChooseColorSize;
  cc.lpCustColors = custom.data();
  BOOL chosen = -1;
  std::atomic<bool> answered{false};
  onFirstPaint([&] {
    cc.hwndOwner = form->hWnd();
    chosen = ChooseColorA(&cc);
    answered = true;
    form->hide();
  });
  // 10 + 24 × 3 + 10 = 92 across and 26 + 20 + 9 = 55 down: the cell in row 1, column 3.
  const int cellX = 10 + 24 * 3 + 10, cellY = 26 + 20 + 9;  // row 1, column 3
  std::atomic<uint32_t> cellPainted{0};                      // 0x00RRGGBB
  // On the loop's thread: the dialog's form, once it is on the screen.
  const auto dialog = [this]() -> Form* {
    const ColorDialogSession* s = colorDialogs().openSession();
    return s && x11->viewable(s->dialog) ? Form::fromHandle(s->dialog) : nullptr;
  };
  uint32_t cellPixel = 0;
  act([&] {
    const bool painted = awaitState(
        [&] {
          Form* f = dialog();
          if (!f) return false;
          const RasterImage& frame = x11->lastFrame(f->hWnd());
          if (frame.width <= cellX || frame.height <= cellY) return false;
          // The cell's colour is read from the frame the runtime painted. The screen is then
          // awaited until it shows the same colour, so the click lands on a drawn grid.
          cellPainted = frame.at(cellX, cellY) & 0xFFFFFF;
          return true;
        },
        "the colour dialog was not painted");
    if (!painted) return;
    const uint32_t w = colourWindow.load();
    const auto [x, y] = person->origin(w);
    if (!awaitAt(w, x + cellX, y + cellY, "the colour grid is not on the screen")) return;
    if (!eventually([&] {
          const RasterImage shown = person->pixels(w, 300, 240);
          cellPixel = shown.empty() ? 0 : shown.at(cellX, cellY) & 0xFFFFFF;
          return cellPixel == cellPainted.load();
        }))
      return giveUp("the colour grid's picture is not on the screen");
    person->click(x + cellX, y + cellY);
    // This turns the screen's 0x00RRGGBB into a COLORREF, 0x00BBGGRR, by swapping the red and blue
    // bytes. Example: 0x112233 becomes 0x332211.
    const COLORREF cell = ((cellPixel >> 16) & 0xFF) | (cellPixel & 0xFF00) | ((cellPixel & 0xFF) << 16);
    const bool picked = awaitState(
        [&] {
          Form* f = dialog();
          return f && f->element<PictureBox>(u"Chosen").backColor() == static_cast<OleColor>(cell);
        },
        "the click did not choose the cell's colour");
    // The OK button's middle: its corner at 216,170 plus 37 and 11.
    if (!picked || !awaitAt(w, x + 216 + 37, y + 170 + 11, "the OK button is not on the screen")) return;
    person->click(x + 216 + 37, y + 170 + 11);
    if (!eventually([&] { return answered.load(); })) giveUp("OK did not end the colour dialog");
  });
  form->show(true);
  actor.join();
  EXPECT_EQ(chosen, 1);
  const COLORREF expected = ((cellPixel >> 16) & 0xFF) | (cellPixel & 0xFF00) | ((cellPixel & 0xFF) << 16);
  EXPECT_EQ(cc.rgbResult, expected);
  EXPECT_NE(cc.rgbResult, 0u);
}

// Before each click the person waits until the dialog shows what the click
// is meant for, where it goes; a click that misses fails the test at once.
TEST_F(X11DisplayTest, TheFolderDialogIsBrowsedAndAnsweredByAPerson) {
  attach();
  const auto dir = std::filesystem::temp_directory_path() / ("svx_folders_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "alpha");
  std::filesystem::create_directories(dir / "beta" / "inner");
  std::optional<std::string> chosen;
  std::atomic<bool> answered{false};
  onFirstPaint([&] {
    chosen = browseForFolder(form->hWnd(), dir.string(), "Pick a folder");
    answered = true;
    form->hide();
  });
  // On the loop's thread: the dialog is on the screen and lists `rows` of
  // `folder`, `row` of them chosen.
  const auto shows = [this](const std::filesystem::path& folder, std::vector<BStr> rows, int row) {
    // The predicate is true only when the dialog is viewable, its Folder label shows the folder,
    // the list holds exactly `rows` in order, and `row` is the chosen index, where −1 means none.
    return [this, caption = utf16(folder.string()), rows = std::move(rows), row] {
      const FolderDialogSession* s = folderDialogs().openSession();
      Form* f = s ? Form::fromHandle(s->dialog) : nullptr;
      if (!f || !x11->viewable(s->dialog) || f->element<Label>(u"Folder").caption() != caption) return false;
      const ListBox& list = f->element<ListBox>(u"Folders");
      std::vector<BStr> listed;
      for (int16_t i = 0; i < list.listCount(); ++i) listed.push_back(list.list(i));
      return listed == rows && list.listIndex() == row;
    };
  };
  const int row = fontLineHeight(Font{u"Tahoma", 8.25});
  act([&] {
    if (!awaitState(shows(dir, {u"..", u"alpha", u"beta"}, -1), "the folder dialog did not list the folders"))
      return;
    const uint32_t w = folderWindow.load();
    const auto [x, y] = person->origin(w);
    // Middle of row n of the Folders list: its top at 62, one pixel below it, then n rows down and
    // half a row.
    const auto rowY = [&](int n) { return y + 62 + 1 + n * row + row / 2; };
    // A double click opens "beta", then its "inner" (second row) is chosen
    // and confirmed.
    if (!awaitAt(w, x + 60, rowY(2), "the dialog's list is not on the screen")) return;
    person->click(x + 60, rowY(2));
    // Two clicks on the same row form the double click that opens "beta".
    person->click(x + 60, rowY(2));
    if (!awaitState(shows(dir / "beta", {u"..", u"inner"}, -1), "the double click did not open beta")) return;
    person->click(x + 60, rowY(1));
    if (!awaitState(shows(dir / "beta", {u"..", u"inner"}, 1), "the click did not choose inner")) return;
    if (!awaitAt(w, x + 166 + 37, y + 262 + 11, "the OK button is not on the screen")) return;
    person->click(x + 166 + 37, y + 262 + 11);
    if (!eventually([&] { return answered.load(); })) giveUp("OK did not end the folder dialog");
  });
  form->show(true);
  actor.join();
  // The folder is removed before the checks, so a failing ASSERT does not leave it behind.
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, (dir / "beta" / "inner").string());
}

// Nobody answers the dialog: past the deadline the watchdog ends its loop
// (it is cancelled) and the form's, and the test fails instead of hanging.
TEST_F(X11DisplayTest, PastTheDeadlineTheWatchdogEndsTheLoopsOfADialogAndFailsTheTest) {
  attach();
  std::optional<std::string> chosen = "untouched";
  onFirstPaint([&] {
    chosen = browseForFolder(form->hWnd(), "/", "Nobody answers");
    form->hide();
  });
  // A deadline 300 ms away, with nobody acting. The watchdog must cancel the folder dialog and end
  // the form's loop.
  g_deadline = Clock::nowMs() + 300;
  const auto start = std::chrono::steady_clock::now();
  // The show must return with the deadline failure rather than hang, and well within 5 seconds.
  EXPECT_NONFATAL_FAILURE(g_form->show(true), "the test ran past its deadline");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // A cancelled folder dialog returns no value, which overwrites "untouched".
  EXPECT_EQ(chosen, std::nullopt);
  EXPECT_FALSE(folderDialogs().openSession());
}

// The person waits for a state that does not come: the test fails with the
// person's reason, and its loops end at once, not at the deadline.
TEST_F(X11DisplayTest, APersonWhoGivesUpEndsTheLoopsAtOnce) {
  attach();
  std::optional<std::string> chosen = "untouched";
  onFirstPaint([&] {
    chosen = browseForFolder(form->hWnd(), "/", "Nobody answers");
    form->hide();
  });
  act([this] {
    // The predicate never becomes true. After 300 ms the person fails with its reason, which ends
    // both loops at once.
    if (awaitShown(folderWindow)) awaitState([] { return false; }, "the person gave up", 300);
  });
  const auto start = std::chrono::steady_clock::now();
  // The failure is raised on the actor thread, so it has to be caught on all threads.
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(g_form->show(true), "the person gave up");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(chosen, std::nullopt);
}

TEST_F(X11DisplayTest, TheInputBoxTakesTypedTextAndTheAboutChordOpensTheAboutBox) {
  attach();
  BStr typed = u"untouched";
  onFirstPaint([&] { typed = InputBox(Variant(u"Your name?"), Variant(u"Name"), Variant(u"x")); });
  std::string aboutTitle;
  act([&] {
    eventually([&] { return boxWindow.load() != 0; });
    if (!boxWindow.load()) return;
    person->type(u"Zoë");  // replaces the selected default text
    person->key(0xff0d);   // Enter
    eventually([&] { return boxWindow.load() == 0; });
    // Ctrl+Alt+Shift+A on the form: the About box, then FormKeyDown.
    person->key('a', {0xffe3, 0xffe9, 0xffe1});
    eventually([&] { return otherWindow.load() != 0; });
    if (const uint32_t about = otherWindow.load()) {
      aboutTitle = person->title(about);
      person->close(about);
    }
    eventually([&] { return otherWindow.load() == 0; });
    if (const uint32_t w = formWindow.load()) person->close(w);
  });
  form->show(true);
  actor.join();
  EXPECT_EQ(typed, u"Zoë");
  EXPECT_FALSE(aboutTitle.empty());
  bool chordSeen = false;
  for (const auto& e : events)
    if (e.name == u"FormKeyDown" && e.args[0] == Variant::i2(65)) chordSeen = e.args[1] == Variant::i2(7);
  EXPECT_TRUE(chordSeen);
}

TEST_F(X11DisplayTest, WithoutAWindowManagerTheShownWindowTakesTheFocusAndAResizeRaisesResize) {
  attach();
  form->show(false);
  const HWND h = form->hWnd();
  serveUntil([&] { return x11->viewable(h) && person->inputFocus() == x11->windowOf(h); });
  EXPECT_EQ(person->inputFocus(), x11->windowOf(h));
  events.clear();
  // The resize comes from outside, as a window manager or user would make it. The form must learn
  // it from the X events.
  person->resize(x11->windowOf(h), 400, 300);
  // 400 pixels at 15 twips each is 6000 twips.
  serveUntil([&] { return form->scaleWidth() == 400 * 15; });
  EXPECT_EQ(form->scaleWidth(), 400 * 15);
  EXPECT_EQ(form->scaleHeight(), 300 * 15);
  EXPECT_NE(std::find(names().begin(), names().end(), u"FormResize"), names().end());
}

TEST_F(X11DisplayTest, ScreenMetricsComeFromTheRealScreen) {
  attach();
  // Xvfb's 1024 by 768 screen at 15 twips per pixel.
  EXPECT_EQ(screen().width(), 1024 * 15);
  EXPECT_EQ(screen().height(), 768 * 15);
  EXPECT_EQ(screen().twipsPerPixelX(), 15);
}

TEST_F(X11DisplayTest, AHighDpiScreenDrawsTheSameSceneScaled) {
  // An Xft.dpi of 192 is twice the 96 dpi base, so the display scales by 2. The runtime still
  // counts 96-dpi pixels, so it sees a 512-pixel-wide screen.
  person->setRootResource("Xft.dpi:\t192\n");
  attach();
  EXPECT_EQ(x11->scale(), 2);
  EXPECT_EQ(screen().width(), 512 * 15);  // the runtime's pixels stay at 96 dpi
  CommandButton& ok = add<CommandButton>(u"Command", 240, 900, 1200, 375);
  ok.setCaption(u"OK");
  onEvent = [this](BStrView name) {
    if (name == u"CommandClick") form->hide();
  };
  int width = 0;
  act([&] {
    const uint32_t w = waitForFormWindow();
    if (!w) return;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(person->connection(), xcb_get_geometry(person->connection(), w), nullptr);
    if (g) width = g->width;
    std::free(g);
    const auto [x, y] = person->origin(w);
    // The middle of the OK button, (56, 72) in runtime pixels, is doubled into X pixels.
    person->click(x + 2 * 56, y + 2 * 72);
  });
  form->show(true);
  actor.join();
  EXPECT_EQ(width, 2 * static_cast<int>(form->scaleWidth() / 15));
  EXPECT_NE(std::find(names().begin(), names().end(), u"CommandClick"), names().end());
}

TEST_F(X11DisplayTest, TheClipboardIsSharedWithOtherProgramsAsTextAndPng) {
  attach();
  // A second X client on the same Xvfb, which takes the other side of the clipboard.
  OtherProgram other(xvfb.name());
  // Ours to theirs.
  clipboard().setText(u"héllo ж");
  RasterImage red(3, 2, 0xFFFF0000u);
  // Text and a picture are both put on the clipboard, so the other program can read each of them
  // under its own target.
  clipboard().setData(Picture::fromImage(red));
  std::optional<std::string> text, png;
  std::atomic<bool> done{false};
  act([&] {
    text = other.read(other.utf8());
    png = other.read(other.png());
    done = true;
  });
  // This thread serves the X events, including the selection requests that answer the other
  // program. The actor does the reading in the meantime.
  serveUntil([&] { return done.load(); });
  actor.join();
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "h\xC3\xA9llo \xD0\xB6");
  ASSERT_TRUE(png);
  const auto decoded = decodeImage(std::span(reinterpret_cast<const uint8_t*>(png->data()), png->size()));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 3);
  // 0xFFFF0000 is opaque red in ARGB. The decoded PNG keeps 0xFF0000 in its low 24 bits.
  EXPECT_EQ(decoded->at(1, 1) & 0xFFFFFF, 0xFF0000u);

  // Theirs to ours.
  RasterImage blue(2, 2, 0xFF0000FFu);
  const std::vector<uint8_t> bytes = encodePng(blue);
  // The other program now owns the clipboard with text and a PNG, which replaces what was set
  // here.
  other.own("from another program", std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(clipboard().getText(), u"from another program");
  EXPECT_TRUE(clipboard().getFormat(vbCFBitmap));
  const Picture p = clipboard().getData();
  ASSERT_FALSE(p.isNone());
  // The blue pixel 0xFF0000FF reads back as 0x0000FF in its low 24 bits.
  EXPECT_EQ(p.image().at(0, 0) & 0xFFFFFF, 0x0000FFu);
  other.stop();
}

TEST_F(X11DisplayTest, ClipboardTextLargerThanOneRequestTravelsInPiecesBothWays) {
  attach();
  OtherProgram other(xvfb.name());
  // A megabyte of text with two-byte characters, so that pieces split them.
  std::string big;
  // Every seventh character is the two-byte "ж", so piece boundaries fall inside characters. The
  // string grows until it reaches 1 MiB.
  for (int i = 0; big.size() < (size_t{1} << 20); ++i) big += i % 7 == 0 ? "\xD0\xB6" : std::string(1, char('a' + i % 26));
  clipboard().setText(utf16(big));
  std::optional<std::string> text, again;
  std::atomic<bool> done{false};
  act([&] {
    text = other.read(other.utf8());
    // A second read checks that the first transfer in pieces ended cleanly and that a new one
    // starts from the beginning.
    again = other.read(other.utf8());  // a second transfer after the first ended
    done = true;
  });
  serveUntil([&] { return done.load(); });
  actor.join();
  ASSERT_TRUE(text);
  // The other program saw the transfer announced as incremental and received it in more than two
  // pieces.
  EXPECT_TRUE(other.incremental);
  EXPECT_GT(other.pieces, 2);
  EXPECT_EQ(text->size(), big.size());
  EXPECT_TRUE(*text == big);
  ASSERT_TRUE(again);
  EXPECT_TRUE(*again == big);

  // Theirs to ours, in pieces of 64 KiB.
  std::string theirs(3 * 100000 + 17, 'x');
  // A digit every 1000 characters marks the positions, so a piece dropped or repeated changes the
  // text being compared.
  for (size_t i = 0; i < theirs.size(); i += 1000) theirs[i] = char('0' + i % 10);
  // The other program serves its text in pieces of 1 << 16 bytes, 64 KiB. 300017 bytes take five
  // of them.
  other.own(theirs, "", 1 << 16);
  const BStr got = clipboard().getText();
  other.stop();
  EXPECT_EQ(got.size(), theirs.size());
  EXPECT_TRUE(got == utf16(theirs));
}

TEST_F(X11DisplayTest, AHostedControlTakesARealClickAndKeys) {
  attach();
  Variant progId(u"Sorvanelix.SampleControl"), visible(true), left(240), top(240), width(2400), height(400), n, d;
  std::vector<Variant> refs{Variant::byRef(progId), Variant::missing(), Variant::missing(), Variant::missing(),
                            Variant::byRef(visible), Variant::byRef(left), Variant::byRef(top), Variant::byRef(width),
                            Variant::byRef(height), Variant::missing(), Variant::byRef(n), Variant::byRef(d)};
  // The arguments are passed by reference and in order: the ProgID, the visibility, the left, top,
  // width and height in twips, and two values at the end. A return of 1 means the control was
  // added.
  ASSERT_EQ(form->invoke(u"AddActiveXControlWithEvents", InvokeKind::Method, refs), Variant(1));
  auto& hosted = dynamic_cast<ControlExtender&>(*form->ActiveXWithEventsExtenders.at(0));
  int keys = 0;
  onEvent = [&](BStrView name) {
    // args[2] carries the control's own event name. The form is hidden at the second KeyPress,
    // once both typed characters have arrived.
    if (name == u"ActiveXControlEvent" && events.back().args[2] == Variant(u"KeyPress") && ++keys == 2) form->hide();
  };
  act([this] {
    const uint32_t w = waitForFormWindow();
    if (!w) return;
    const auto [x, y] = person->origin(w);
    // The click lands inside the control at pixels 16,16 to 176,42, in the 240 by 240, 2400 by 400
    // twips given above.
    person->click(x + 96, y + 30);
    person->type(u"ok");
  });
  form->show(true);
  actor.join();
  EXPECT_EQ(hosted.invoke(u"Text", InvokeKind::PropertyGet, {}), Variant(u"ok"));
  std::vector<BStr> seen;
  for (const auto& e : events)
    if (e.name.starts_with(u"ActiveXControl"))
      seen.push_back(e.name + (e.args.size() == 3 ? u" " + toBStr(e.args[2]) : BStr()));
  EXPECT_EQ(seen, (std::vector<BStr>{u"ActiveXControlGotFocus", u"ActiveXControlEvent Click",
                                     u"ActiveXControlEvent KeyPress", u"ActiveXControlEvent KeyPress"}));
}

}  // namespace
}  // namespace svx::testing
