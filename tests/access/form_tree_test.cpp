// The accessibility tree without a bus: what it holds of forms, boxes and
// menus, the events it makes of their changes, and its operations.
#include "platform/access/form_tree.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/desktop/message_loop.h"
#include "platform/dialogs/message_box.h"
#include "platform/dialogs/services.h"
#include "platform/forms/user_control.h"
#include "tests/platform/forms/forms_fixture.h"

namespace svx::testing {
namespace {

using access::Event;
using access::Node;
using access::Role;
using access::State;

// The tree is only refreshed when a test asks for it, so each update's events cover everything
// changed since the one before.
class FormTreeTest : public FormsTest {
 protected:
  // The tree after the loop moved on.
  std::vector<Event> update() {
    // Pending loop work runs first, so the tree reads the controls after it has landed.
    messageLoop().doEvents();
    return tree.update();
  }
  const Node& node(Role role, std::string_view name) {
    // Throws instead of returning null, so a missing node fails with its name; the reference is
    // good only until the next update rebuilds the nodes.
    const Node* n = tree.findNamed(role, name);
    if (!n) throw std::runtime_error("no node " + std::string(name));
    return *n;
  }
  std::vector<std::string> childNames(const Node& n) {
    std::vector<std::string> out;
    // Assumes every child id still resolves in the current tree.
    for (auto id : n.children) out.push_back(tree.find(id)->name);
    return out;
  }
  static bool has(const std::vector<Event>& events, Event::Kind kind, access::NodeId node,
                  const std::string& detail = {}) {
    // An empty detail matches an event with any detail.
    return std::ranges::any_of(
        events, [&](const Event& e) { return e.kind == kind && e.node == node && (detail.empty() || e.detail == detail); });
  }

  access::FormTree tree;
};

TEST_F(FormTreeTest, TheTreeHoldsTheShownControlsAndTellsWhatChanged) {
  auto& label = form->add<Label>(u"Label", 1, 60, 60);
  label.setCaption(u"&Name:");
  auto& text = form->add<TextBox>(u"Text", 1, 900, 60);
  text.setText(u"Ann");
  form->add<Frame>(u"Frame", 1, 60, 600).setCaption(u"Size");
  auto& option = form->add<OptionButton>(u"OptionCtrl", 1, 60, 200);
  option.setContainer(&form->control(u"Frame", 1));
  form->add<Shape>(u"ShapeCtrl", 1);
  auto& list = form->add<ListBox>(u"ListCheck", 1, 60, 2000);
  list.addItem(u"tea");
  list.addItem(u"milk");
  list.setSelected(1, true);
  form->show();
  update();

  const Node& window = node(Role::Frame, "Test");
  EXPECT_TRUE(access::has(window.states, State::Active));
  const access::NodeId windowId = window.id;
  // The label names the text box after it in tab order, and neither the
  // shape nor a hidden control is there.
  const Node& field = node(Role::Text, "Name:");
  // The label's "&Name:" drops its '&', and the text box takes that name through labelledBy, so
  // two children are called "Name:".
  EXPECT_EQ(field.labelledBy, node(Role::Label, "Name:").id);
  EXPECT_EQ(field.text, U"Ann");
  const access::NodeId fieldId = field.id;
  // Four children in order: label, text box, frame, and the unnamed list; the option sits under
  // the frame instead.
  EXPECT_EQ(childNames(window), (std::vector<std::string>{"Name:", "Name:", "Size", ""}));
  EXPECT_EQ(childNames(node(Role::Panel, "Size")), (std::vector<std::string>{"Option1"}));
  EXPECT_EQ(node(Role::RadioButton, "Option1").actions, (std::vector<std::string>{"click"}));
  // Only item 1, "milk", was selected, so it alone is Checked.
  EXPECT_TRUE(access::has(node(Role::ListItem, "milk").states, State::Checked));
  EXPECT_FALSE(access::has(node(Role::ListItem, "tea").states, State::Checked));

  // What the script changes comes out as events (the nodes are built anew:
  // ids stay, references do not).
  form->setCaption(u"Sign in");
  text.setText(u"Anne");
  option.setValue(true);
  auto& button = form->add<CommandButton>(u"Command", 1, 60, 2500);
  button.setCaption(u"Go");
  // One update reports all four changes at once.
  std::vector<Event> events = update();
  EXPECT_TRUE(has(events, Event::NameChanged, windowId));
  EXPECT_TRUE(has(events, Event::StateChanged, node(Role::RadioButton, "Option1").id, "checked"));
  EXPECT_TRUE(has(events, Event::ChildAdded, windowId));
  const auto inserted = std::ranges::find_if(events, [](const Event& e) { return e.kind == Event::TextInserted; });
  ASSERT_NE(inserted, events.end());
  // "Ann" to "Anne" is an insertion of "e" at offset 3.
  EXPECT_EQ(inserted->a, 3);
  EXPECT_EQ(inserted->text, "e");
  // Ids are kept across updates, references are not, so only the id is held.
  const access::NodeId buttonId = node(Role::PushButton, "Go").id;

  // A control that goes leaves its parent; the nodes that stay keep their ids.
  text.setText(u"Bo");
  button.setVisible(false);
  events = update();
  EXPECT_TRUE(has(events, Event::ChildRemoved, windowId));
  EXPECT_EQ(tree.find(buttonId), nullptr);
  EXPECT_EQ(node(Role::Text, "Name:").id, fieldId);
  const auto deleted = std::ranges::find_if(events, [](const Event& e) { return e.kind == Event::TextDeleted; });
  ASSERT_NE(deleted, events.end());
  // "Anne" to "Bo" is reported as deleting all of "Anne" from offset 0.
  EXPECT_EQ(deleted->a, 0);
  EXPECT_EQ(deleted->text, "Anne");
  // Nothing moved, nothing told.
  EXPECT_TRUE(update().empty());
}

TEST_F(FormTreeTest, TheContextMenuAndTheDroppedListAreNodesThatAct) {
  auto& text = form->add<TextBox>(u"Text", 1, 60, 60);
  text.setText(u"tea");
  auto& combo = form->add<ComboBox>(u"Combo", 1, 60, 900);
  combo.addItem(u"small");
  combo.addItem(u"large");
  form->show();
  text.setFocus();
  text.setSelStart(3);
  form->openEditMenu(text, 300, 300);
  update();

  // Separators appear as unnamed items.
  EXPECT_EQ(childNames(node(Role::Menu, "")), (std::vector<std::string>{"Undo", "", "Cut", "Copy", "Paste", "Delete", "", "Select All"}));
  EXPECT_FALSE(access::has(node(Role::MenuItem, "Cut").states, State::Enabled));  // nothing selected
  EXPECT_EQ(node(Role::MenuItem, "Select All").keyBinding, "a");
  // A disabled item's action is refused.
  EXPECT_FALSE(tree.doAction(node(Role::MenuItem, "Cut").id, 0));
  // Action 0 on "Select All" selects the whole of "tea", three characters.
  ASSERT_TRUE(tree.doAction(node(Role::MenuItem, "Select All").id, 0));
  update();
  EXPECT_EQ(text.selLength(), 3);
  // The menu closes after its action, so its node is gone.
  EXPECT_EQ(tree.findNamed(Role::Menu, ""), nullptr);
  // The text box has no label before it, so its node is unnamed.
  EXPECT_EQ(node(Role::Text, "").selectionEnd, 3);

  // The combo's list shows while it is dropped, its items there.
  const access::NodeId box = node(Role::ComboBox, "").id;
  EXPECT_TRUE(access::has(node(Role::ComboBox, "").states, State::Collapsed));
  // Action 0 on a collapsed combo drops its list.
  ASSERT_TRUE(tree.doAction(box, 0));
  update();
  EXPECT_TRUE(access::has(node(Role::ComboBox, "").states, State::Expanded));
  EXPECT_TRUE(access::has(node(Role::ListItem, "large").states, State::Showing));
  ASSERT_TRUE(tree.selectChild(box, 1, true));  // the combo chooses among its list's items
  form->take();
  update();
  EXPECT_EQ(combo.listIndex(), 1);
  EXPECT_EQ(node(Role::ComboBox, "large").id, box);  // named by its text
  const Log log = form->take();
  EXPECT_NE(std::ranges::find(log, "Combo(1).Click"), log.end());
}

TEST_F(FormTreeTest, WhatANodeCannotDoIsRefused) {
  form->add<Label>(u"Label", 1, 60, 60);
  auto& text = form->add<TextBox>(u"Text", 1, 900, 60);
  text.setLocked(true);
  form->add<ListBox>(u"List", 1, 60, 900).addItem(u"one");
  form->show();
  update();
  // The label's caption is "Label", and the locked box after it takes that name.
  const Node& field = node(Role::Text, "Label");
  EXPECT_TRUE(access::has(field.states, State::ReadOnly));
  EXPECT_FALSE(access::has(field.states, State::Editable));
  // A locked box refuses edits, and neither a text node nor a label accepts a value or an action.
  EXPECT_FALSE(tree.editText(field.id, 0, 0, U"x"));
  EXPECT_FALSE(tree.doAction(node(Role::Label, "Label").id, 0));
  EXPECT_FALSE(tree.setValue(field.id, 3));
  // The list's node is reached through its item's parent.
  const access::NodeId list = node(Role::ListItem, "one").parent;
  EXPECT_FALSE(tree.selectChild(list, 0, false));  // one choice: only chosen, never unchosen
  // Index 5 is out of range for a one-item list.
  EXPECT_FALSE(tree.selectChild(list, 5, true));
  // An unknown id is refused, not thrown.
  EXPECT_FALSE(tree.doAction(999999, 0));
}

TEST_F(FormTreeTest, AReadersCharacterOffsetsCountAPairAsOneCharacterAndALoneHalfAsOne) {
  auto& text = form->add<TextBox>(u"Text", 1, 60, 60);
  form->show();
  // "a😀b" is units a, D83D, DE00, b but characters a, 😀, b; characters 1..2 map to units 1..3, so
  // selStart 1 and length 2, and characters 2..3 map to unit 3 with length 1.
  struct Case {
    std::u16string text;
    int32_t start, end;           // characters, as a reader counts them
    int32_t selStart, selLength;  // UTF-16 units
  } cases[] = {
      {u"a\U0001F600b", 1, 2, 1, 2},      // a pair
      {u"a\U0001F600b", 2, 3, 3, 1},
      {u"ab\xD800", 2, 3, 2, 1},          // a lone high half at the end
      {u"\xD800" u"bc", 1, 2, 1, 1},      // a lone high half before a character
      {u"\xD800\U0001F600x", 1, 2, 1, 2},  // before a pair
      {u"\xDC00" u"bc", 1, 3, 1, 2},      // a lone low half
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text) + " " + std::to_string(c.start) + ".." + std::to_string(c.end));
    text.setText(c.text);
    // The text changed, so the tree must update before the node is looked up.
    update();
    const Node& field = node(Role::Text, "");
    ASSERT_TRUE(tree.selectText(field.id, c.start, c.end));
    update();
    EXPECT_EQ(text.selStart(), c.selStart);
    EXPECT_EQ(text.selLength(), c.selLength);
    // Read back from the node, the selection is in the reader's character offsets again.
    EXPECT_EQ(node(Role::Text, "").selectionStart, c.start);
    EXPECT_EQ(node(Role::Text, "").selectionEnd, c.end);
  }
}

// A user control made of two buttons, which tells which one was clicked.
class Pager : public UserControl {
 public:
  Pager() {
    for (const char16_t* caption : {u"&Back", u"Next"}) {
      auto b = makeRef<CommandButton>();
      b->setCaption(caption);
      // "&Back" sits at 0 and "Next" at 600, each 600 wide.
      b->move(caption[0] == u'&' ? 0 : 600, 0, 600, 300);
      addConstituent(b);
    }
  }
  const ClassInfo& classInfo() const override { return UserControl::info(); }
  Ref<Control> makeSibling() const override { return makeRef<Pager>(); }
  std::vector<std::string> clicked;

 protected:
  void constituentEvent(Control& part, ControlEvent event, std::span<Variant>) override {
    // The cast holds because only command buttons are added as constituents.
    if (event == ControlEvent::Click) clicked.push_back(utf8(static_cast<CommandButton&>(part).caption()));
  }
};

TEST_F(FormTreeTest, AUserControlsButtonsAreNodesThatItsClicksReach) {
  FormDesign d = testDesign();
  // The design's Pager entry makes its control through a factory and starts hidden.
  d.controls.push_back({u"Pager", ControlKind::User, [] { return Ref<Control>(makeRef<Pager>()); },
                        {{u"Visible", Variant(false)}}, {}});
  // The fixture's form is replaced by one built from this design.
  form = makeRef<TestForm>(std::move(d));
  auto& pager = form->add<Pager>(u"Pager", 1, 300, 300);
  // 1200 wide, so both 600-wide buttons fit inside.
  pager.move(300, 300, 1200, 300);
  form->show();
  update();
  const Node& next = node(Role::PushButton, "Next");
  EXPECT_EQ(next.parent, node(Role::Panel, "Pager").id);
  EXPECT_EQ(node(Role::PushButton, "Back").keyBinding, "");  // its '&' is drawn, but no key reaches it
  // The node's action reaches the constituent, so Pager's constituentEvent records the click.
  ASSERT_TRUE(tree.doAction(next.id, 0));
  update();
  EXPECT_EQ(pager.clicked, (std::vector<std::string>{"Next"}));
}

TEST_F(FormTreeTest, AnInputBoxIsAFormWhoseFieldAndButtonsAreItsControls) {
  // Services are reset before and after, so the responder's state does not leak between tests.
  resetServices();
  dialogResponder().setWaitForAnswers(true);
  bool seen = false;
  // The task runs inside InputBox's own loop while the dialog is waiting, which is the only time
  // its nodes exist.
  messageLoop().postTask([&] {
    // Already inside the loop, so the tree is updated directly, without doEvents.
    tree.update();
    const Node* box = tree.findNamed(Role::Dialog, "Fruit");
    // A failing ASSERT here returns only from the lambda; seen then stays false.
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(access::has(box->states, State::Modal));
    const Node& field = node(Role::Text, "Which one?");
    EXPECT_EQ(field.text, U"apple");
    EXPECT_EQ(field.selectionEnd, 5);  // the default text is selected
    EXPECT_TRUE(access::has(field.states, State::Focused));
    EXPECT_EQ(childNames(*box), (std::vector<std::string>{"Which one?", "OK", "Cancel", "Which one?"}));
    // 0 to -1 replaces the whole text "apple" with "plum".
    EXPECT_TRUE(tree.editText(field.id, 0, -1, U"plum"));
    EXPECT_TRUE(tree.doAction(node(Role::PushButton, "OK").id, 0));
    seen = true;
  });
  const BStr answer = InputBox(Variant(u"Which one?"), Variant(u"Fruit"), Variant(u"apple"));
  EXPECT_TRUE(seen);
  EXPECT_EQ(answer, u"plum");
  // The answer is recorded as given by a person, through the tree, and not by default.
  EXPECT_EQ(dialogResponder().sessions().back().source, AnswerSource::Person);
  resetServices();
}

}  // namespace
}  // namespace svx::testing
