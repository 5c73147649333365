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

}  // namespace
}  // namespace svx::testing
