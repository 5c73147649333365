/*
 * Exercises the automation layer that lets objects be called by member name or dispatch id. Probe
 * declares its members, parameters, default member and events once in a ClassInfo table. invoke
 * and the invokeMember family look a member up in that table and bind the given Variants to its
 * parameters: they copy by-value ones, write through by-reference ones and mark omitted optional
 * ones missing, or fail with runtime error numbers. Events flow from raiseEvent to sinks attached
 * with connect. The remaining tests cover Ref and WeakRef lifetime with terminate, the ProgID
 * registry, Collection, and the case-insensitive name matching of sameName and NameIndex.
 */
#include <gtest/gtest.h>

#include "tests/support/error_of.h"

#include <vector>

#include "platform/automation/collection.h"
#include "platform/automation/dispatch.h"

namespace svx {
namespace {

using svx::testing::errorOf;

// A small class that exercises every kind of member and an event.
class Probe : public Object {
 public:
  // Counts terminate calls across all Probe objects; the Lifetime tests set it to 0 before they
  // count.
  static inline int terminated = 0;

  static const ClassInfo& info() {
    // Built once as a function-local static. The declaration order here is the order that
    // members() reports. Caption gets a getter and a let under one name, Item becomes the default
    // member reached by dispatch id 0, and the events are numbered from 1 in declaration order, so
    // raiseEvent(1) raises Changed and raiseEvent(2) raises Nested.
    static const ClassInfo ci =
        ClassInfo(u"Probe")
            .method<&Probe::Change>(u"Change", {in(u"byValue"), refOpt(u"byRef"), inOpt(u"extra")},
                                    u"Changes both arguments.")
            .get<&Probe::Caption>(u"Caption", {}, u"Returns the caption.")
            .let<&Probe::setCaption>(u"Caption", {in(u"strNewCaption")})
            .method<&Probe::Fire>(u"Fire", {in(u"value")}, u"Raises Changed.")
            .method<&Probe::Item>(u"Item", {in(u"Index")})
            .defaultMember(u"Item")
            .event(u"Changed", {u"intIndex", u"intKeyAscii"}, u"Occurs when it changes.")
            .event(u"Nested", {});
    return ci;
  }
  const ClassInfo& classInfo() const override { return info(); }

  Variant Change(Variant& byValue, Variant& byRef, Variant& extra) {
    // Read before anything is written; it is the method's result, true when extra was omitted or
    // passed as the missing marker.
    const bool extraMissing = extra.isMissing();
    byValue = Variant(u"changed");
    // assign sends the value through the caller's reference; a missing byRef has no target, so
    // nothing is written.
    if (!byRef.isMissing()) byRef.assign(Variant(42));
    return Variant(extraMissing);
  }
  Variant Caption() { return Variant(caption_); }
  // value() reads through a reference, so a by-reference argument is taken as its target's value.
  void setCaption(Variant& v) { caption_ = v.value().asBStr(); }
  // Item(4) gives 40, the value the default-member test expects.
  Variant Item(Variant& index) { return Variant(index.value().asI4() * 10); }

  // Raises Changed with the relay's own argument Variants by reference.
  Variant Fire(Variant& value) {
    // values[0] is a 16-bit 3 and values[1] is the argument's value; refsTo makes by-reference
    // Variants to both, so a listener writing args[1] changes values[1], which is what Fire
    // returns, e.g. 65 becomes 0 when a sink assigns 0.
    std::vector<Variant> values{Variant::i2(3), value.value()};
    std::vector<Variant> refs = refsTo(values);
    raiseEvent(1, refs);
    return values[1];
  }
  // Raises Nested with no arguments; used to raise one event from inside another's delivery.
  void fireNested() { raiseEvent(2, {}); }

 protected:
  // Called once, at the last release of the object.
  void terminate() override { ++terminated; }

 private:
  BStr caption_;
};

TEST(Dispatch, ByValueIsACopyAndByRefWritesTheCallersVariable) {
  Ref<Probe> p = makeRef<Probe>();
  Variant mine(u"mine");
  Variant out(0);
  // mine goes by reference into the by-value parameter, so only the callee's copy becomes
  // "changed". out goes into the by-reference one and receives 42, and extra is omitted.
  std::vector<Variant> args{Variant::byRef(mine), Variant::byRef(out)};
  Variant r = p->invoke(u"change", InvokeKind::Method, args);  // names ignore case
  EXPECT_EQ(mine.asBStr(), u"mine");
  EXPECT_EQ(out.asI4(), 42);
  EXPECT_TRUE(r.asBool());  // "extra" arrived as the missing marker
}

TEST(Dispatch, OmittedAndExplicitMissingArgumentsAreMissing) {
  Ref<Probe> p = makeRef<Probe>();
  Variant out(0);
  std::vector<Variant> args{Variant(1), Variant::missing(), Variant(u"x")};
  // The missing marker in the byRef slot leaves nothing for Change to write, and "x" given for
  // extra makes the result false.
  EXPECT_FALSE(p->invoke(u"Change", InvokeKind::Method, args).asBool());
  EXPECT_EQ(out.asI4(), 0);
}

TEST(Dispatch, FailuresCarryTheRuntimeNumbers) {
  Ref<Probe> p = makeRef<Probe>();
  std::vector<Variant> none;
  std::vector<Variant> four{Variant(1), Variant(2), Variant(3), Variant(4)};
  // 438: no member by that name; 449: the required byValue not given; 450: more arguments than
  // parameters; 429: no class registered under the ProgID.
  EXPECT_EQ(errorOf([&] { p->invoke(u"NoSuchMember", InvokeKind::Method, none); }), 438);
  EXPECT_EQ(errorOf([&] { p->invoke(u"Change", InvokeKind::Method, none); }), 449);
  EXPECT_EQ(errorOf([&] { p->invoke(u"Change", InvokeKind::Method, four); }), 450);
  EXPECT_EQ(errorOf([] { createObject(u"No.Such.Class"); }), 429);
}

// Each case runs once with references made by the caller and once with the
// references' targets given directly: the two bind alike.
TEST(Dispatch, TargetsGivenDirectlyBindAsTheirReferencesWould) {
  Ref<Probe> p = makeRef<Probe>();
  const MemberInfo& change = *p->classInfo().find(u"Change", InvokeKind::Method);
  struct Case {
    const char* name;
    int targets;          // how many of the three Variants are passed
    bool firstMissing;    // the required parameter left missing
    bool typedOut;        // the by-reference parameter reaches a 16-bit integer
    int32_t error;
  };
  const Case cases[] = {
      {"value and reference", 2, false, false, 0},      {"all three", 3, false, false, 0},
      {"only the required one", 1, false, false, 0},    {"a typed reference", 2, false, true, 0},
      {"the required one missing", 2, true, false, 449}, {"none", 0, false, false, 449},
  };
  // Way 0 wraps each target in a by-reference Variant and calls invokeMember; way 1 hands the
  // targets' addresses to invokeMemberByRef. Results, out and the 16-bit target must come out the
  // same both ways.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Variant results[2];
    Variant outs[2];
    int16_t typed[2] = {0, 0};
    BStr mines[2];
    for (int way = 0; way < 2; ++way) {
      int16_t& shortOut = typed[way];
      // chained is itself a reference to mine, so the first slot holds a reference to a reference;
      // typedRef points at a plain int16_t, so 42 must arrive converted to 16 bits.
      Variant mine(u"mine"), chained = Variant::byRef(mine), out(0), extra(u"x");
      Variant typedRef = Variant::byRef(shortOut);
      Variant missing = Variant::missing();
      // In parameter order byValue, byRef, extra; the span takes only the first c.targets, and the
      // missing marker stands in for the required first parameter in the failing case.
      Variant* targets[] = {c.firstMissing ? &missing : &chained, c.typedOut ? &typedRef : &out, &extra};
      const std::span<Variant*> given(targets, static_cast<size_t>(c.targets));
      int32_t error = 0;
      if (way == 0) {
        std::vector<Variant> refs;
        for (Variant* t : given) refs.push_back(Variant::byRef(*t));
        error = errorOf([&] { results[way] = invokeMember(*p, change, refs); });
      } else {
        error = errorOf([&] { results[way] = invokeMemberByRef(*p, change, given); });
      }
      EXPECT_EQ(error, c.error);
      outs[way] = out;
      mines[way] = mine.asBStr();
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(outs[0], outs[1]);
    EXPECT_EQ(typed[0], typed[1]);
    EXPECT_EQ(mines[1], u"mine");  // a by-value parameter is the callee's copy
    EXPECT_EQ(typed[1], c.typedOut ? 42 : 0);
  }
  Variant a(1), b(2), c(3), d(4);
  Variant* four[] = {&a, &b, &c, &d};
  // Four targets for a three-parameter member fail with 450, as a copying call does.
  EXPECT_EQ(errorOf([&] { invokeMemberByRef(*p, change, four); }), 450);
}

// A call done with its arguments hands a by-value parameter the argument's
// own value; a reference is read and copied, so the caller's variable keeps
// its value, and a by-reference parameter still writes through.
TEST(Dispatch, ACallDoneWithItsArgumentsBindsAsACopyingCallDoes) {
  Ref<Probe> p = makeRef<Probe>();
  const MemberInfo& change = *p->classInfo().find(u"Change", InvokeKind::Method);
  Ref<Probe> held = makeRef<Probe>();
  Variant mine(u"mine"), out(0);
  // own holds an object by value and a reference to out; held's count being back at 1 afterwards
  // shows the call took own's reference instead of keeping a copy.
  std::vector<Variant> own{Variant(ObjectRef(held)), Variant::byRef(out)};
  EXPECT_TRUE(invokeMemberTaking(*p, change, own).asBool());
  EXPECT_EQ(out.asI4(), 42);
  EXPECT_EQ(held->refCount(), 1);  // the value went to the callee, which let it go
  out = Variant(0);
  std::vector<Variant> refs{Variant::byRef(mine), Variant::byRef(out), Variant(u"x")};
  // extra given as "x" makes the result false; mine, reached by reference but bound to a by-value
  // parameter, keeps its text.
  EXPECT_FALSE(invokeMemberTaking(*p, change, refs).asBool());
  EXPECT_EQ(mine.asBStr(), u"mine");
  EXPECT_EQ(out.asI4(), 42);
  std::vector<Variant> none;
  EXPECT_EQ(errorOf([&] { invokeMemberTaking(*p, change, none); }), 449);
  std::vector<Variant> four(4, Variant(1));
  EXPECT_EQ(errorOf([&] { invokeMemberTaking(*p, change, four); }), 450);
}

// A member that hands its call on passes the arguments it bound: they reach
// the next member as bound where binding them again would give the same
// slots (every parameter by reference), and are bound again otherwise.
TEST(Dispatch, BoundArgumentsPassOnAsASecondBindingWouldGiveThem) {
  Ref<Probe> self = makeRef<Probe>();
  // note records where each bound parameter lives, so the checks can tell the caller's own Variant
  // from a copy.
  const Variant* seen[3] = {};
  ClassInfo cls(u"Relay");
  // Same behaviour as Probe::Change: "changed" into a, 7 through b when present, and the result
  // tells whether c is missing.
  const auto note = [&](Object&, const Args& a) {
    for (size_t i = 0; i < a.size(); ++i) seen[i] = &a[i];
    a[0] = Variant(u"changed");
    if (!a[1].isMissing()) a[1].assign(Variant(7));
    return Variant(a[2].isMissing());
  };
  cls.member(u"AllByRef", InvokeKind::Method, {ref(u"a"), refOpt(u"b"), refOpt(u"c")}, note);
  cls.member(u"FirstByValue", InvokeKind::Method, {in(u"a"), refOpt(u"b"), refOpt(u"c")}, note);
  cls.member(u"TwoRequired", InvokeKind::Method, {ref(u"a"), ref(u"b"), refOpt(u"c")}, note);
  const auto member = [&](BStrView name) -> const MemberInfo& { return *cls.find(name, InvokeKind::Method); };
  Variant first(1), second(0), missing = Variant::missing(), extra(3);
  const auto call = [&](BStrView name, std::vector<Variant*> slots) {
    // Cleared before each call so a pointer left from an earlier call cannot satisfy a check.
    seen[0] = seen[1] = seen[2] = nullptr;
    return invokeMemberBound(*self, member(name), Args(std::span<Variant*>(slots)));
  };

  EXPECT_TRUE(call(u"AllByRef", {&first, &second, &missing}).asBool());
  EXPECT_EQ(seen[0], &first);
  EXPECT_EQ(seen[1], &second);
  EXPECT_EQ(first, Variant(u"changed"));
  EXPECT_EQ(second, Variant(7));

  first = Variant(1);
  call(u"FirstByValue", {&first, &second, &extra});
  // A by-value first parameter is bound again as a copy, so first keeps 1 while the by-reference b
  // still arrives as the caller's second.
  EXPECT_NE(seen[0], &first);  // the callee's copy
  EXPECT_EQ(first, Variant(1));
  EXPECT_EQ(seen[1], &second);

  // A reference in a slot is followed, as a binding does.
  Variant chained = Variant::byRef(first);
  EXPECT_FALSE(call(u"AllByRef", {&chained, &second, &extra}).asBool());
  EXPECT_EQ(seen[0], &first);
  EXPECT_EQ(first, Variant(u"changed"));

  // Fewer slots than parameters: the rest are missing; more: refused.
  EXPECT_TRUE(call(u"AllByRef", {&first, &second}).asBool());
  EXPECT_EQ(errorOf([&] { call(u"AllByRef", {&first, &second, &extra, &extra}); }), 450);
  // Passing the missing marker for the required b fails with 449 even though a slot is present.
  EXPECT_EQ(errorOf([&] { call(u"TwoRequired", {&first, &missing, &extra}); }), 449);
}

TEST(Dispatch, AMemberWithoutParametersRefusesArguments) {
  Ref<Probe> p = makeRef<Probe>();
  std::vector<Variant> caption{Variant(u"c")};
  // Sets the caption first so the getter below has "c" to return.
  p->invoke(u"Caption", InvokeKind::PropertyPut, caption);
  const MemberInfo& get = *p->classInfo().find(u"Caption", InvokeKind::PropertyGet);
  EXPECT_EQ(invokeMember(*p, get, {}), Variant(u"c"));
  std::vector<Variant> one{Variant::missing()};
  // The getter takes no parameters, so even one argument that is only the missing marker fails
  // with 450.
  EXPECT_EQ(errorOf([&] { invokeMember(*p, get, one); }), 450);
}

TEST(Dispatch, AMemberCacheFindsAgainForAnotherClass) {
  // other is built with Probe::info() as its second argument and declares its own Caption; the
  // cache must not hand Probe's member back for it.
  ClassInfo other(u"Other", &Probe::info());
  other.method<&Probe::Item>(u"Caption", {in(u"Index")});
  MemberCache cache;
  const MemberInfo* own = cache.find(Probe::info(), u"CAPTION", InvokeKind::PropertyGet);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->kind, InvokeKind::PropertyGet);
  // A second lookup in another letter case returns the very same member.
  EXPECT_EQ(cache.find(Probe::info(), u"Caption", InvokeKind::PropertyGet), own);
  const MemberInfo* replaced = cache.find(other, u"Caption", InvokeKind::PropertyGet);
  ASSERT_NE(replaced, nullptr);
  EXPECT_NE(replaced, own);
  // Going back to Probe's class after other gives Probe's member again.
  EXPECT_EQ(cache.find(Probe::info(), u"Caption", InvokeKind::PropertyGet), own);
  MemberCache unknown;
  EXPECT_EQ(unknown.find(Probe::info(), u"NoSuchMember", InvokeKind::Method), nullptr);
  // Asked twice, an unknown name still gives null both times.
  EXPECT_EQ(unknown.find(Probe::info(), u"NoSuchMember", InvokeKind::Method), nullptr);
}

// Change(byValue, [byRef], [extra]) with named arguments after positional ones.
TEST(Dispatch, NamedArgumentsBindByParameterName) {
  Ref<Probe> p = makeRef<Probe>();
  const auto call = [&](std::vector<Variant> args, std::vector<BStr> names) {
    return p->invoke(u"Change", InvokeKind::Method, args, names);
  };
  Variant out(0);
  // Out of order, names ignore case; "extra" passed, so not missing.
  EXPECT_FALSE(call({Variant(1), Variant(5), Variant::byRef(out)}, {u"EXTRA", u"byref"}).asBool());
  EXPECT_EQ(out.asI4(), 42);
  // Positional first, then by name; the gap before "extra" stays missing.
  out = Variant(0);
  EXPECT_TRUE(call({Variant(1), Variant::byRef(out)}, {u"byRef"}).asBool());
  EXPECT_EQ(out.asI4(), 42);
  // With no positional argument, both values bind by name: extra is "x" and byValue is 1.
  EXPECT_FALSE(call({Variant(u"x"), Variant(1)}, {u"extra", u"byValue"}).asBool());

  struct Bad {
    size_t positional;
    std::vector<BStr> names;
    int32_t number;
  };
  // Each row builds positional plus named arguments of 1; the codes are 448 for an unknown name,
  // 450 for a parameter given twice, and 449 when the required byValue is absent.
  const Bad bad[] = {
      {1, {u"nope"}, 448},            // no such parameter
      {1, {u"extra", u"Extra"}, 450}, // twice by name
      {1, {u"byValue"}, 450},         // by position and by name
      {0, {u"extra"}, 449},           // the required "byValue" left out
  };
  for (const Bad& b : bad)
    EXPECT_EQ(errorOf([&] { call(std::vector<Variant>(b.positional + b.names.size(), Variant(1)), b.names); }),
              b.number)
        << utf8(b.names[0]);
}

TEST(Dispatch, ANamedValueForAByRefParameterIsWrittenIntoItsSlot) {
  Ref<Probe> p = makeRef<Probe>();
  std::vector<Variant> args{Variant(1), Variant(0)};
  // paramIdOf gives byRef's position, 1, used as the id of the one named argument, which is the
  // trailing args[1].
  const std::vector<int32_t> ids{paramIdOf(*p->classInfo().find(u"Change", InvokeKind::Method), u"byRef")};
  invokeMember(*p, *p->classInfo().find(u"Change", InvokeKind::Method), args, ids);
  // args[1] is a plain 0, not a reference, yet named for a by-reference parameter it is written in
  // place and ends as 42.
  EXPECT_EQ(args[1].asI4(), 42);
  EXPECT_EQ(ids[0], 1);
}

TEST(Dispatch, PropertiesShareOneDispidAndTheDefaultMemberIsZero) {
  Ref<Probe> p = makeRef<Probe>();
  std::vector<Variant> v{Variant(u"Hello")};
  // The put and the get reach Caption under one name, and dispidOf gives the id that both share.
  p->invoke(u"Caption", InvokeKind::PropertyPut, v);
  std::vector<Variant> none;
  EXPECT_EQ(p->invoke(u"CAPTION", InvokeKind::PropertyGet, none).asBStr(), u"Hello");
  const int32_t id = p->dispidOf(u"Caption");
  EXPECT_EQ(p->invoke(id, InvokeKind::PropertyGet, none).asBStr(), u"Hello");
  std::vector<Variant> index{Variant(4)};
  // Dispatch id 0 reaches the default member Item, so index 4 gives 40.
  EXPECT_EQ(p->invoke(0, InvokeKind::PropertyGet, index).asI4(), 40);
}

TEST(Dispatch, TypeInformationFollowsDeclarationOrder) {
  const auto members = Probe::info().members();
  std::vector<BStr> names;
  for (const MemberInfo* m : members) names.push_back(m->name);
  // The get and let of Caption count as two members; the events are not listed among the members.
  EXPECT_EQ(names, (std::vector<BStr>{u"Change", u"Caption", u"Caption", u"Fire", u"Item"}));
  EXPECT_EQ(members[0]->description, u"Changes both arguments.");
  EXPECT_TRUE(members[0]->params[1].byRef);
  EXPECT_TRUE(members[0]->params[1].optional);
  EXPECT_EQ(Probe::info().events()[0].dispid, 1);
  EXPECT_EQ(Probe::info().events()[1].name, u"Nested");
  // findEvent matches the name without regard to case.
  EXPECT_EQ(Probe::info().findEvent(u"changed")->params[1], u"intKeyAscii");
}

TEST(Dispatch, TableRejectsMismatchedDeclarations) {
  // Change takes three parameters, so declaring one is refused.
  EXPECT_THROW(ClassInfo(u"Bad").method<&Probe::Change>(u"Change", {in(u"only")}), std::logic_error);
  // Here the count matches; what is refused is a required parameter declared after an optional
  // one.
  EXPECT_THROW(ClassInfo(u"Bad").method<&Probe::Change>(u"Change", {inOpt(u"a"), in(u"b"), in(u"c")}),
               std::logic_error);
}

TEST(Events, ListenersWriteBackThroughTheReferences) {
  Ref<Probe> p = makeRef<Probe>();
  std::vector<uint16_t> seenTypes;
  // Every argument reaches the sink as a reference to a Variant, and assigning through args[1]
  // sets the 0 that Fire returns as a 16-bit value.
  p->connect(std::make_shared<FunctionSink>([&](Object&, const EventInfo& ev, std::span<Variant> args) {
    EXPECT_EQ(ev.name, u"Changed");
    for (Variant& a : args) seenTypes.push_back(a.vt());
    EXPECT_EQ(args[0].value().asI2(), 3);
    args[1].assign(Variant::i2(0));  // swallow the key
  }));
  std::vector<Variant> a{Variant(65)};
  EXPECT_EQ(p->invoke(u"Fire", InvokeKind::Method, a).asI2(), 0);
  EXPECT_EQ(seenTypes, (std::vector<uint16_t>{VT_BYREF | VT_VARIANT, VT_BYREF | VT_VARIANT}));
}

TEST(Events, NobodyConnectedLeavesTheArguments) {
  Ref<Probe> p = makeRef<Probe>();
  std::vector<Variant> a{Variant(65)};
  // With no sink connected, Fire returns its argument unchanged.
  EXPECT_EQ(p->invoke(u"Fire", InvokeKind::Method, a).asI4(), 65);
  EXPECT_FALSE(p->hasListeners());
}

TEST(Events, NestedRaisesAndDisconnectDuringDelivery) {
  Ref<Probe> p = makeRef<Probe>();
  std::vector<BStr> order;
  int32_t cookie = 0;
  // On Changed, the sink raises Nested from inside the delivery, which is recorded, and then
  // disconnects itself; the second Fire therefore reaches no sink, leaving exactly Changed,
  // Nested.
  cookie = p->connect(std::make_shared<FunctionSink>([&](Object& src, const EventInfo& ev, std::span<Variant>) {
    order.push_back(ev.name);
    if (ev.name == u"Changed") {
      static_cast<Probe&>(src).fireNested();
      src.disconnect(cookie);  // leaving while delivering is safe
    }
  }));
  std::vector<Variant> a{Variant(1)};
  p->invoke(u"Fire", InvokeKind::Method, a);
  p->invoke(u"Fire", InvokeKind::Method, a);
  EXPECT_EQ(order, (std::vector<BStr>{u"Changed", u"Nested"}));
}

TEST(Events, AListenerErrorReachesTheRaiser) {
  Ref<Probe> p = makeRef<Probe>();
  p->connect(std::make_shared<FunctionSink>(
      [](Object&, const EventInfo&, std::span<Variant>) { raise(err::InvalidProcedureCall); }));
  std::vector<Variant> a{Variant(1)};
  // The error raised inside the sink surfaces from invoke with its number, 5.
  EXPECT_EQ(errorOf([&] { p->invoke(u"Fire", InvokeKind::Method, a); }), 5);
}

TEST(Lifetime, TerminateRunsAtTheLastReleaseAndWeakRefsExpire) {
  Probe::terminated = 0;
  WeakRef<Probe> weak;
  {
    Ref<Probe> a = makeRef<Probe>();
    Ref<Probe> b = a;
    weak = WeakRef<Probe>(a);
    a.reset();
    EXPECT_EQ(Probe::terminated, 0);
    // a is released but b still holds the object, so terminate has not run and the weak reference
    // still yields it.
    EXPECT_EQ(weak.get(), b.get());
  }
  EXPECT_EQ(Probe::terminated, 1);
  EXPECT_TRUE(weak.expired());
}

TEST(Lifetime, ObjectsTravelInVariants) {
  Probe::terminated = 0;
  {
    Variant v(ObjectRef(makeRef<Probe>()));
    EXPECT_TRUE(v.isObject());
    Variant copy = v;
    // Copying the Variant adds a reference, giving 2; leaving the block drops both, so terminate
    // runs once.
    EXPECT_EQ(copy.asObject().get()->refCount(), 2);
  }
  EXPECT_EQ(Probe::terminated, 1);
  // nothing() is an object Variant whose object is null.
  EXPECT_TRUE(Variant::nothing().isObject());
  EXPECT_FALSE(Variant::nothing().asObject());
}

TEST(Registry, CreatesByProgIdIgnoringCase) {
  // The factory makes a new Probe per call; both the lookup and the creation below use other
  // letter cases than the registration.
  registerClass(u"Test.Probe", [] { return ObjectRef(makeRef<Probe>()); });
  EXPECT_TRUE(isRegistered(u"test.probe"));
  ObjectRef o = createObject(u"TEST.PROBE");
  EXPECT_EQ(o->classInfo().name(), u"Probe");
}

TEST(CollectionTest, PositionsKeysAndFailures) {
  Ref<Collection> c = makeRef<Collection>();
  c->add(Variant(u"a"), BStr(u"k1"));
  c->add(Variant(u"b"));
  EXPECT_EQ(c->count(), 2);
  // Positions start at 1, and keys match without regard to case.
  EXPECT_EQ(c->item(Variant(1)).asBStr(), u"a");
  EXPECT_EQ(c->item(Variant(u"K1")).asBStr(), u"a");
  // Codes: 457 for a key already in use, 5 for an unknown key, 9 for a position past the count of
  // 2.
  EXPECT_EQ(errorOf([&] { c->add(Variant(u"c"), BStr(u"k1")); }), 457);
  EXPECT_EQ(errorOf([&] { c->item(Variant(u"nope")); }), 5);
  EXPECT_EQ(errorOf([&] { c->item(Variant(3)); }), 9);
  c->remove(Variant(u"k1"));
  // Removing "a" moves "b" to position 1; removing the same key again fails with 5.
  EXPECT_EQ(c->item(Variant(1)).asBStr(), u"b");
  EXPECT_EQ(errorOf([&] { c->remove(Variant(u"k1")); }), 5);
  // Through dispatch, Item is the default member.
  std::vector<Variant> i{Variant(1)};
  EXPECT_EQ(c->invoke(0, InvokeKind::PropertyGet, i).asBStr(), u"b");
  std::vector<Variant> none;
  EXPECT_EQ(c->invoke(u"Count", InvokeKind::PropertyGet, none).asI4(), 1);
}

}  // namespace
}  // namespace svx

namespace svx {
namespace {

TEST(NameIndexTest, OnlyAsciiLettersFoldInNameComparisons) {
  const struct {
    const char16_t* a;
    const char16_t* b;
    bool same;
  } cases[] = {
      {u"Caption", u"Caption", true},  {u"Caption", u"CAPTION", true},  {u"caption", u"CaPtIoN", true},
      {u"Caption", u"Captio", false},  {u"Caption", u"Captions", false}, {u"", u"", true},
      {u"A@", u"a`", false},           {u"x[", u"X{", false},            {u"\u00C9", u"\u00E9", false},
      {u"Item1", u"ITEM1", true},      {u"Item1", u"Item2", false},
  };
  for (const auto& c : cases) {
    // Checked in both orders so the comparison must be symmetric.
    EXPECT_EQ(sameName(c.a, c.b), c.same) << utf8(c.a) << " / " << utf8(c.b);
    EXPECT_EQ(sameName(c.b, c.a), c.same) << utf8(c.b) << " / " << utf8(c.a);
  }
}

TEST(NameIndexTest, FindsEveryNameWithoutCaseAcrossGrowth) {
  NameIndex index;
  EXPECT_EQ(index.find(u"Anything"), -1);
  // 500 inserts take the index through its growth; each name must still be found afterwards in
  // upper and in lower case.
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(index.insert(u"Member" + utf16(std::to_string(i)), i));
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(index.find(u"MEMBER" + utf16(std::to_string(i))), i);
    EXPECT_EQ(index.find(u"member" + utf16(std::to_string(i))), i);
  }
  EXPECT_EQ(index.find(u"Member500"), -1);
  // Misses, including the empty name, give -1.
  EXPECT_EQ(index.find(u""), -1);
  // Inserting a name already present in another case returns false and leaves the first number, 7,
  // in place.
  EXPECT_FALSE(index.insert(u"mEmBeR7", 99));  // the first keeps its number
  EXPECT_EQ(index.find(u"Member7"), 7);
  // Only ASCII letters fold: "É" and "é" are different names.
  ASSERT_TRUE(index.insert(u"\u00C9t\u00E9", 1000));
  EXPECT_EQ(index.find(u"\u00C9T\u00C9"), -1);
  EXPECT_EQ(index.find(u"\u00C9t\u00E9"), 1000);
  // 500 generated names plus the accented one; the refused duplicate adds nothing.
  EXPECT_EQ(index.size(), 501u);
}

}  // namespace
}  // namespace svx
