#include "platform/user/simulated_user.h"

#include <array>

#include "platform/forms/text_box.h"
#include "tests/platform/forms/forms_fixture.h"

namespace svx::testing {
namespace {

class SimulatedUserTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    text = &form->add<TextBox>(u"Text", 1, 100, 100);
    form->show();
    form->take();
  }
  TextBox* text = nullptr;
};

TEST_F(SimulatedUserTest, TheUserObjectDrivesControlsByName) {
  Ref<SimulatedUser> u = makeRef<SimulatedUser>();
  std::array<Variant, 2> args{Variant(ObjectRef(text)), Variant(u"hi")};
  u->invoke(u"type", InvokeKind::Method, args);
  EXPECT_EQ(text->text(), u"hi");
  std::array<Variant, 1> close{Variant(ObjectRef(form.get()))};
  u->invoke(u"close", InvokeKind::Method, close);
  EXPECT_FALSE(form->isLoaded());
}

// The wheel through the User object: at a control's middle or at a point of
// the form, as a person's wheel turns.
TEST_F(SimulatedUserTest, TheUserObjectTurnsTheWheelOverAControlOrAPointOfTheForm) {
  auto& bar = form->add<ScrollBar>(u"HScroll", 1, 150, 1500);
  bar.move(150, 1500, 3000, 255);
  bar.setMax(10);
  auto& combo = form->add<ComboBox>(u"Combo", 1, 150, 2100);
  combo.addItem(u"a");
  combo.addItem(u"b");
  combo.setFocus();
  form->take();
  Ref<SimulatedUser> u = makeRef<SimulatedUser>();
  auto wheel = [&](Variant target, int16_t notches, Variant x = Variant::missing(), Variant y = Variant::missing()) {
    std::array<Variant, 4> args{std::move(target), Variant::i2(notches), std::move(x), std::move(y)};
    u->invoke(u"wheel", InvokeKind::Method, args);
  };
  wheel(Variant(ObjectRef(&bar)), -2);
  EXPECT_EQ(bar.value(), 2);
  wheel(Variant(ObjectRef(form.get())), 1, Variant(300), Variant(1600));  // a point on the bar
  EXPECT_EQ(bar.value(), 1);
  wheel(Variant(ObjectRef(&combo)), -1);
  EXPECT_EQ(combo.listIndex(), 0);
  EXPECT_EQ(form->take(), (std::vector<std::string>{"HScroll(1).Change", "HScroll(1).Change", "HScroll(1).Change",
                                                    "Combo(1).Click"}));
}

// User's keys are a person's keys: the window's own keys (Tab, Enter, Esc,
// Alt+F4) act as a display's do, and a list's caret keys move through it.
TEST_F(SimulatedUserTest, TheUserObjectsKeysTakeThePathOfAPersonsKeys) {
  auto& list = form->add<ListBox>(u"List", 1, 150, 1500);
  list.move(150, 1500, 2000, 900);
  for (const char16_t* item : {u"one", u"two", u"three"}) list.addItem(item);
  list.setTabIndex(1);
  text->setTabIndex(0);
  form->take();
  Ref<SimulatedUser> u = makeRef<SimulatedUser>();
  auto key = [&](const char16_t* member, Control& c, int16_t code, int16_t shift) {
    std::array<Variant, 3> args{Variant(ObjectRef(&c)), Variant::i2(code), Variant::i2(shift)};
    u->invoke(member, InvokeKind::Method, args);
  };
  key(u"keyDown", *text, 9, 0);  // Tab: on to the list, no key events
  key(u"keyUp", list, 9, 0);
  EXPECT_EQ(form->activeControl(), &list);
  key(u"keyDown", list, 40, 0);
  key(u"keyDown", list, 40, 0);
  EXPECT_EQ(list.listIndex(), 1);
  key(u"keyPress", list, 't', 4);  // Alt with a key gives no character
  EXPECT_EQ(form->take(), (Log{"Text(1).Validate", "Text(1).LostFocus", "List(1).GotFocus", "Form.KeyDown(40)",
                               "List(1).KeyDown", "List(1).Click", "Form.KeyDown(40)", "List(1).KeyDown",
                               "List(1).Click"}));
  key(u"keyDown", list, 115, 4);  // Alt+F4
  EXPECT_EQ(form->take(), (Log{"Form.QueryUnload(0)", "Form.Unload"}));
  EXPECT_FALSE(form->isLoaded());
}

}  // namespace
}  // namespace svx::testing
