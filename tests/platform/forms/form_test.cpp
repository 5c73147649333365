/*
 * Tests a form's life on the forms fixture. A form loads on first touch, raising Initialize and
 * then Load. Its design, size checks, window state and the window manager's messages set its
 * geometry. Unloading passes through QueryUnload and Unload, and either may cancel it. A form
 * touched after unloading loads again without a second Initialize, and releasing its last
 * reference unloads it and then raises Terminate. Events gather in the form's log, which take()
 * returns and clears.
 */
#include "tests/platform/forms/forms_fixture.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/desktop/display_messages.h"
#include "platform/desktop/message_loop.h"
#include "platform/forms/person.h"

namespace svx::testing {
namespace {

// Reading the caption is what loads the form, as the Initialize and Load entries that follow show.
TEST_F(FormsTest, LoadsOnFirstTouchWithInitializeThenLoad) {
  EXPECT_FALSE(form->isLoaded());
  EXPECT_EQ(form->caption(), u"Test");
  EXPECT_EQ(form->take(), (Log{"Form.Initialize", "Form.Load"}));
  EXPECT_TRUE(form->keyPreview());
  EXPECT_EQ(form->font().name, u"Tahoma");
  EXPECT_EQ(form->control(u"Text").font().size, 8.25);
}

// The design's client area is 4650 by 5325 twips. The outer width adds two borders, and the height
// adds the caption as well. The window's pixel width is (4650 + 120) / 15 = 318.
TEST_F(FormsTest, DesignClientAreaPlacesTheWindow) {
  EXPECT_EQ(form->scaleWidth(), 4650);
  EXPECT_EQ(form->scaleHeight(), 5325);
  EXPECT_EQ(form->width(), 4650 + 2 * FormBorderTwips);
  EXPECT_EQ(form->height(), 5325 + 2 * FormBorderTwips + FormCaptionTwips);
  EXPECT_EQ(form->left(), 1500 - FormBorderTwips);
  const Window& w = desktop().window(form->hWnd());
  EXPECT_EQ(w.owner, desktop().applicationWindow());
  EXPECT_EQ(w.rect.cx, (4650 + 120) / 15);
}

// A negative width raises 380, and a new height raises Resize. Once the form is minimised (state
// 1), moving or sizing it raises 384.
TEST_F(FormsTest, SizeChecks) {
  EXPECT_EQ(errorOf([&] { form->setWidth(-1); }), 380);
  form->take();
  form->setHeight(3000);
  EXPECT_EQ(form->take(), Log{"Form.Resize"});
  form->setWindowState(1);
  EXPECT_EQ(errorOf([&] { form->setLeft(0); }), 384);
  EXPECT_EQ(errorOf([&] { form->setWidth(100); }), 384);
}

// State 2 maximises even a hidden form without showing it. The later settings 1, 0 and 0 raise
// only two Resize events between them.
TEST_F(FormsTest, WindowStateIsTheWindowsSizeStateAndAScriptedStateRaisesResize) {
  form->load();
  const HWND h = form->hWnd();
  form->take();
  form->setWindowState(2);
  EXPECT_EQ(form->take(), Log{"Form.Resize"});
  EXPECT_TRUE(desktop().window(h).style & WS_MAXIMIZE);
  EXPECT_FALSE(desktop().window(h).visible());  // a hidden form stays hidden
  form->setWindowState(1);
  EXPECT_TRUE(IsIconic(h));
  form->setWindowState(0);
  EXPECT_EQ(desktop().window(h).style & (WS_MINIMIZE | WS_MAXIMIZE), 0u);
  form->setWindowState(0);
  EXPECT_EQ(form->take(), (Log{"Form.Resize", "Form.Resize"}));
}

// What a display's window manager reports reaches the form as WM_SIZE and
// WM_MOVE in client terms: the form follows, its outer rect around the
// client area with the manager's frame, and raises Resize once per change.
TEST_F(FormsTest, TheWindowManagersSizesStatesAndFrameReachTheForm) {
  // Each step sets the frame and delivers a message in client terms. Maximised at 1016x740, the
  // form is 1024x768 pixels, that is 15360x11520 twips. With a 19-pixel top inset, a 1024x749
  // client again gives 768. The client origin 100,119 in that frame gives an outer 100,100 pixels,
  // or 1500,1500 twips. Insets of 1, 20, 1 and 5 turn a 316x358 client into 318x383. A repeated
  // size and every move raise no Resize.
  form->load();
  const HWND h = form->hWnd();
  const double width = form->width(), height = form->height();
  form->take();
  struct Step {
    const char* what;
    UINT message;
    WPARAM state;
    int x, y;  // client size (WM_SIZE) or origin (WM_MOVE)
    std::optional<FrameInsets> frame;
    int16_t windowState;
    double left, top, width, height;
    Log log;
  };
  const std::vector<Step> steps{
      {"minimised", WM_SIZE, SIZE_MINIMIZED, 1, 1, {}, 1, 1440, 1140, width, height, {"Form.Resize"}},
      {"restored", WM_SIZE, SIZE_RESTORED, 310, 355, {}, 0, 1440, 1140, width, height, {"Form.Resize"}},
      {"the same again", WM_SIZE, SIZE_RESTORED, 310, 355, {}, 0, 1440, 1140, width, height, {}},
      {"maximised", WM_SIZE, SIZE_MAXIMIZED, 1016, 740, {}, 2, 1440, 1140, 1024 * 15, 768 * 15, {"Form.Resize"}},
      {"moved", WM_MOVE, 0, 4, 24, {}, 2, 0, 0, 1024 * 15, 768 * 15, {}},
      {"a frame without borders", WM_SIZE, SIZE_MAXIMIZED, 1024, 749, FrameInsets{0, 19, 0, 0}, 2, 0, 0,
       1024 * 15, 768 * 15, {"Form.Resize"}},
      {"moved in that frame", WM_MOVE, 0, 100, 119, FrameInsets{0, 19, 0, 0}, 2, 1500, 1500, 1024 * 15, 768 * 15, {}},
      {"restored in a thin frame", WM_SIZE, SIZE_RESTORED, 316, 358, FrameInsets{1, 20, 1, 5}, 0, 1500, 1500,
       318 * 15, 383 * 15, {"Form.Resize"}},
  };
  for (const Step& st : steps) {
    // The frame is set before the message so that the form converts each step with that step's
    // frame.
    desktop().setFrame(h, st.frame);
    desktop().deliver(h, st.message, st.state, packPoint(st.x, st.y), true);
    EXPECT_EQ(form->windowState(), st.windowState) << st.what;
    EXPECT_EQ(form->left(), st.left) << st.what;
    EXPECT_EQ(form->top(), st.top) << st.what;
    EXPECT_EQ(form->width(), st.width) << st.what;
    EXPECT_EQ(form->height(), st.height) << st.what;
    EXPECT_EQ(form->take(), st.log) << st.what;
  }
  // The scale size is the last client size reported, converted at 15 twips per pixel.
  EXPECT_EQ(form->scaleWidth(), 316 * 15);
  EXPECT_EQ(form->scaleHeight(), 358 * 15);
  const Window& w = desktop().window(h);
  EXPECT_EQ(w.rect, (WindowRect{100, 100, 318, 383}));
  EXPECT_EQ(w.style & (WS_MINIMIZE | WS_MAXIMIZE), 0u);
}

// A QueryUnload cancel of -1 makes a user's close fail. With cancelUnload 1, both QueryUnload(1)
// and Unload run, yet the form stays loaded and keeps its loaded element Text(1).
TEST_F(FormsTest, CancelledQueryUnloadOrUnloadKeepsTheForm) {
  form->load();
  form->add(u"Text", 1);
  form->cancelQueryUnload = -1;
  EXPECT_FALSE(person::close(*form));
  form->cancelQueryUnload = 0;
  form->cancelUnload = 1;
  form->take();
  EXPECT_FALSE(form->unload());
  EXPECT_EQ(form->take(), (Log{"Form.QueryUnload(1)", "Form.Unload"}));
  EXPECT_TRUE(form->isLoaded());
  EXPECT_TRUE(form->array(u"Text").exists(1));
}

// A user's close logs QueryUnload(0) and destroys the window, and even an element still held by a
// Ref is unloaded. On the next touch only the template element 0 exists, Load runs without
// Initialize, and index 1 can be loaded anew.
TEST_F(FormsTest, TouchedAfterUnloadLoadsAgainWithTemplatesOnly) {
  form->load();
  Ref<Control> kept(&form->add(u"Text", 1));
  const HWND old = form->hWnd();
  form->take();
  EXPECT_TRUE(person::close(*form));
  EXPECT_EQ(form->take(), (Log{"Form.QueryUnload(0)", "Form.Unload"}));
  EXPECT_FALSE(form->isLoaded());
  EXPECT_FALSE(IsWindow(old));
  EXPECT_FALSE(kept->loaded());
  EXPECT_EQ(form->array(u"Text").uBound(), 0);  // touching it loads it again
  EXPECT_EQ(form->take(), Log{"Form.Load"});     // no second Initialize
  EXPECT_EQ(form->array(u"Text").load(1).index(), 1);
}

// Releasing the last Ref to a loaded form unloads it as from code, logging QueryUnload(1), and
// then calls onTerminate. onTerminate copies the log into the shared out, because p is reset
// before the check.
TEST_F(FormsTest, LastReleaseUnloadsFromCodeThenTerminates) {
  auto out = std::make_shared<Log>();
  struct Logged : TestForm {
    std::shared_ptr<Log> out;
    void onTerminate() override {
      *out = log;
      out->push_back("Form.Terminate");
    }
  };
  Ref<Logged> p = makeRef<Logged>();
  p->out = out;
  p->load();
  p->take();
  p.reset();
  EXPECT_EQ(*out, (Log{"Form.QueryUnload(1)", "Form.Unload", "Form.Terminate"}));
}

// show(true) returns only once the click handler hides the form. The posted click runs inside the
// modal loop. The third and fourth log entries are Resize and Activate.
TEST_F(FormsTest, ShowModalRunsUntilAHandlerHides) {
  auto& button = form->add<CommandButton>(u"Command", 1);
  form->react = [&](ControlArray&, ControlEvent e, int16_t, std::span<Variant>) {
    if (e == ControlEvent::Click) form->hide();
  };
  messageLoop().postTask([&] { person::click(button); });
  form->show(true);
  EXPECT_FALSE(form->visible());
  EXPECT_TRUE(form->isLoaded());
  const Log log = form->take();
  EXPECT_EQ(log.back(), "Command(1).Click");
  EXPECT_EQ(log[2], "Form.Resize");
  EXPECT_EQ(log[3], "Form.Activate");
}

// A second modal show of a form already shown modally raises 400. The task then hides the form so
// that the outer show returns.
TEST_F(FormsTest, ShowingAModalFormAgainFails) {
  int error = 0;
  messageLoop().postTask([&] {
    error = errorOf([&] { form->show(true); });
    form->hide();
  });
  form->show(true);
  EXPECT_EQ(error, 400);
}

// These calls are late-bound. The Controls collection counts 14 controls in the fixture's design,
// Item finds one by name, and hWnd is non-zero.
TEST_F(FormsTest, ControlsCollectionAndLateBoundMembers) {
  Variant controls = form->invoke(u"Controls", InvokeKind::PropertyGet, {});
  Object& c = *controls.asObject();
  const int32_t count = toI4(c.invoke(u"Count", InvokeKind::PropertyGet, {}));
  EXPECT_EQ(count, 14);
  std::array<Variant, 1> name{Variant(u"Check")};
  Variant check = c.invoke(u"Item", InvokeKind::PropertyGet, name);
  EXPECT_EQ(toBStr(check.asObject()->invoke(u"Caption", InvokeKind::PropertyGet, {})), u"Check");
  EXPECT_NE(toI4(form->invoke(u"hWnd", InvokeKind::PropertyGet, {})), 0);
}

// findArray ignores case and gives null for unknown or empty names, while array() raises 5. After
// an unload the old array is detached, with form() null, and a new array holding its template
// element 0 takes its place.
TEST_F(FormsTest, ArraysAreFoundByNameInAnyCaseAndAnewAfterAReload) {
  ControlArray& command = form->array(u"Command");
  for (BStrView name : {u"command", u"COMMAND", u"cOmMaNd"}) EXPECT_EQ(form->findArray(name), &command);
  EXPECT_EQ(form->findArray(u"Commands"), nullptr);
  EXPECT_EQ(form->findArray(u""), nullptr);
  EXPECT_EQ(errorOf([&] { form->array(u"Nothing"); }), 5);
  const Ref<ControlArray> old(&command);
  EXPECT_TRUE(form->unload());
  ControlArray& again = form->array(u"command");
  EXPECT_NE(&again, old.get());
  EXPECT_EQ(old->form(), nullptr);
  EXPECT_EQ(again.form(), form.get());
  EXPECT_TRUE(again.exists(0));
}

// Two design names that differ only in case make separate arrays, yet every lookup of that name
// reaches the first, a Label.
TEST_F(FormsTest, ARepeatedDesignNameFindsTheFirstArray) {
  FormDesign d;
  d.controls = {{u"Twice", ControlKind::Label, {}, {}, {}},
                {u"Other", ControlKind::CommandButton, {}, {}, {}},
                {u"TWICE", ControlKind::TextBox, {}, {}, {}}};
  Ref<TestForm> f = makeRef<TestForm>(d);
  f->load();
  EXPECT_EQ(f->arrays().size(), 3u);
  EXPECT_EQ(f->findArray(u"twice"), f->arrays()[0].get());
  EXPECT_NE(dynamic_cast<Label*>(&f->control(u"Twice")), nullptr);
  EXPECT_EQ(f->findArray(u"other"), f->arrays()[1].get());
  // Asked again, in either spelling, after another array or the same one.
  for (BStrView name : {u"TWICE", u"TWICE", u"Twice", u"Twice"}) EXPECT_EQ(f->findArray(name), f->arrays()[0].get());
  f.reset();
}

}  // namespace
}  // namespace svx::testing
