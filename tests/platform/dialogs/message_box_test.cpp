/*
 * Exercises the scripted responder behind MsgBox and InputBox. Answers are queued per dialog kind
 * and taken in order. A box with no answer takes the default button of its style. Each shown box
 * leaves a session record with its prompt, title, buttons, owner, open flag and answer source.
 * With setWaitForAnswers(true) a box runs a message loop of its own, so posted tasks, timers and
 * the idle hook run while the box is open; that is how these tests inspect, answer, destroy or
 * time out a live box, and how boxPlaces reads where each box opened.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/desktop/message_loop.h"
#include "platform/desktop/win32.h"
#include "platform/dialogs/common_dialogs.h"
#include "platform/dialogs/file_dialogs.h"
#include "platform/dialogs/font_dialog.h"
#include "platform/dialogs/print_dialog.h"
#include "platform/system/screen.h"
#include "tests/platform/dialogs/services_fixture.h"

namespace svx::testing {
namespace {

using Kind = DialogKind;

// Answers of the same kind are taken first in, first out: vbYes goes to the first MsgBox and vbNo
// to the second.
TEST_F(ServicesTest, ScriptedButtonsAreReturnedInOrder) {
  dialogResponder().queueAnswer(Kind::MessageBox, Variant(vbYes));
  dialogResponder().queueAnswer(Kind::MessageBox, Variant(vbNo));
  EXPECT_EQ(MsgBox(Variant(u"Save?"), Variant(vbYesNo)), vbYes);
  EXPECT_EQ(MsgBox(Variant(u"Really?"), Variant(vbYesNo | vbQuestion), Variant(u"Confirm")), vbNo);
  const auto& shown = dialogResponder().sessions();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].prompt, u"Save?");
  // With no title argument the recorded title is u"Sorvanelix".
  EXPECT_EQ(shown[0].title, u"Sorvanelix");
  EXPECT_EQ(shown[1].buttons, vbYesNo | vbQuestion);
  EXPECT_EQ(shown[1].title, u"Confirm");
  EXPECT_EQ(shown[1].source, AnswerSource::Scripted);
  // Both queued answers were consumed, so none is left over for a later box.
  EXPECT_EQ(dialogResponder().queuedAnswers(), 0u);
}

// A queued cancel gives a message box vbCancel and gives an input box an empty string, even though
// a default text was passed.
TEST_F(ServicesTest, CancelGivesVbCancelAndAnEmptyText) {
  dialogResponder().queueCancel(Kind::MessageBox);
  dialogResponder().queueCancel(Kind::InputBox);
  EXPECT_EQ(MsgBox(Variant(u"Go on?"), Variant(vbOKCancel)), vbCancel);
  EXPECT_EQ(InputBox(Variant(u"Name?"), Variant::missing(), Variant(u"default")), u"");
  // The input box is the second session, so it is at index 1.
  EXPECT_TRUE(dialogResponder().sessions()[1].cancelled);
}

// Nothing is queued, so the box takes its only button and is recorded with AnswerSource::Default.
// The style 0x1030 is checked below against vbSystemModal | vbExclamation | vbOKOnly, and its
// system-modal bit is recorded as topmost, with the application window as owner.
TEST_F(ServicesTest, TheErrorBoxIsRecordedSystemModalAndClosedAfterwards) {
  const BStr text = u"The Height property has generated the following error: \r\nType mismatch (13)";
  EXPECT_EQ(MsgBox(Variant(text), Variant(0x1030), Variant(u"Error!")), vbOK);
  ASSERT_EQ(dialogResponder().sessions().size(), 1u);
  const ShownBox& box = dialogResponder().sessions()[0];
  EXPECT_EQ(box.prompt, text);
  EXPECT_EQ(box.buttons, vbSystemModal | vbExclamation | vbOKOnly);
  EXPECT_EQ(box.title, u"Error!");
  EXPECT_TRUE(box.topmost);
  EXPECT_EQ(box.source, AnswerSource::Default);
  EXPECT_EQ(box.owner, desktop().applicationWindow());
  // Once MsgBox returns, the session is marked as not open and its window no longer exists.
  EXPECT_FALSE(box.open);
  EXPECT_FALSE(IsWindow(box.window));
}

// With nothing queued, the default-button bits choose among the style's buttons. A default index
// past the last button falls back to the first: vbYesNo | vbDefaultButton3 gives vbYes, and
// vbRetryCancel | vbDefaultButton4 gives vbRetry.
TEST_F(ServicesTest, WithoutAnAnswerTheDefaultButtonOfTheStyleIsTaken) {
  const struct {
    int32_t style;
    int32_t result;
  } cases[] = {
      {vbOKOnly, vbOK},
      {vbOKCancel | vbDefaultButton2, vbCancel},
      {vbAbortRetryIgnore | vbDefaultButton2, vbRetry},
      {vbAbortRetryIgnore | vbDefaultButton3, vbIgnore},
      {vbYesNoCancel, vbYes},
      {vbYesNoCancel | vbDefaultButton3, vbCancel},
      {vbYesNo | vbDefaultButton2, vbNo},
      {vbYesNo | vbDefaultButton3, vbYes},  // no third button: the first
      {vbRetryCancel | vbDefaultButton4, vbRetry},
      {vbOKOnly | vbDefaultButton2, vbOK},
  };
  // The style is streamed into the failure message so that a failing row can be found.
  for (const auto& c : cases) EXPECT_EQ(MsgBox(Variant(u"?"), Variant(c.style)), c.result) << c.style;
}

// The first call records every argument. The positions are given as the number 1500 and the string
// "3000", and both are stored as doubles.
TEST_F(ServicesTest, InputBoxRecordsItsArgumentsAndDefaultsToItsDefaultText) {
  dialogResponder().queueAnswer(Kind::InputBox, Variant(u"typed"));
  EXPECT_EQ(InputBox(Variant(u"Name?"), Variant(u"Who"), Variant(u"anon"), Variant(1500), Variant(u"3000")), u"typed");
  // The non-string prompt 42 is recorded as the text "42". With nothing queued, the default text
  // u"anon" is returned.
  EXPECT_EQ(InputBox(Variant(42), Variant::missing(), Variant(u"anon")), u"anon");
  // Without an answer or a default text, the result is the empty string.
  EXPECT_EQ(InputBox(Variant(u"Empty?")), u"");
  const auto& shown = dialogResponder().sessions();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].title, u"Who");
  EXPECT_EQ(shown[0].defaultText, u"anon");
  EXPECT_EQ(shown[0].xPos, 1500.0);
  EXPECT_EQ(shown[0].yPos, 3000.0);
  EXPECT_EQ(shown[1].prompt, u"42");
  EXPECT_EQ(shown[1].title, u"Sorvanelix");
  // An omitted position leaves xPos empty rather than zero.
  EXPECT_FALSE(shown[1].xPos.has_value());
  EXPECT_EQ(shown[1].source, AnswerSource::Default);
}

// Bad arguments raise before any session opens: error 94 for a null prompt or title, 13 for a
// non-numeric style, and 5 for style 6. queueAnswer checks its answer too: it rejects 8 for a
// message box and null for an input box, and a rejected answer is never queued.
TEST_F(ServicesTest, ArgumentsAreConvertedBeforeAnyBoxIsShown) {
  EXPECT_EQ(errorOf([] { MsgBox(Variant::null()); }), 94);
  EXPECT_EQ(errorOf([] { MsgBox(Variant(u"x"), Variant(u"abc")); }), 13);
  EXPECT_EQ(errorOf([] { MsgBox(Variant(u"x"), Variant(6)); }), 5);
  EXPECT_EQ(errorOf([] { MsgBox(Variant(u"x"), Variant(0), Variant::null()); }), 94);
  EXPECT_EQ(errorOf([] { InputBox(Variant(u"x"), Variant::missing(), Variant::missing(), Variant(u"left")); }), 13);
  // None of the failing calls above opened a box.
  EXPECT_TRUE(dialogResponder().sessions().empty());
  EXPECT_EQ(errorOf([] { dialogResponder().queueAnswer(Kind::MessageBox, Variant(8)); }), 5);
  EXPECT_EQ(errorOf([] { dialogResponder().queueAnswer(Kind::InputBox, Variant::null()); }), 94);
  EXPECT_EQ(dialogResponder().queuedAnswers(), 0u);
}

// Kills its own timer so it fires once, then queues vbNo while the waiting box's loop is running.
void answerNoFromTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(0, id);
  dialogResponder().queueAnswer(DialogKind::MessageBox, Variant(vbNo));
}

// The box waits in its loop until the 50 ms timer queues an answer, so at least 50 ms pass and the
// answer counts as Scripted.
TEST_F(ServicesTest, AWaitingBoxTakesAnAnswerQueuedByATimerWhileItsLoopRuns) {
  dialogResponder().setWaitForAnswers(true);
  const int64_t start = Clock::nowMs();
  SetTimer(0, 0, 50, answerNoFromTimer);
  EXPECT_EQ(MsgBox(Variant(u"Later?"), Variant(vbYesNo)), vbNo);
  EXPECT_GE(Clock::nowMs() - start, 50);
  EXPECT_EQ(dialogResponder().sessions()[0].source, AnswerSource::Scripted);
}

// The box waits, but no timer or task is left to answer it, so it takes its default instead of
// hanging. Here that is vbNo, the second button of vbYesNo.
TEST_F(ServicesTest, AWaitingBoxWithNothingLeftToWaitForTakesItsDefault) {
  dialogResponder().setWaitForAnswers(true);
  EXPECT_EQ(MsgBox(Variant(u"Anyone?"), Variant(vbYesNo | vbDefaultButton2)), vbNo);
  EXPECT_EQ(dialogResponder().sessions()[0].source, AnswerSource::Default);
}

// The posted task runs inside the box's loop. There it sees the activated form as the box's owner,
// the form disabled, and the box visible. After the answer, the form is enabled and active again
// and no session is open.
TEST_F(ServicesTest, PendingWorkIsServedWhileTheBoxIsOpenAndItsOwnerIsDisabled) {
  WindowSpec spec;
  spec.className = "Form";
  spec.style = WS_OVERLAPPED | WS_VISIBLE;
  const HWND form = desktop().createWindow(spec);
  desktop().userActivates(form);
  bool sawBox = false;
  messageLoop().postTask([&] {
    const ShownBox* box = dialogResponder().openSession();
    ASSERT_NE(box, nullptr);
    sawBox = true;
    EXPECT_EQ(box->owner, form);
    EXPECT_FALSE(IsWindowEnabled(form));
    EXPECT_TRUE(IsWindowVisible(box->window));
    dialogResponder().queueAnswer(Kind::MessageBox, Variant(vbRetry));
  });
  EXPECT_EQ(MsgBox(Variant(u"Disk?"), Variant(vbRetryCancel)), vbRetry);
  EXPECT_TRUE(sawBox);
  EXPECT_TRUE(IsWindowEnabled(form));
  EXPECT_EQ(GetActiveWindow(), form);
  EXPECT_EQ(dialogResponder().openSession(), nullptr);
}

// The posted task runs while the outer box is open. Each box takes the answer of its own kind,
// whatever the queue order. The inner InputBox is recorded second, owned by the outer box's
// window.
TEST_F(ServicesTest, NestedBoxesTakeTheAnswersOfTheirOwnKind) {
  dialogResponder().queueAnswer(Kind::InputBox, Variant(u"inner"));
  dialogResponder().queueAnswer(Kind::MessageBox, Variant(vbIgnore));
  BStr inner;
  messageLoop().postTask([&] { inner = InputBox(Variant(u"Nested")); });
  EXPECT_EQ(MsgBox(Variant(u"Outer"), Variant(vbAbortRetryIgnore)), vbIgnore);
  EXPECT_EQ(inner, u"inner");
  const auto& shown = dialogResponder().sessions();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].kind, Kind::InputBox);
  EXPECT_EQ(shown[1].owner, shown[0].window);  // the active window then
}

// Destroying the window of a waiting box ends it as cancelled, with source Closed, and re-enables
// the application window.
TEST_F(ServicesTest, ABoxWhoseWindowIsDestroyedCountsAsCancelled) {
  dialogResponder().setWaitForAnswers(true);
  messageLoop().postTask([] { DestroyWindow(dialogResponder().openSession()->window); });
  EXPECT_EQ(MsgBox(Variant(u"Gone"), Variant(vbOKCancel)), vbCancel);
  EXPECT_EQ(dialogResponder().sessions()[0].source, AnswerSource::Closed);
  EXPECT_TRUE(IsWindowEnabled(desktop().applicationWindow()));
  // The input box, a form, alike.
  messageLoop().postTask([] { DestroyWindow(dialogResponder().openSession()->window); });
  // The input box ends the same way and returns an empty string, not its default text u"abc".
  EXPECT_EQ(InputBox(Variant(u"Gone"), Variant(u"T"), Variant(u"abc")), u"");
  EXPECT_EQ(dialogResponder().sessions()[1].source, AnswerSource::Closed);
  EXPECT_TRUE(IsWindowEnabled(desktop().applicationWindow()));
}

// Does nothing, so a timer is always pending and the waiting box never runs out of work.
void ignoreTick(HWND, UINT, UINT_PTR, DWORD) {}

// The 1000 ms modal time limit ends a box that a repeating timer keeps waiting. The caller gets
// error 5, yet the box is closed and its window destroyed. The owner is enabled again and no
// session is left open.
TEST_F(ServicesTest, ALoopFailureEndsTheBoxCleanlyAndReachesTheCaller) {
  dialogResponder().setWaitForAnswers(true);
  messageLoop().setModalTimeLimit(1000);
  SetTimer(0, 0, 100, ignoreTick);  // keeps the box waiting, never answers
  EXPECT_EQ(errorOf([] { MsgBox(Variant(u"Stuck")); }), 5);
  const ShownBox& box = dialogResponder().sessions().at(0);
  EXPECT_EQ(box.source, AnswerSource::Closed);
  EXPECT_FALSE(box.open);
  EXPECT_FALSE(IsWindow(box.window));
  EXPECT_TRUE(IsWindowEnabled(desktop().applicationWindow()));
  EXPECT_EQ(dialogResponder().openSession(), nullptr);
}

}  // namespace
}  // namespace svx::testing

namespace svx::testing {
namespace {

// Where each box of a run opened (pixels, the whole window).
std::vector<WindowRect> boxPlaces(const std::function<void()>& run) {
  // The idle hook runs while a box's loop is idle. It records the open box's window rect at most
  // once per session, because places grows only while it is shorter than the session count.
  std::vector<WindowRect> places;
  dialogResponder().setWaitForAnswers(true);
  messageLoop().setIdleHook([&places] {
    const ShownBox* box = dialogResponder().openSession();
    if (box && places.size() < dialogResponder().sessions().size()) places.push_back(desktop().find(box->window)->rect);
    return false;
  });
  run();
  // The hook is cleared so that later boxes and tests are not recorded.
  messageLoop().setIdleHook({});
  return places;
}

// The owner's pixel rect is 200,150 with size 600x400, so the first two boxes are centred within a
// pixel on 500,325. The third is placed at 1500,3000 twips, which opens at 100,200 pixels: 15
// twips per pixel.
TEST_F(ServicesTest, BoxesOpenCentredOverTheirOwnerWhileItIsOnTheScreen) {
  WindowSpec spec;
  spec.className = "Owner";
  spec.rect = {200, 150, 600, 400};
  const HWND owner = desktop().createWindow(spec);
  desktop().showWindow(owner, SW_SHOW);
  const std::vector<WindowRect> over = boxPlaces([] {
    MsgBox(Variant(u"Over the owner"));
    InputBox(Variant(u"Over the owner"));
    InputBox(Variant(u"Where asked"), Variant::missing(), Variant::missing(), Variant(1500), Variant(3000));
  });
  ASSERT_EQ(over.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(over[i].x + over[i].cx / 2.0, 200 + 600 / 2, 1) << i;
    EXPECT_NEAR(over[i].y + over[i].cy / 2.0, 150 + 400 / 2, 1) << i;
  }
  EXPECT_EQ(over[2].x, 100);
  EXPECT_EQ(over[2].y, 200);

  // Near the screen's edge the box stays on the screen; a hidden owner leaves
  // it centred on the screen.
  SetWindowPos(owner, 0, -500, -300, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE);
  // The screen's size in pixels, converted from twips, for checking the screen-centred case.
  const int screenW = static_cast<int>(screen().width() / screen().twipsPerPixelX());
  const int screenH = static_cast<int>(screen().height() / screen().twipsPerPixelY());
  const std::vector<WindowRect> edge = boxPlaces([] { MsgBox(Variant(u"At the edge")); });
  ASSERT_EQ(edge.size(), 1u);
  // With the owner moved to -500,-300, centring over it would put the box above and left of the
  // screen, so the box is clamped to 0,0.
  EXPECT_EQ(edge[0].x, 0);
  EXPECT_EQ(edge[0].y, 0);
  desktop().showWindow(owner, SW_HIDE);
  const std::vector<WindowRect> screenCentred = boxPlaces([] { MsgBox(Variant(u"On the screen")); });
  ASSERT_EQ(screenCentred.size(), 1u);
  // A hidden owner leaves the box centred on the whole screen, using the box's own size.
  EXPECT_EQ(screenCentred[0].x, (screenW - screenCentred[0].cx) / 2);
  EXPECT_EQ(screenCentred[0].y, (screenH - screenCentred[0].cy) / 2);
}

}  // namespace
}  // namespace svx::testing

namespace svx::testing {
namespace {

// resetServices empties every provider of boxes and common dialogs: answers
// queued by one test never reach the dialogs of the next.
TEST_F(ServicesTest, ResetServicesForgetsTheAnswersOfEveryProvider) {
  // One answer or cancel is queued on each provider, and resetServices must drop all of them.
  dialogResponder().queueAnswer(DialogKind::MessageBox, Variant(vbYes));
  colorDialogs().queueCancel();
  fontDialogs().queueOk();
  fileDialogs().queueCancel(FileDialogKind::Save);
  printDialogs().queueCancel();
  resetServices();
  EXPECT_EQ(dialogResponder().queuedAnswers(), 0u);
  EXPECT_EQ(colorDialogs().queuedAnswers(), 0u);
  EXPECT_EQ(fontDialogs().queuedAnswers(), 0u);
  EXPECT_EQ(fileDialogs().queuedAnswers(FileDialogKind::Save), 0u);
  EXPECT_EQ(printDialogs().queuedAnswers(), 0u);
}

}  // namespace
}  // namespace svx::testing
