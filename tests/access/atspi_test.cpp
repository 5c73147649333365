// A screen reader at a form: a private Xvfb, a private session bus with
// at-spi2's bus, and pyatspi (atspi_reader.py) reading and operating the
// form of this process through AT-SPI while the form's loop runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <cstdlib>
#include <memory>

#include "platform/access/access_companion.h"
#include "platform/dialogs/message_box.h"
#include "platform/forms/check_box.h"
#include "platform/forms/combo_box.h"
#include "platform/forms/command_button.h"
#include "platform/forms/label.h"
#include "platform/forms/list_box.h"
#include "platform/forms/scroll_bar.h"
#include "platform/forms/text_box.h"
#include "tests/access/bus_fixture.h"
#include "tests/display/x11_fixture.h"

namespace svx::testing {
namespace {

// Adds an AT-SPI bus and the access companion to the display fixture. Each test puts controls on
// the fixture's form, runs the reader with read(), then checks the reader's output lines and the
// events the form raised.
class AtspiTest : public X11DisplayTest {
 protected:
  void SetUp() override {
    X11DisplayTest::SetUp();
    // A skipped display test leaves nothing to set up; the other skips cover a missing pyatspi or
    // a bus that did not start.
    if (IsSkipped()) return;
    if (!AccessibilityBus::readerInstalled()) GTEST_SKIP() << "pyatspi is not installed";
    // The bus comes up before attach() and the companion, so the bus is named by the time the form
    // is shown; the last test here shows a shown form starts no bridge without a named bus.
    bus = std::make_unique<AccessibilityBus>();
    if (!bus->running()) GTEST_SKIP() << "the accessibility bus did not come up";
    attach();
    // The companion gets the display's scale.
    x11->setCompanion(access::makeAccessCompanion(x11->scale()));
    // read() finds the window by this caption.
    form->setCaption(u"Sign in");
    form->move(1500, 1500, 6000, 4500);
  }
  // The bus is reset only after the display, so it is still running while the bridge goes down.
  void TearDown() override {
    X11DisplayTest::TearDown();  // the display goes, and the bridge with it
    bus.reset();
  }

  // Labels share one left edge and size and differ only in their top; the & before a letter marks
  // the access key and is not part of the name the reader sees.
  Label& label(const char16_t* caption, double top) {
    auto& l = add<Label>(u"Label", 120, top, 1000, 300);
    l.setCaption(caption);
    return l;
  }

  // Runs the reader on the form (shown) while the loop serves.
  std::vector<std::string> read(std::vector<std::string> steps) {
    // The reader can only find a shown window.
    if (!form->visible()) form->show();
    // The window's caption is always the first step, naming the window the other steps act on.
    steps.insert(steps.begin(), "Sign in");
    // The callback runs while the reader works: it serves this process's message loop and waits up
    // to 20 ms for the display, so the form can answer the reader's AT-SPI calls.
    return runReader(steps, [] {
      messageLoop().doEvents();
      display().wait(Clock::nowMs() + 20);
    });
  }

  // A line counts when it starts with `start`; rfind from position 0 tests only that position.
  static bool saw(const std::vector<std::string>& lines, const std::string& start) {
    return std::ranges::any_of(lines, [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  }
  // When no line matches, a marker naming the missing prefix is returned, so the failure message
  // shows which line was looked for.
  static std::string line(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& l : lines)
      if (l.rfind(start, 0) == 0) return l;
    return "(none: " + start + ")";
  }
  // Events are recorded under the control's name plus the event, such as CommandClick.
  bool raised(const char16_t* name) const {
    return std::ranges::any_of(events, [&](const Event& e) { return e.name == name; });
  }

  std::unique_ptr<AccessibilityBus> bus;
};

// Joins the reader's lines, one per line, for failure messages.
std::string all(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST_F(AtspiTest, TheTreeHasEveryShownControlWithItsRoleNameStatesAndPlace) {
  label(u"&Name:", 120);
  auto& name = add<TextBox>(u"Text", 1200, 120, 2000, 300);
  name.setText(u"Ann");
  label(u"&Password:", 500);
  auto& password = load<TextBox>(u"Text", u"Text", 1200, 500, 2000, 300);
  password.setPasswordChar(u"*");
  password.setText(u"secret");
  auto& remember = add<CheckBox>(u"Check", 120, 900, 2000, 300);
  remember.setCaption(u"&Remember me");
  remember.setValue(1);
  auto& ok = add<CommandButton>(u"Command", 120, 1400, 1200, 375);
  ok.setCaption(u"OK");
  ok.setDefault(true);
  auto& hidden = load<CommandButton>(u"Command", u"Command", 1500, 1400, 1200, 375);
  hidden.setCaption(u"Hidden");
  hidden.setVisible(false);
  auto& off = load<CommandButton>(u"Command", u"Command", 3000, 1400, 1200, 375);
  off.setCaption(u"Off");
  off.setEnabled(false);
  form->show();
  name.setFocus();

  // After the tree and relations dumps, the steps read the two boxes' text and end by pressing the
  // OK button.
  const auto lines = read({"tree", "relations", "text", "Name:", "text", "text", "Name:", "text",
                           "password text", "Password:", "press", "push button", "OK"});
  // An assertion, since nothing else can be checked when the window was never found.
  ASSERT_TRUE(saw(lines, "window|Sign in")) << all(lines);
  // Node lines run node|depth|role|name|states|place: the application is at depth 0, the form's
  // frame at 1 and its controls at 2.
  EXPECT_TRUE(saw(lines, "node|0|application|")) << all(lines);
  EXPECT_TRUE(saw(lines, "node|1|frame|Sign in|active,enabled,focusable,resizable,sensitive,showing,visible"))
      << all(lines);
  EXPECT_TRUE(saw(lines, "node|2|label|Name:|enabled,sensitive,showing,visible|")) << all(lines);
  EXPECT_FALSE(saw(lines, "node|2|panel|TimerCtrl")) << "invisible at run time";
  // A text box is named by the label before it in tab order.
  EXPECT_TRUE(saw(lines, "node|2|text|Name:|editable,enabled,focusable,focused,selectable text,sensitive,showing,"
                         "single line,visible|"))
      << all(lines);
  EXPECT_TRUE(saw(lines, "node|2|password text|Password:|")) << all(lines);
  EXPECT_TRUE(saw(lines, "node|2|check box|Remember me|checkable,checked,enabled,focusable,")) << all(lines);
  EXPECT_TRUE(saw(lines, "node|2|push button|OK|enabled,focusable,is default,")) << all(lines);
  // States are listed alphabetically, so a list that begins at showing means the disabled button
  // lacks enabled, focusable and sensitive.
  EXPECT_TRUE(saw(lines, "node|2|push button|Off|showing,visible|")) << all(lines);
  // A hidden control is left out of the tree, while a disabled one stays in it.
  EXPECT_FALSE(saw(lines, "node|2|push button|Hidden")) << all(lines);
  // Its place on the screen: the client area's origin plus its twips in pixels.
  const auto [x, y] = person->origin(x11->windowOf(form->hWnd()));
  EXPECT_TRUE(saw(lines, "node|2|text|Name:")) << all(lines);
  // The box sits at 1200,120 twips with size 2000 x 300; at 15 twips a pixel that is +80,+8 with
  // 133 x 20 (2000 / 15 = 133.3, truncated).
  EXPECT_NE(line(lines, "node|2|text|Name:").find("|" + std::to_string(x + 80) + "," + std::to_string(y + 8) +
                                                  ",133,20"),
            std::string::npos)
      << line(lines, "node|2|text|Name:") << " origin " << x << "," << y;
  EXPECT_TRUE(saw(lines, "relation|2|label|Name:")) << all(lines);  // labelled by
  // Text: contents, caret, count; a password box gives only its mask.
  EXPECT_TRUE(saw(lines, "text|text|Name:|Ann|")) << all(lines);
  // Six asterisks, one per character of "secret".
  EXPECT_TRUE(saw(lines, "text|password text|Password:|******|")) << all(lines);
  // The button's action clicks it, with its access key none.
  EXPECT_TRUE(saw(lines, "action|push button|OK|press||True")) << all(lines);
  // The click may be delivered after the reader has finished, so the loop serves until the event
  // is raised.
  serveUntil([&] { return raised(u"CommandClick"); });
  EXPECT_TRUE(raised(u"CommandClick"));
}


TEST_F(AtspiTest, ActionsWorkTheControlsAsClicksAndTheStatesFollowTheScript) {
  label(u"&Name:", 120);
  auto& name = add<TextBox>(u"Text", 1200, 120, 2000, 300);
  auto& remember = add<CheckBox>(u"Check", 120, 900, 2000, 300);
  remember.setCaption(u"&Remember me");
  auto& lock = add<CommandButton>(u"Command", 120, 1400, 1200, 375);
  lock.setCaption(u"&Lock");
  // Disabling Name from the click handler is a change the script makes, not the reader; the reader
  // must still see it as a state and an event.
  onEvent = [&](BStrView event) {
    if (event == u"CommandClick") name.setEnabled(false);  // the script's own change
  };
  const auto lines = read({"press", "check box", "Remember me", "wait-state", "check box", "Remember me", "checked",
                           "expect", "object:state-changed:checked", "check box:Remember me",
                           "press", "push button", "Lock", "wait-state", "text", "Name:", "!enabled",
                           "expect", "object:state-changed:enabled", "text:Name:"});
  // Action lines run action|role|name|action|key binding|result; <Alt>r comes from the & in
  // "&Remember me".
  EXPECT_TRUE(saw(lines, "action|check box|Remember me|toggle|<Alt>r|True")) << all(lines);
  EXPECT_TRUE(saw(lines, "state|check box|Remember me|checked|yes")) << all(lines);
  EXPECT_TRUE(saw(lines, "expect|object:state-changed:checked|check box:Remember me|yes")) << all(lines);
  EXPECT_TRUE(saw(lines, "action|push button|Lock|press|<Alt>l|True")) << all(lines);
  EXPECT_TRUE(saw(lines, "state|text|Name:|!enabled|yes")) << all(lines);
  EXPECT_TRUE(saw(lines, "expect|object:state-changed:enabled|text:Name:|yes")) << all(lines);
  EXPECT_TRUE(raised(u"CheckClick"));
  // The reader's toggle took the box from 0 to 1 through the same path as a click.
  EXPECT_EQ(remember.value(), 1);
}

TEST_F(AtspiTest, TextIsReadAndEditedAndItsChangesAndTheFocusAreTold) {
  label(u"&Name:", 120);
  auto& name = add<TextBox>(u"Text", 1200, 120, 2000, 300);
  name.setText(u"Ann");
  label(u"&City:", 500);
  auto& city = load<TextBox>(u"Text", u"Text", 1200, 500, 2000, 300);
  form->show();
  name.setFocus();
  // The reader focuses City, then inserts "ie" at offset 3 of Name's "Ann" and reads Name's text
  // again.
  const auto lines = read({"focus", "text", "City:", "expect", "focus:", "text:City:",
                           "expect", "object:state-changed:focused", "text:City:",
                           "insert", "text", "Name:", "3", "ie",
                           "expect", "object:text-changed:insert", "text:Name:",
                           "expect", "object:text-caret-moved", "text:Name:", "text", "text", "Name:"});
  EXPECT_TRUE(saw(lines, "focus|True")) << all(lines);
  EXPECT_TRUE(saw(lines, "expect|focus:|text:City:|yes")) << all(lines);
  EXPECT_TRUE(saw(lines, "expect|object:state-changed:focused|text:City:|yes")) << all(lines);
  EXPECT_TRUE(saw(lines, "insert|True")) << all(lines);
  EXPECT_TRUE(saw(lines, "expect|object:text-changed:insert|text:Name:|yes")) << all(lines);
  EXPECT_TRUE(saw(lines, "expect|object:text-caret-moved|text:Name:|yes")) << all(lines);
  // "Ann" with "ie" inserted at 3 gives "Annie": the caret and the character count are both 5.
  EXPECT_TRUE(saw(lines, "text|text|Name:|Annie|5|5|")) << all(lines);
  EXPECT_EQ(name.text(), u"Annie");
  EXPECT_TRUE(raised(u"TextChange"));
  // The focus the reader gave City is the form's active control too.
  EXPECT_EQ(form->activeControl(), &city);
}

TEST_F(AtspiTest, AScrollBarTakesAValueAndAListAChoice) {
  auto& bar = load<ScrollBar>(u"HScrollBar", u"HScroll", 120, 120, 2400, 255);
  bar.setMax(100);
  bar.setValue(10);
  label(u"&Fruit:", 600);
  auto& list = add<ListBox>(u"List", 1200, 600, 2000, 900);
  for (const char16_t* f : {u"apple", u"pear", u"plum"}) list.addItem(f);
  // The scroll bar has no label before it, so its name is empty and the step passes "". The list
  // gets index 1, the second item.
  const auto lines = read({"value", "scroll bar", "", "40", "expect", "object:property-change:accessible-value",
                           "scroll bar:", "select", "list", "Fruit:", "1",
                           "expect", "object:selection-changed", "list:Fruit:",
                           "wait-state", "list item", "pear", "selected"});
  // Value lines give minimum, maximum and current value: 0, 100 and the 10 set above.
  EXPECT_TRUE(saw(lines, "value|0.0|100.0|10.0")) << all(lines);
  EXPECT_TRUE(saw(lines, "expect|object:property-change:accessible-value|scroll bar:|yes")) << all(lines);
  EXPECT_TRUE(saw(lines, "select|True")) << all(lines);
  EXPECT_TRUE(saw(lines, "expect|object:selection-changed|list:Fruit:|yes")) << all(lines);
  EXPECT_TRUE(saw(lines, "state|list item|pear|selected|yes")) << all(lines);
  EXPECT_EQ(bar.value(), 40);
  EXPECT_TRUE(raised(u"HScrollChange"));
  // Index 1 is "pear", the item the reader selected.
  EXPECT_EQ(list.listIndex(), 1);
  EXPECT_TRUE(raised(u"ListClick"));
}

TEST_F(AtspiTest, AMessageBoxAndADroppedListAreReadAndAnswered) {
  auto& ask = add<CommandButton>(u"Command", 120, 120, 1200, 375);
  ask.setCaption(u"Ask");
  label(u"&Fruit:", 600);
  auto& combo = add<ComboBox>(u"Combo", 1200, 600, 2000, 315);
  for (const char16_t* f : {u"apple", u"pear", u"plum"}) combo.addItem(f);
  int32_t answer = 0;
  onEvent = [&](BStrView event) {
    // MsgBox blocks inside the click handler while the loop keeps serving, so the reader can find
    // the box and press No.
    if (event == u"CommandClick") answer = MsgBox(Variant(u"Save changes?"), Variant(vbYesNo | vbQuestion),
                                                  Variant(u"Question"));
  };
  // After the box, the reader opens the combo's list, presses "plum" and waits for the list to
  // close.
  const auto lines = read({"press", "push button", "Ask", "window", "Question",
                           "expect", "window:create", "alert:Question", "press", "push button", "No",
                           "press", "combo box", "Fruit:", "wait-state", "combo box", "Fruit:", "expanded",
                           "press", "list item", "plum", "wait-state", "combo box", "Fruit:", "!expanded"});
  EXPECT_TRUE(saw(lines, "window|Question|alert|active,enabled,focusable,modal,sensitive,showing,visible"))
      << all(lines);
  EXPECT_TRUE(saw(lines, "expect|window:create|alert:Question|yes")) << all(lines);
  EXPECT_TRUE(saw(lines, "action|push button|No|press|<Alt>n|True")) << all(lines);
  EXPECT_TRUE(saw(lines, "state|combo box|Fruit:|expanded|yes")) << all(lines);
  EXPECT_TRUE(saw(lines, "state|combo box|Fruit:|!expanded|yes")) << all(lines);
  EXPECT_EQ(answer, vbNo);
  // "plum" is the third item, index 2.
  EXPECT_EQ(combo.listIndex(), 2);
  EXPECT_TRUE(raised(u"ComboClick"));
}

// The script host on a screen: a reader finds the script's form and works it,
// and the script's events follow.
TEST_F(AtspiTest, TheScriptHostGivesItsFormsToAReader) {
  // The folder is named by the process id, so separate test processes do not share script or
  // output files.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("svx-atspi-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  {
    std::ofstream js(folder / "form.js");
    // The script makes one dialog with a Go button; its click handler echoes the index it gets and
    // hides the dialog, which ends ShowModal and so the script.
    js << "var dlg = WScript.CreateObject('Sorvanelix.Dialog', 'dlg_');\n"
          "var err = new Ref(0), desc = new Ref('');\n"
          "dlg.Caption = 'Sign in';\n"
          "var ok = dlg.LoadCommand(Missing, err, desc);\n"
          "dlg.SetCommand(ok, Named({strCaption: '&Go', boolVisible: true, sngLeft: 120, sngTop: 120,\n"
          "                          sngWidth: 1200, sngHeight: 375}));\n"
          "function dlg_CommandClick(i) { WScript.Echo('clicked ' + i); dlg.Hide(); }\n"
          "dlg.ShowModal(err, desc);\n";
  }
  // The script host is looked for beside this test's own executable.
  const std::string host = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "sorvanelix-script").string();
  const std::string out = (folder / "out.txt").string();
  const pid_t pid = fork();
  // In the child, the host gets the test's Xvfb as DISPLAY, loses SVX_DISPLAY and writes its
  // standard output to out.txt; 127 reports a failed exec.
  if (pid == 0) {
    setenv("DISPLAY", xvfb.name().c_str(), 1);
    unsetenv("SVX_DISPLAY");
    const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 1);
    execl(host.c_str(), host.c_str(), (folder / "form.js").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The form's loop runs in the child process, so the callback only sleeps between checks; the
  // child's pid is passed to runReader.
  const auto lines = runReader({"Sign in", "tree", "press", "push button", "Go"}, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }, pid);
  int status = 0;
  // When the host does not end in time it is terminated and reaped, and the test fails on ended.
  const bool ended = eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000);
  if (!ended) {
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
  }
  // The output is read before the folder is removed.
  std::ifstream in(out);
  const std::string echoed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(saw(lines, "node|1|dialog|Sign in|active,enabled,focusable,modal,")) << all(lines);
  EXPECT_TRUE(saw(lines, "action|push button|Go|press|<Alt>g|True")) << all(lines);
  EXPECT_TRUE(ended);
  // Exactly one click and its echo, ending with the script.
  EXPECT_EQ(echoed, "clicked 1\n");
}

// The bridge starts only once a window is on the screen and a bus is named:
// until then the companion has no connection (and the module is not loaded).
TEST_F(X11DisplayTest, TheBridgeStartsOnlyForAShownWindowAndANamedBus) {
  // This test uses the plain display fixture, so it starts its own bus later instead of the one
  // AtspiTest starts.
  if (!AccessibilityBus::readerInstalled()) GTEST_SKIP() << "pyatspi is not installed";
  attach();
  auto serve = [] {
    for (int i = 0; i < 5; ++i) messageLoop().doEvents();
  };
  {
    // No bus named: a shown form starts nothing.
    const std::string saved = std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The companion is made while no bus is named.
    x11->setCompanion(access::makeAccessCompanion(1));
    form->show();
    serve();
    EXPECT_TRUE(x11->viewable(form->hWnd()) || x11->shows(form->hWnd()));
    // A shown form with no bus named leaves the companion without a connection: fd -1.
    EXPECT_EQ(x11->companion()->fd(), -1);
    form->hide();
    // The address is put back only when it had been set and not empty.
    if (!saved.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  }
  AccessibilityBus bus;
  if (!bus.running()) GTEST_SKIP() << "the accessibility bus did not come up";
  // A fresh companion is made once the bus is up.
  x11->setCompanion(access::makeAccessCompanion(1));
  serve();
  // Even with a bus named, nothing connects until a window is shown.
  EXPECT_EQ(x11->companion()->fd(), -1) << "no window shown yet";
  form->show();
  serve();
  // Once a window is shown and the loop has served, the companion holds a connection.
  EXPECT_GE(x11->companion()->fd(), 0);
  setDisplay(nullptr);  // the bridge goes before the bus
}

}  // namespace
}  // namespace svx::testing
