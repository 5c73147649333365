// A desktop's habits in text fields and lists, through the simulated
// person's keys and clicks (the paths of User): the word deletes, the triple
// click, a list's search by a typed prefix, the keys a window takes itself,
// and the context menu closed when its form loses activation. A person at
// an X server takes the same paths (tests/display/x11_typing_test.cpp).
#include "tests/platform/forms/forms_fixture.h"

#include "platform/desktop/display_messages.h"
#include "platform/forms/person.h"

namespace svx::testing {
namespace {

constexpr int16_t kCtrl = 2, kShift = 1;
constexpr int16_t kBack = 8, kDelete = 46, kHome = 36, kEnd = 35, kLeft = 37;

class TypingHabitsTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    text = &form->add<TextBox>(u"Text", 1, 150, 150);
    text->move(150, 150, 3000, 315);
    form->show();
    form->take();
  }
  TextBox* text = nullptr;
};

TEST_F(TypingHabitsTest, CtrlWithBackspaceOrDeleteDeletesAWordOrTheSelectionAndUndoBringsItBack) {
  text->setText(u"alpha, beta  gamma");
  person::keyStroke(*text, kEnd);
  person::keyStroke(*text, kBack, kCtrl);
  EXPECT_EQ(text->text(), u"alpha, beta  ");
  person::keyStroke(*text, kBack, kCtrl);  // the word and the spaces after it
  EXPECT_EQ(text->text(), u"alpha, ");
  person::keyStroke(*text, kBack, kCtrl);  // a run of marks is a word of its own
  EXPECT_EQ(text->text(), u"alpha");
  person::keyStroke(*text, 'Z', kCtrl);
  EXPECT_EQ(text->text(), u"alpha, ");
  person::keyStroke(*text, kHome);
  person::keyStroke(*text, kDelete, kCtrl);  // to the start of the next word
  EXPECT_EQ(text->text(), u", ");
  person::keyStroke(*text, kEnd);
  person::keyStroke(*text, kDelete, kCtrl);  // nothing after the caret
  person::keyStroke(*text, kLeft, kShift);
  person::keyStroke(*text, kBack, kCtrl);  // a selection: only it
  EXPECT_EQ(text->text(), u",");
  const Log log = form->take();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Text(1).Change"), 7);  // the text set, six edits
  // Ctrl+Backspace types DEL (a KeyPress of 127), which a script may swallow.
  EXPECT_NE(std::find(log.begin(), log.end(), "Text(1).KeyPress(127)"), log.end());
  form->react = [](ControlArray&, ControlEvent e, int16_t, std::span<Variant> p) {
    if (e == ControlEvent::KeyPress) p[0].assign(Variant::i2(0));
  };
  person::keyStroke(*text, kBack, kCtrl);
  EXPECT_EQ(text->text(), u",");

  // A locked box deletes nothing.
  form->react = nullptr;
  text->setText(u"locked words");
  text->setLocked(true);
  person::keyStroke(*text, kBack, kCtrl);
  person::keyStroke(*text, kHome);
  person::keyStroke(*text, kDelete, kCtrl);
  EXPECT_EQ(text->text(), u"locked words");
}

// Three quick clicks select the line under the pointer in a multi-line box
// and the whole text of a one-line box; the third is a click of its own.
TEST_F(TypingHabitsTest, ATripleClickSelectsTheLineOfAMultiLineBoxAndAllOfAOneLineBox) {
  auto& multi = form->add<TextBox>(u"Text", 2, 150, 900);
  multi.setMultiLine(true);
  multi.move(150, 900, 3000, 240 * 3 + 60);
  multi.setText(u"first line\r\nsecond line\r\nthird");
  const int32_t second = multi.indexAt(1500, 240 + 120);
  text->setText(u"one two three");
  form->take();
  person::tripleClick(*text);
  EXPECT_EQ(text->selStart(), 0);
  EXPECT_EQ(text->selLength(), 13);
  Log log = form->take();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Text(1).Click"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Text(1).DblClick"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Text(1).MouseDown"), 2);

  // A person's presses as a display delivers them, on the second line.
  auto at = [&](double x, double y) { return packPoint(static_cast<int>(x / 15), static_cast<int>(y / 15)); };
  auto press = [&](int64_t time) {
    Clock::advance(time);
    desktop().deliver(form->hWnd(), WM_LBUTTONDOWN, packButtons(1, 0), at(150 + 1500, 900 + 240 + 120), false);
    desktop().deliver(form->hWnd(), WM_LBUTTONUP, packButtons(1, 0), at(150 + 1500, 900 + 240 + 120), false);
  };
  press(1000);
  press(100);
  press(100);
  EXPECT_EQ(multi.selText(), u"second line");
  EXPECT_LE(multi.selStart(), second);
  // A fourth press starts again: the caret at the pointer.
  press(100);
  EXPECT_EQ(multi.selLength(), 0);
  // Too slow a third press is a press of its own.
  press(1000);
  press(100);
  press(person::kDoubleClickMs + 1);
  EXPECT_EQ(multi.selLength(), 0);
}

// Characters typed within a short pause find an item by its first letters;
// after the pause, or with one letter typed again, the search starts anew.
TEST_F(TypingHabitsTest, AListAndAClosedDropDownListFindAnItemByThePrefixTypedWithinAPause) {
  auto& list = form->add<ListBox>(u"List", 1, 150, 900);
  list.move(150, 900, 2000, 1200);
  auto& combo = form->add<ComboBox>(u"Combo", 1, 150, 2400);
  for (Control* c : {static_cast<Control*>(&list), static_cast<Control*>(&combo)})
    for (const char16_t* item : {u"apple", u"Banana", u"blueberry", u"cherry", u"lemon", u"lime"}) {
      if (auto* l = dynamic_cast<ListBox*>(c)) l->addItem(item);
      else static_cast<ComboBox*>(c)->addItem(item);
    }
  for (Control* c : {static_cast<Control*>(&list), static_cast<Control*>(&combo)}) {
    auto index = [&] { return c == &list ? list.listIndex() : combo.listIndex(); };
    person::type(*c, u"bl");
    EXPECT_EQ(index(), 2);  // blueberry, not the next item with l
    Clock::advance(TypeAhead::kPauseMs + 1);
    person::type(*c, u"l");
    EXPECT_EQ(index(), 4);  // lemon: the pause began a new search
    person::type(*c, u"i");
    EXPECT_EQ(index(), 5);  // "li"
    Clock::advance(TypeAhead::kPauseMs + 1);
    person::type(*c, u"bb");
    EXPECT_EQ(index(), 2);  // b again: on to the next item with b
    person::type(*c, u"x");
    EXPECT_EQ(index(), 2);  // "bbx" finds nothing: the choice stays
    Clock::advance(TypeAhead::kPauseMs + 1);
  }
}

// A context menu open when another window takes the activation closes: on
// the form's return the keys edit the field again.
TEST_F(TypingHabitsTest, AnOpenContextMenuClosesWhenItsFormLosesTheActivation) {
  text->setText(u"abc");
  person::rightClick(*text);
  ASSERT_NE(form->editMenu(), nullptr);
  Ref<TestForm> other = makeRef<TestForm>();
  other->show();
  EXPECT_EQ(form->editMenu(), nullptr);
  other->hide();
  desktop().userActivates(form->hWnd());
  person::type(*text, u"d");  // while the menu is open, the letter of its Delete
  EXPECT_EQ(text->text(), u"dabc");
  other->unload(vbFormCode);
}

}  // namespace
}  // namespace svx::testing
