/*
 * Tests the Set and Get methods that declareFamily adds to a form class for a control array. One
 * SetThing call writes the passed properties of one element, ordered by each row's step and then
 * by parameter order among ties, with always steps and a z-order step interleaved, and reports
 * failure through ByRef number and description arguments. Logged rows and always steps append to
 * one shared journal, noting whether the element is frontmost, so each test compares the journal
 * against the expected order. Other cases unload the element or the form in the middle of a call,
 * and read an element whose Tag getter raises.
 */
#include "controls/family_pattern.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/clock.h"
#include "platform/desktop/desktop.h"
#include "platform/forms/label.h"

namespace svx {
namespace {

// A form with one family whose rows and steps record what Set does, in order.
std::vector<std::string>& journal() {
  // Shared by every logged row and step; fresh() clears it.
  static std::vector<std::string> j;
  return j;
}

// Frontmost means last in the form's z-order; an empty z-order counts as not in front.
bool inFront(Control& c) { return !c.form()->zOrder().empty() && c.form()->zOrder().back() == &c; }

FamilyProperty logged(BStr name, int setStep) {
  FamilyProperty p = prop(name, u"v" + name, VT_BSTR, setStep);
  p.write = [name](Control& c, const Variant& v) {
    // "fail" raises before anything is recorded, so a failing row leaves no journal entry.
    if (v.asBStr() == u"fail") raise(err::InvalidPropertyValue);
    journal().push_back(utf8(name) + "=" + utf8(v.asBStr()) + (inFront(c) ? " front" : ""));
  };
  return p;
}

FamilySpec thingFamily() {
  FamilySpec f;
  f.family = u"Thing";
  f.arrayName = u"Thing";
  f.classWord = u"Label";
  f.hasContainer = false;
  // Parameter order A, B, C, D, Caption; steps out of that order, B and D tied.
  f.properties = {logged(u"A", 4), logged(u"B", 1), logged(u"C", 0), logged(u"D", 1),
                  prop(u"Caption", u"strCaption", VT_BSTR, 5), prop(u"NoSuchProperty", u"x", VT_I2, 6)};
  // With rows C at 0, B and D at 1, z-order at 2 and A at 4, the full order is C, B, D, always 1,
  // z-order, always 3, A, Caption at 5, NoSuchProperty at 6; always 1 comes after the rows tied at
  // step 1.
  f.alwaysSteps = {{1, [](Control&) { journal().push_back("always 1"); }},
                   {3, [](Control& c) { journal().push_back(std::string("always 3") + (inFront(c) ? " front" : "")); }}};
  f.zOrderStep = 2;
  return f;
}

class ThingForm : public Form {
 public:
  ThingForm() : Form(design()) {}
  static const ClassInfo& info() {
    static const ClassInfo ci = [] {
      ClassInfo c(u"ThingForm", &Form::info());
      declareFamily(c, thingFamily());
      return c;
    }();
    return ci;
  }
  const ClassInfo& classInfo() const override { return info(); }

 private:
  static FormDesign design() {
    FormDesign d;
    // A single Label control named Thing; its elements are loaded by the fixture.
    d.controls = {{u"Thing", ControlKind::Label, {}, {}, {}}};
    return d;
  }
};

class FamilyPatternTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Virtual time and a fresh desktop for each test; TearDown switches back.
    Clock::useVirtualTime();
    desktop().reset();
    fresh();
  }
  // A new form with elements 1 and 2 loaded, 2 in front; an empty journal.
  void fresh() {
    // The old form is released before the journal is cleared, so nothing it logs while going
    // survives into the next case.
    form.reset();
    journal().clear();
    form = makeRef<ThingForm>();
    form->array(u"Thing").load(1);
    form->array(u"Thing").load(2);
  }
  void TearDown() override {
    form.reset();
    desktop().reset();
    Clock::useRealTime();
  }
  // SetThing(Index, A, B, C, D, Caption, NoSuchProperty, intZOrder, ErrNumber, ErrDescription)
  void set(Variant index, std::vector<Variant> values, Variant zOrder = Variant::missing()) {
    // Padded to six, so the z-order and the two ByRef error arguments always land in their fixed
    // positions.
    values.resize(6, Variant::missing());
    std::vector<Variant> args{index};
    for (Variant& v : values) args.push_back(v);
    args.push_back(zOrder);
    args.push_back(Variant::byRef(number));
    args.push_back(Variant::byRef(description));
    form->invoke(u"SetThing", InvokeKind::Method, args);
  }
  Ref<ThingForm> form;
  Variant number, description;
};

TEST_F(FamilyPatternTest, SetRunsThePassedRowsByStepThenParameterOrderWithTheAlwaysStepsAndZOrder) {
  const Variant none = Variant::missing();
  struct Case {
    const char* name;
    std::vector<Variant> values;
    bool zOrder;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"every row, z-order",
       {Variant(u"a"), Variant(u"b"), Variant(u"c"), Variant(u"d")},
       true,
       {"C=c", "B=b", "D=d", "always 1", "always 3 front", "A=a front"}},
      {"no z-order", {Variant(u"a"), none, none, Variant(u"d")}, false, {"D=d", "always 1", "always 3", "A=a"}},
      {"nothing passed", {}, false, {"always 1", "always 3"}},
      {"B and D tied, D alone", {none, none, none, Variant(u"d")}, true, {"D=d", "always 1", "always 3 front"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    set(Variant(1), c.values, c.zOrder ? Variant(0) : Variant::missing());
    // Success leaves 0, as an I2, in the ByRef number.
    EXPECT_EQ(number, Variant::i2(0));
    EXPECT_EQ(journal(), c.expected);
  }
}

TEST_F(FamilyPatternTest, SetStopsAtTheFirstFailingStepAndReportsIt) {
  const Variant none = Variant::missing();
  // C (step 0) runs, B (step 1) fails: D, the always steps and A do not run.
  set(Variant(1), {Variant(u"a"), Variant(u"fail"), Variant(u"c"), Variant(u"d")});
  // The number of the error B's write raised comes back in the ByRef number.
  EXPECT_EQ(number, Variant(380));
  EXPECT_EQ(journal(), (std::vector<std::string>{"C=c"}));
  journal().clear();
  // A value that does not convert fails at its own step.
  set(Variant(1), {none, none, none, none, none, Variant(u"abc")});
  EXPECT_EQ(number, Variant(13));
  EXPECT_EQ(journal(), (std::vector<std::string>{"always 1", "always 3"}));
  journal().clear();
  // A property the element lacks: 438 at its step, after the others.
  set(Variant(1), {Variant(u"a"), none, none, none, Variant(u"Title"), Variant(1)});
  EXPECT_EQ(number, Variant(438));
  EXPECT_EQ(journal(), (std::vector<std::string>{"always 1", "always 3", "A=a"}));
  EXPECT_EQ(form->array(u"Thing").item(1).invoke(u"Caption", InvokeKind::PropertyGet, {}), Variant(u"Title"));
  // An element that is not loaded: nothing runs.
  journal().clear();
  set(Variant(7), {Variant(u"a")});
  EXPECT_EQ(number, Variant(340));
  EXPECT_TRUE(journal().empty());
}

TEST_F(FamilyPatternTest, AStepThatUnloadsTheElementEndsSetAtTheNextStep) {
  FamilySpec spec = thingFamily();
  ClassInfo ci(u"UnloadingForm", &Form::info());
  // The element is unloaded at step 1 after B; the z-order step at 2 finds it gone, so A never
  // runs.
  spec.alwaysSteps = {{1, [](Control& c) { c.form()->array(u"Thing").unload(c.index()); }}};
  declareFamily(ci, spec);
  const MemberInfo* setThing = ci.find(u"SetThing", InvokeKind::Method);
  ASSERT_NE(setThing, nullptr);
  std::vector<Variant> args{Variant(1), Variant(u"a"), Variant(u"b"), Variant(u"c"), Variant::missing(),
                            Variant::missing(), Variant::missing(), Variant::missing(), Variant::byRef(number),
                            Variant::byRef(description)};
  // The member comes from a separate ClassInfo, so it is called through invokeMember on the
  // ThingForm.
  invokeMember(*form, *setThing, args);
  EXPECT_EQ(number, Variant(340));
  EXPECT_EQ(journal(), (std::vector<std::string>{"C=c", "B=b"}));
  EXPECT_FALSE(form->array(u"Thing").exists(1));
}

TEST_F(FamilyPatternTest, AfterAStepThatUnloadsTheFormTheNextStepReachesTheReloadedForm) {
  FamilySpec spec = thingFamily();
  ClassInfo ci(u"UnloadingForm", &Form::info());
  // After the form unloads at step 1, later steps run on the reloaded form: A at 4 and Caption at
  // 5 are written to its element 0.
  spec.alwaysSteps = {{1, [](Control& c) { c.form()->unload(); }}};
  declareFamily(ci, spec);
  const MemberInfo* setThing = ci.find(u"SetThing", InvokeKind::Method);
  ASSERT_NE(setThing, nullptr);
  std::vector<Variant> args{Variant(0), Variant(u"a"), Variant(u"b"), Variant(u"c"), Variant::missing(),
                            Variant(u"Again"), Variant::missing(), Variant::missing(), Variant::byRef(number),
                            Variant::byRef(description)};
  invokeMember(*form, *setThing, args);
  EXPECT_EQ(number, Variant::i2(0));
  EXPECT_EQ(journal(), (std::vector<std::string>{"C=c", "B=b", "A=a front"}));
  EXPECT_TRUE(form->isLoaded());
  Control& after = form->array(u"Thing").item(0);
  EXPECT_EQ(after.invoke(u"Caption", InvokeKind::PropertyGet, {}), Variant(u"Again"));
  // Element 1 loaded by the fixture is not there after the reload.
  EXPECT_FALSE(form->array(u"Thing").exists(1));
}

// A label whose class replaces Tag with a get that fails.
class UnreadableTag : public Label {
 public:
  static const ClassInfo& info() {
    static const ClassInfo ci = [] {
      ClassInfo c(u"UnreadableTag", &Label::info());
      // Replaces Tag's get with one that always raises InvalidPropertyValue.
      c.member(u"Tag", InvokeKind::PropertyGet, {}, [](Object&, const Args&) -> Variant { raise(err::InvalidPropertyValue); });
      return c;
    }();
    return ci;
  }
  const ClassInfo& classInfo() const override { return info(); }
};

class UnreadableTagForm : public Form {
 public:
  UnreadableTagForm() : Form(design()) {}
  // Borrows ThingForm's class info, so GetThing exists, while its element 0 is an UnreadableTag.
  const ClassInfo& classInfo() const override { return ThingForm::info(); }

 private:
  static FormDesign design() {
    FormDesign d;
    d.controls = {{u"Thing", ControlKind::User, [] { return Ref<Control>(makeRef<UnreadableTag>()); }, {}, {}}};
    return d;
  }
};

// Every family call reads its element's Tag: an element whose Tag cannot be
// read is reported as that failure, and Get writes nothing.
TEST_F(FamilyPatternTest, AnElementWhoseTagCannotBeReadIsReportedAndGetWritesNothing) {
  const Ref<UnreadableTagForm> unreadable = makeRef<UnreadableTagForm>();
  Variant caption(u"kept");
  const Variant none = Variant::missing();
  // GetThing takes no z-order: index, five properties with Caption passed ByRef, NoSuchProperty,
  // then number and description.
  std::vector<Variant> args{Variant(0), none, none, none, none, Variant::byRef(caption), none,
                            Variant::byRef(number), Variant::byRef(description)};
  unreadable->invoke(u"GetThing", InvokeKind::Method, args);
  // The Tag failure is reported, and Caption's ByRef is left at "kept".
  EXPECT_EQ(number, Variant(380));
  EXPECT_EQ(caption, Variant(u"kept"));
  // The controls' own Tag is read without a call, and the same call succeeds.
  args[0] = Variant(1);
  form->invoke(u"GetThing", InvokeKind::Method, args);
  EXPECT_EQ(number, Variant::i2(0));
  // Element 1's caption was never set, so Get writes an empty string.
  EXPECT_EQ(caption, Variant(u""));
}

}  // namespace
}  // namespace svx
