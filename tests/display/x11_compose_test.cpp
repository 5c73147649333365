// Text that takes more than one key, typed by a person at a private Xvfb
// (no window manager) through XTest: dead keys of a German layout and
// Compose-key sequences, composed from the locale's compose table. The
// simulated user types the composed characters themselves.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/forms/person.h"
#include "platform/forms/text_box.h"
#include "tests/display/x11_fixture.h"

namespace svx::testing {
namespace {

constexpr uint32_t XK_dead_acute = 0xfe51, XK_dead_circumflex = 0xfe52, XK_Multi_key = 0xff20;

class X11Compose : public X11DisplayTest {
 protected:
  // The characters of the box's KeyPress events, in order.
  std::u16string keyPresses() const {
    std::u16string out;
    for (const auto& e : events)
      if (e.name == u"TextKeyPress") out.push_back(static_cast<char16_t>(toI2(e.args.at(1))));
    return out;
  }
};

TEST_F(X11Compose, DeadKeysAndComposeSequencesTypeTheirCharacter) {
  // The German layout: dead circumflex left of 1, dead acute left of
  // Backspace.
  const std::string layout = "setxkbmap -display " + xvfb.name() + " de";
  if (std::system(layout.c_str()) != 0) GTEST_SKIP() << "setxkbmap is not available";
  attach();
  form->move(3000, 1500, 6000, 3000);
  auto& box = add<TextBox>(u"Text", 150, 150, 4500, 315);
  Ref<TextBox> keep(&box);
  box.setText({});
  act([&] {
    const uint32_t w = clickIntoTheForm();
    if (!w) return;
    person->key(XK_dead_acute);
    person->key('e');
    person->key(XK_dead_circumflex);
    person->key('a');
    person->key(XK_dead_acute);
    person->key('E');  // with Shift, which does not end the sequence
    person->key(XK_Multi_key);
    person->key('a');
    person->key('e');
    // A key that fits no sequence drops the sequence and itself.
    person->key(XK_dead_circumflex);
    person->key('q');
    person->key(XK_Multi_key);
    person->key('a');
    person->key('7');
    person->type(u"x");
    eventually([&] { return keyPresses().size() >= 5; });
    person->close(w);
  });
  form->show(true);
  actor.join();
  EXPECT_EQ(box.text(), u"\u00e9\u00e2\u00c9\u00e6x");
  EXPECT_EQ(keyPresses(), u"\u00e9\u00e2\u00c9\u00e6x");
}

TEST_F(X11Compose, TheSimulatedUserTypesComposedCharactersAsTheyAre) {
  attach();
  auto& box = add<TextBox>(u"Text", 150, 150, 4500, 315);
  box.setText({});
  person::type(box, u"\u00e9\u00e2\u00e6");
  EXPECT_EQ(box.text(), u"\u00e9\u00e2\u00e6");
  int changes = 0;
  for (const auto& e : events) changes += e.name == u"TextChange";
  EXPECT_EQ(changes, 3);
}

}  // namespace
}  // namespace svx::testing
