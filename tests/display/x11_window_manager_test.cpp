// The X11 display under real window managers (each on a private Xvfb): the
// frame stands where the script puts it and stays there while the script
// sizes the window; moves, sizes and states by the manager reach the form,
// and the script's states reach the manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/display/x11_fixture.h"

namespace svx::testing {
namespace {

// Set by the person's thread: the form's loop makes the form topmost or not.
std::atomic<bool> g_topmostChanged{false}, g_topmostWanted{false};

// A form on the screen of a private window manager.
class X11ManagedTest : public X11DisplayTest {
 protected:
  // Starts the manager and attaches the display; `ewmh`: it announces
  // itself; `frames`: it reports its frames.
  void start(const char* program, bool ewmh = true, bool frames = true,
             const std::vector<std::pair<std::string, std::string>>& files = {}) {
    X11DisplayTest::SetUp();
    if (IsSkipped()) return;
    if (!WindowManager::installed(program)) GTEST_SKIP() << program << " is not installed";
    reportsFrames = frames;
    wm = std::make_unique<WindowManager>(program, xvfb.name(), ewmh, files);
    ASSERT_TRUE(wm->running()) << program << " did not start";
    attach();
    ASSERT_TRUE(x11->hasWindowManager());
  }
  void TearDown() override {
    X11DisplayTest::TearDown();
    wm.reset();
  }

  // Shows the form at (left, top) twips; its X11 window once it is managed
  // (the manager has put its frame around it and, if it does, said so).
  uint32_t showAt(double left, double top) {
    form->move(left, top);
    form->show(false);
    const HWND h = form->hWnd();
    serveUntil([&] {
      const uint32_t w = x11->windowOf(h);
      return x11->viewable(h) && person->windowProperty(w, "WM_STATE") == 1 &&
             (!reportsFrames || !person->values(w, "_NET_FRAME_EXTENTS").empty()) && person->frame(w).width > 0;
    });
    settle(200);
    return x11->windowOf(h);
  }

  // Serves the loop for `ms` of real time (stray reports arrive meanwhile)
  // and until what arrived is handled: on a loaded machine the time can be
  // up before the loop has served anything.
  void settle(int ms) {
    const int64_t until = Clock::nowMs() + ms;
    serveUntil([&] { return Clock::nowMs() >= until && messageLoop().pendingCount() == 0; });
  }

  // The script minimises the form and shows it again: each state reaches
  // the manager and stands in the form.
  void minimiseAndRestore(uint32_t w) {
    form->setWindowState(1);
    serveUntil([&] { return person->windowProperty(w, "WM_STATE") == 3; });
    EXPECT_EQ(person->windowProperty(w, "WM_STATE"), 3u);  // IconicState
    settle(100);
    EXPECT_EQ(form->windowState(), 1);
    form->setWindowState(0);
    serveUntil([&] { return person->windowProperty(w, "WM_STATE") == 1 && x11->viewable(form->hWnd()); });
    EXPECT_EQ(person->windowProperty(w, "WM_STATE"), 1u);  // NormalState
    EXPECT_EQ(form->windowState(), 0);
  }

  int resizes() const {
    const std::vector<BStr> all = names();
    return static_cast<int>(std::count(all.begin(), all.end(), BStr(u"FormResize")));
  }

  // The frame a person sees: the client area where the server has it, with
  // the borders the manager says it draws around it (some draw a wider
  // frame window, with invisible borders to grab); without that, the
  // outermost window.
  Person::Geometry seen(uint32_t w) {
    const auto e = person->values(w, "_NET_FRAME_EXTENTS");
    if (e.size() != 4) return person->frame(w);
    const Person::Geometry c = person->client(w);
    return {c.x - static_cast<int>(e[0]), c.y - static_cast<int>(e[2]), c.width + static_cast<int>(e[0] + e[1]),
            c.height + static_cast<int>(e[2] + e[3])};
  }

  // The frame on the screen stands at the form's Left and Top and has its
  // Width and Height.
  bool frameIsForm(uint32_t w) {
    const Person::Geometry f = seen(w);
    return f.x * 15 == form->left() && f.y * 15 == form->top() && f.width * 15 == form->width() &&
           f.height * 15 == form->height();
  }

  std::string describe(uint32_t w) {
    const Person::Geometry f = seen(w);
    return "frame " + std::to_string(f.x) + "," + std::to_string(f.y) + " " + std::to_string(f.width) + "x" +
           std::to_string(f.height) + "; form " + std::to_string(form->left() / 15) + "," +
           std::to_string(form->top() / 15) + " " + std::to_string(form->width() / 15) + "x" +
           std::to_string(form->height() / 15) + "; client at " + std::to_string(person->origin(w).first) + "," +
           std::to_string(person->origin(w).second);
  }

  std::unique_ptr<WindowManager> wm;
  bool reportsFrames = true;
};

class X11WindowManagerTest : public X11ManagedTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override { start(GetParam()); }
};

TEST_P(X11WindowManagerTest, TheFrameStandsWhereTheScriptPutsItAndStaysWhileTheScriptSizesIt) {
  const uint32_t w = showAt(1500, 1500);
  ASSERT_NE(w, 0u);
  serveUntil([&] { return frameIsForm(w); });
  EXPECT_EQ(seen(w).x, 100) << describe(w);
  EXPECT_EQ(seen(w).y, 100) << describe(w);
  EXPECT_EQ(form->left(), 1500);
  EXPECT_EQ(form->top(), 1500);
  EXPECT_TRUE(frameIsForm(w)) << describe(w);
  // The client area is what the manager's frame leaves of the outer size.
  const auto extents = person->values(w, "_NET_FRAME_EXTENTS");
  ASSERT_EQ(extents.size(), 4u);
  EXPECT_EQ(form->scaleWidth(), form->width() - 15.0 * (extents[0] + extents[1]));
  EXPECT_EQ(form->scaleHeight(), form->height() - 15.0 * (extents[2] + extents[3]));

  const double width = form->width();
  for (int step = 1; step <= 8; ++step) {
    form->setWidth(width + 150 * step);
    serveUntil([&] { return seen(w).width * 15 == form->width(); });
    EXPECT_TRUE(frameIsForm(w)) << "step " << step << ": " << describe(w);
  }
  settle(200);
  EXPECT_EQ(form->left(), 1500);
  EXPECT_EQ(form->top(), 1500);
  EXPECT_EQ(form->width(), width + 1200);
  EXPECT_TRUE(frameIsForm(w)) << describe(w);
}

TEST_P(X11WindowManagerTest, MovesBothWaysAreInTheFramesTerms) {
  const uint32_t w = showAt(1500, 1500);
  ASSERT_NE(w, 0u);
  // The manager moves it (a pager asks for the client area's place): the
  // form reads the frame's place.
  const auto extents = person->values(w, "_NET_FRAME_EXTENTS");
  ASSERT_EQ(extents.size(), 4u);
  person->place(w, 300 + static_cast<int>(extents[0]), 200 + static_cast<int>(extents[2]));
  serveUntil([&] { return form->left() == 4500 && form->top() == 3000; });
  EXPECT_EQ(form->left(), 4500) << describe(w);
  EXPECT_EQ(form->top(), 3000) << describe(w);
  EXPECT_TRUE(frameIsForm(w)) << describe(w);
  // The script moves it: the frame goes there.
  form->setLeft(6000);
  serveUntil([&] { return seen(w).x == 400; });
  settle(100);
  EXPECT_TRUE(frameIsForm(w)) << describe(w);
  EXPECT_EQ(form->left(), 6000);
  EXPECT_EQ(form->top(), 3000);
}

TEST_P(X11WindowManagerTest, AMoveAndResizeInOneStepByTheManagerIsFollowed) {
  const uint32_t w = showAt(1500, 1500);
  ASSERT_NE(w, 0u);
  // What keyboard moves, tiling keys and pagers ask: place and size at once.
  person->moveResize(w, 200, 150, 520, 360);
  ASSERT_TRUE(eventually([&] { return person->client(w).width == 520 && person->client(w).x != 100; }));
  serveUntil([&] { return frameIsForm(w); });
  EXPECT_TRUE(frameIsForm(w)) << describe(w);
  const Person::Geometry there = seen(w);
  // The script's next size keeps the frame where the manager put it.
  form->setWidth(form->width() + 150);
  serveUntil([&] { return seen(w).width * 15 == form->width(); });
  settle(200);
  EXPECT_EQ(seen(w).x, there.x) << describe(w);
  EXPECT_EQ(seen(w).y, there.y) << describe(w);
  EXPECT_EQ(seen(w).width, there.width + 10) << describe(w);
  EXPECT_TRUE(frameIsForm(w)) << describe(w);
}

TEST_P(X11WindowManagerTest, TheManagersStatesReachTheFormWithoutTradingSizes) {
  const uint32_t w = showAt(1500, 1500);
  ASSERT_NE(w, 0u);
  settle(100);
  const double width = form->width(), height = form->height();
  const uint32_t vert = person->atom("_NET_WM_STATE_MAXIMIZED_VERT"), horz = person->atom("_NET_WM_STATE_MAXIMIZED_HORZ");

  events.clear();
  person->tellManager(w, "_NET_WM_STATE", {1, vert, horz});
  serveUntil([&] { return form->windowState() == 2 && form->width() > width; });
  settle(200);
  EXPECT_EQ(form->windowState(), 2);
  EXPECT_GT(form->width(), 900 * 15) << describe(w);
  EXPECT_TRUE(frameIsForm(w)) << describe(w);
  // One for each change the manager reports: the state, the size, the
  // frame (a maximised window's may have no borders).
  EXPECT_GE(resizes(), 1);
  EXPECT_LE(resizes(), 3);

  events.clear();
  person->tellManager(w, "_NET_WM_STATE", {0, vert, horz});
  serveUntil([&] { return form->windowState() == 0 && form->width() == width; });
  settle(300);
  EXPECT_EQ(form->windowState(), 0);
  EXPECT_EQ(form->width(), width) << describe(w);
  EXPECT_EQ(form->height(), height) << describe(w);
  EXPECT_TRUE(frameIsForm(w)) << describe(w);
  EXPECT_GE(resizes(), 1);
  EXPECT_LE(resizes(), 3);  // no trading of sizes with the manager
  const int settled = resizes();
  settle(300);
  EXPECT_EQ(resizes(), settled);

  events.clear();
  person->tellManager(w, "WM_CHANGE_STATE", {3, 0, 0});  // IconicState
  serveUntil([&] { return form->windowState() == 1; });
  EXPECT_EQ(form->windowState(), 1);
  EXPECT_EQ(resizes(), 1);

  events.clear();
  person->tellManager(w, "_NET_ACTIVE_WINDOW", {2, 0, 0});
  serveUntil([&] { return form->windowState() == 0 && x11->viewable(form->hWnd()); });
  EXPECT_EQ(form->windowState(), 0);
  EXPECT_EQ(resizes(), 1);
  EXPECT_EQ(form->width(), width);
}

TEST_P(X11WindowManagerTest, TheScriptsStatesReachTheManager) {
  const uint32_t w = showAt(1500, 1500);
  ASSERT_NE(w, 0u);
  settle(100);
  const double width = form->width();

  form->setWindowState(2);
  serveUntil([&] {
    return person->hasValue(w, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT") && form->width() > width;
  });
  settle(100);
  EXPECT_TRUE(person->hasValue(w, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ"));
  EXPECT_GT(form->width(), 900 * 15) << describe(w);
  EXPECT_EQ(form->windowState(), 2);
  serveUntil([&] { return frameIsForm(w); });
  EXPECT_TRUE(frameIsForm(w)) << describe(w);  // the place the manager gave it too

  form->setWindowState(0);
  serveUntil([&] {
    return !person->hasValue(w, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT") && form->width() == width;
  });
  settle(100);
  EXPECT_EQ(form->width(), width) << describe(w);
  EXPECT_EQ(form->windowState(), 0);

  minimiseAndRestore(w);
  // Back where it was (once the manager's animation of the frame is over).
  serveUntil([&] { return frameIsForm(w); });
  EXPECT_TRUE(frameIsForm(w)) << describe(w);
  EXPECT_EQ(form->left(), 1500);
  EXPECT_EQ(form->top(), 1500);
}

TEST_P(X11WindowManagerTest, AStateTheScriptSetsWinsOverTheManagersReportsFromBeforeIt) {
  const uint32_t w = showAt(1500, 1500);
  ASSERT_NE(w, 0u);
  auto within = [&](int ms, const std::function<bool()>& done) {
    const int64_t until = Clock::nowMs() + ms;
    serveUntil([&] { return done() || Clock::nowMs() >= until; });
    return done();
  };
  auto maximised = [&] {
    return person->windowProperty(w, "WM_STATE") == 1 &&
           person->hasValue(w, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT") && form->windowState() == 2 &&
           form->width() > 900 * 15;
  };
  // The person minimises the window from its frame; before the display
  // reads the manager's report of it, the script maximises the form.
  person->tellManager(w, "WM_CHANGE_STATE", {3, 0, 0});
  ASSERT_TRUE(eventually([&] { return person->windowProperty(w, "WM_STATE") == 3; }));
  form->setWindowState(2);
  EXPECT_TRUE(within(10000, maximised)) << "state " << form->windowState() << "; " << describe(w);
  EXPECT_EQ(form->windowState(), 2);

  // Likewise restored while a report of the person's maximising is queued.
  const uint32_t vert = person->atom("_NET_WM_STATE_MAXIMIZED_VERT"), horz = person->atom("_NET_WM_STATE_MAXIMIZED_HORZ");
  person->tellManager(w, "_NET_WM_STATE", {0, vert, horz});
  ASSERT_TRUE(eventually([&] { return !person->hasValue(w, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT"); }));
  person->tellManager(w, "_NET_WM_STATE", {1, vert, horz});
  ASSERT_TRUE(eventually([&] { return person->hasValue(w, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT"); }));
  form->setWindowState(1);
  EXPECT_TRUE(within(10000, [&] { return person->windowProperty(w, "WM_STATE") == 3 && form->windowState() == 1; }))
      << "state " << form->windowState();

  // The person's own change after the manager answered is followed.
  person->tellManager(w, "_NET_ACTIVE_WINDOW", {2, 0, 0});
  EXPECT_TRUE(within(10000, [&] { return person->windowProperty(w, "WM_STATE") == 1 && form->windowState() == 2; }))
      << "state " << form->windowState();
}

TEST_P(X11WindowManagerTest, AStateTheScriptSetsWinsOverTheManagersReportsNotYetHandled) {
  const uint32_t w = showAt(1500, 1500);
  ASSERT_NE(w, 0u);
  const double width = form->width();
  // The person maximises the window from its frame; the display reads the
  // manager's reports, and before the form handles them the script
  // minimises it.
  const uint32_t vert = person->atom("_NET_WM_STATE_MAXIMIZED_VERT"), horz = person->atom("_NET_WM_STATE_MAXIMIZED_HORZ");
  person->tellManager(w, "_NET_WM_STATE", {1, vert, horz});
  ASSERT_TRUE(eventually([&] {
    return person->hasValue(w, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT") && seen(w).width >= 1024;
  }));
  ASSERT_TRUE(eventually([&] {
    x11->pump();
    return messageLoop().pendingCount() > 0;
  }));
  form->setWindowState(1);
  const int64_t until = Clock::nowMs() + 10000;
  auto minimised = [&] { return person->windowProperty(w, "WM_STATE") == 3 && form->windowState() == 1; };
  serveUntil([&] { return minimised() || Clock::nowMs() >= until; });
  EXPECT_TRUE(minimised()) << "state " << form->windowState() << "; " << describe(w);
  EXPECT_EQ(form->width(), width);

  // The script moves the form while the manager's report of its own move
  // waits: the form stays where the script put it, and so does the frame.
  form->setWindowState(0);
  serveUntil([&] { return (person->windowProperty(w, "WM_STATE") == 1 && frameIsForm(w)) || Clock::nowMs() >= until; });
  ASSERT_TRUE(frameIsForm(w)) << describe(w);
  const auto extents = person->values(w, "_NET_FRAME_EXTENTS");
  ASSERT_EQ(extents.size(), 4u);
  person->place(w, 300 + static_cast<int>(extents[0]), 200 + static_cast<int>(extents[2]));
  ASSERT_TRUE(eventually([&] { return seen(w).x == 300; }));
  ASSERT_TRUE(eventually([&] {
    x11->pump();
    return messageLoop().pendingCount() > 0;
  }));
  form->move(6000, 4500);
  serveUntil([&] { return seen(w).x == 400 || Clock::nowMs() >= until; });
  settle(200);
  EXPECT_EQ(form->left(), 6000);
  EXPECT_EQ(form->top(), 4500);
  EXPECT_TRUE(frameIsForm(w)) << describe(w);
}

TEST_P(X11WindowManagerTest, AFormMaximisedBeforeItIsShownOpensMaximised) {
  form->setWindowState(2);
  form->show(false);
  const HWND h = form->hWnd();
  serveUntil([&] { return x11->viewable(h) && form->width() > 900 * 15; });
  settle(300);
  const uint32_t w = x11->windowOf(h);
  EXPECT_TRUE(person->hasValue(w, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT"));
  EXPECT_EQ(form->windowState(), 2);
  EXPECT_GT(form->width(), 900 * 15) << describe(w);
  EXPECT_TRUE(frameIsForm(w)) << describe(w);
}

TEST_P(X11WindowManagerTest, OnAScaledScreenTheFormKeepsThePlaceAndSizeItWasGiven) {
  // 120 dpi: 1.25 device pixels to the pixel, so that sizes do not divide evenly.
  form.reset();
  setDisplay(nullptr);
  person->setRootResource("Xft.dpi:\t120\n");
  attach();
  ASSERT_EQ(x11->scale(), 1.25);
  const uint32_t w = showAt(1500, 1500);
  ASSERT_NE(w, 0u);
  for (int step = 1; step <= 3; ++step) {
    const double width = form->width() + 165, height = form->height() + 195;
    form->move(1500, 1500, width, height);
    settle(150);
    EXPECT_EQ(form->width(), width) << "step " << step;
    EXPECT_EQ(form->height(), height) << "step " << step;
    EXPECT_EQ(form->left(), 1500) << "step " << step;
    EXPECT_EQ(form->top(), 1500) << "step " << step;
  }
  const Person::Geometry f = seen(w);
  EXPECT_NEAR(f.x, 125, 1);
  EXPECT_NEAR(f.y, 125, 1);
}

TEST_P(X11WindowManagerTest, AnotherProgramComesInFrontOfAModalFormOnlyWhenItIsNotTopMost) {
  // Another program's window beside the form, overlapping it.
  const uint32_t other = person->openWindow(300, 300, 400, 300);
  ASSERT_TRUE(eventually([&] { return person->windowProperty(other, "WM_STATE") == 1; }));
  form->move(1500, 1500);
  SetWindowPos(form->hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  bool stayed = false, behind = false;
  std::string states;
  act([&] {
    const uint32_t w = waitForFormWindow();
    if (!w || !eventually([&] { return person->stackedAbove(w, other); })) return;
    // Topmost: a click on the other program leaves the form in front.
    person->click(650, 550);
    stayed = !eventually([&] { return person->stackedAbove(other, w); }, 1000);
    // No longer topmost: a click brings the other program in front.
    g_topmostWanted = false;
    g_topmostChanged = true;
    eventually([&] { return !person->hasValue(w, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"); });
    for (uint32_t a : person->values(w, "_NET_WM_STATE")) states += std::to_string(a) + " ";
    person->click(150, 250);  // the form first: a click on a focused window may not raise it
    eventually([&] { return person->windowProperty(person->root(), "_NET_ACTIVE_WINDOW") == w; }, 1000);
    person->click(650, 550);
    behind = eventually([&] { return person->stackedAbove(other, w); }, 3000);
    person->close(w);
  });
  SetTimer(0, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
    if (g_topmostChanged.exchange(false) && g_form)
      SetWindowPos(g_form->hWnd(), g_topmostWanted ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE);
  });
  form->show(true);
  actor.join();
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(behind) << "states " << states;
}

TEST_P(X11WindowManagerTest, AfterWindowSwitchingTheKeyboardIsWithTheOpenBox) {
  constexpr uint32_t kTab = 0xff09, kAltL = 0xffe9;
  int32_t answer = 0;
  onFirstPaint([&] {
    answer = MsgBox(Variant(u"Proceed?"), Variant(vbYesNo), Variant(u"Question"));
    form->hide();
  });
  int onForm = -1;
  act([&] {
    const uint32_t box = [&] {
      eventually([&] { return boxWindow.load() != 0; });
      return boxWindow.load();
    }();
    if (!box || !eventually([&] { return person->inputFocus() == box; })) return;
    // The manager's window switching lands on the form (disabled while the
    // box is open) or on the box: the keyboard ends with the box (or with
    // what the manager chose outside the program).
    const uint32_t owner = formWindow.load();
    onForm = 0;
    for (int tries = 1; tries <= 6; ++tries) {
      person->key(kTab, {kAltL});
      if (!eventually([&] { return person->inputFocus() != owner; }, 2000)) ++onForm;
    }
    const auto [x, y] = person->origin(box);
    person->click(x + 196, y + 80);  // "No"
  });
  form->show(true);
  actor.join();
  EXPECT_EQ(onForm, 0);
  EXPECT_EQ(answer, vbNo);
}

INSTANTIATE_TEST_SUITE_P(Managers, X11WindowManagerTest, ::testing::Values("openbox", "fluxbox", "metacity", "icewm", "jwm"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });


// Managers that report no frame (twm: ICCCM alone; i3 and dwm tile, dwm
// without reparenting): what the server says of the window is what the
// form reads.
TEST_F(X11ManagedTest, UnderAManagerWithoutExtendedHintsMovesAreFollowedAndMinimisingIsAsked) {
  start("twm", false, false);
  if (IsSkipped() || HasFatalFailure()) return;
  const uint32_t w = showAt(1500, 1500);
  ASSERT_NE(w, 0u);
  serveUntil([&] { return frameIsForm(w); });
  EXPECT_TRUE(frameIsForm(w)) << describe(w);
  EXPECT_EQ(seen(w).x, 100) << describe(w);
  EXPECT_EQ(seen(w).y, 100) << describe(w);
  EXPECT_EQ(form->scaleWidth(), person->client(w).width * 15.0);
  EXPECT_EQ(form->scaleHeight(), person->client(w).height * 15.0);

  // The manager moves it: the form follows.
  const auto [x, y] = person->origin(w);
  person->place(w, x + 200, y + 100);
  serveUntil([&] { return form->left() == 4500 && form->top() == 3000; });
  EXPECT_EQ(form->left(), 4500) << describe(w);
  EXPECT_EQ(form->top(), 3000) << describe(w);
  EXPECT_TRUE(frameIsForm(w)) << describe(w);

  // Minimised by the script: asked as ICCCM asks it.
  minimiseAndRestore(w);
}

TEST_F(X11ManagedTest, UnderATilingManagerWithoutReparentingTheFormHasItsTiledSize) {
  start("dwm", true, false);
  if (IsSkipped() || HasFatalFailure()) return;
  const uint32_t w = showAt(1500, 1500);
  ASSERT_NE(w, 0u);
  // The only window fills the screen below the manager's bar.
  serveUntil([&] { return frameIsForm(w) && form->width() > 900 * 15; });
  EXPECT_TRUE(frameIsForm(w)) << describe(w);
  EXPECT_GT(person->client(w).width, 900) << describe(w);
  EXPECT_EQ(form->scaleWidth(), person->client(w).width * 15.0) << describe(w);
  EXPECT_EQ(form->scaleHeight(), person->client(w).height * 15.0) << describe(w);
  // A size the script asks that the manager does not give leaves the form
  // at the size it has.
  form->setWidth(6000);
  settle(1500);
  EXPECT_TRUE(frameIsForm(w)) << describe(w);
  EXPECT_EQ(form->scaleWidth(), person->client(w).width * 15.0) << describe(w);
}

TEST_F(X11ManagedTest, UnderATilingManagerASizableMainFormTilesWhileItIsModal) {
  // A configuration of its own: the system's starts a bar and its status
  // programs, and one without the version line is converted with a warning
  // bar.
  start("i3", true, false, {{"i3/config", "# i3 config file (v4)\nfont pango:DejaVu Sans Mono 8\n"}});
  if (IsSkipped() || HasFatalFailure()) return;
  form->move(1500, 1500);
  bool tiled = false, modal = true;
  std::string seenThere;
  act([&] {
    const uint32_t w = waitForFormWindow();
    if (!w) return;
    tiled = eventually([&] { return person->client(w).width > 900 && frameIsForm(w); });
    modal = person->hasValue(w, "_NET_WM_STATE", "_NET_WM_STATE_MODAL");
    seenThere = describe(w);
    person->close(w);
  });
  form->show(true);
  actor.join();
  EXPECT_TRUE(tiled) << seenThere;
  EXPECT_FALSE(modal);  // modal to nothing on the screen
}

}  // namespace
}  // namespace svx::testing
