/*
 * Checks how values cross between scripts and automation members, through a probe object that the
 * case scripts reach as p. Most checks are rows of kValueCases, each a name, a script and the
 * exact text its echoes must print, run one at a time by the ValueCases suite. The other tests
 * call runScript directly. They check that arrays which cannot be passed report the path to the
 * bad element, that the CESU-8 helpers round-trip every UTF-16 code unit, and, using
 * TestProbe::live counts sampled at each WScript.Sleep, when unreachable Refs, VBArrays and event
 * Refs let go of the objects they hold.
 */
#include <gtest/gtest.h>

#include "host/js_text.h"
#include "tests/host/probe.h"

namespace svx::host {
namespace {

// Values in both directions, Ref and VBArray.
const Case kValueCases[] = {
    {"ScalarsRoundTrip",
     "WScript.Echo(p.Echo(5), p.Echo(2.5), p.Echo('s'), p.Echo(true), p.Echo(null), p.Echo(undefined), "
     "p.Echo(-0.5), p.Echo(4294967296))",
     "5 2.5 s true null undefined -0.5 4294967296\n"},
    {"ScriptValuesArriveWithTheirVarTypes",
     "WScript.Echo(p.VarTypeOf(1), p.VarTypeOf(2147483648), p.VarTypeOf(1.5), p.VarTypeOf('x'), "
     "p.VarTypeOf(false), p.VarTypeOf(undefined), p.VarTypeOf(null), p.VarTypeOf(p), p.VarTypeOf(new Date()), "
     "p.VarTypeOf(VBArray.from([1])), p.VarTypeOf(VBArray.from([1], 'Byte')), p.VarTypeOf([1, 2]), "
     "p.VarTypeOf({}))",
     "3 5 5 8 11 0 1 9 7 8204 8209 8204 9\n"},
    {"AutomationValuesBecomeScriptValues",
     "WScript.Echo(typeof p.Make('empty'), p.Make('null'), p.Make('i2'), p.Make('r4'), p.Make('ui1'), "
     "p.Make('cy'), p.Make('bool'), p.Make('nothing'), p.Make('self').IsSelf(p))",
     "undefined null -7 1.5 200 12.3456 true null true\n"},
    {"SixtyFourBitIntegersBecomeTheNearestNumber",
     "var n = p.Make('i8'); WScript.Echo(typeof n, n === -9007199254740992, p.VarTypeOf(n))",
     "number true 5\n"},
    {"DatesBecomeScriptDates",
     "var d = p.Make('date'); WScript.Echo(d instanceof Date, d.getFullYear(), d.getMonth(), d.getDate(), "
     "d.getHours(), d.getMinutes()); WScript.Echo(p.Echo(new Date(2020, 5, 7, 8, 9, 10)).getTime() === "
     "new Date(2020, 5, 7, 8, 9, 10).getTime())",
     "true 2024 0 31 13 5\ntrue\n"},
    {"StringsKeepSurrogatePairs",
     "var s = p.Make('surrogates'); WScript.Echo(s.length, s.charCodeAt(1).toString(16), s); "
     "WScript.Echo(p.Echo('\\ud83d\\ude00').length, p.Echo('nul\\u0000in').length)",
     "4 d83d a\xF0\x9F\x98\x80" "b\n2 6\n"},
    {"VariantArraysAndByteArrays",
     "var a = p.Make('variants'); WScript.Echo(a.dimensions(), a.lbound(), a.ubound(), a.getItem(2), "
     "a.getItem(3)); var b = p.Make('bytes'); WScript.Echo(b.toArray().join(','), b.ubound()); "
     "WScript.Echo(p.ArrayInfo(VBArray.from(['x', 2, null]))); WScript.Echo(p.ArrayInfo(VBArray.from([1, 2], 'Byte')));"
     "WScript.Echo(p.ArrayInfo(new VBArray(a)))",
     "1 1 3 two null\n0,127,255 2\n8204 dims=1 0..2\n8209 dims=1 0..1\n8204 dims=1 1..3\n"},
    // A script array reaches a member as an array of Variants from 0; an
    // element that is an array is one too, a Ref gives its value, a script
    // object stands for itself.
    {"ScriptArraysArriveAsArraysOfVariants",
     "var o = {}; WScript.Echo(p.ArrayInfo(['red', 'green', 'blue']), '|', p.ArrayInfo([]));"
     "var back = p.Echo([1, 'two', null, undefined, [3, 4], new Ref(5), o]);"
     "var items = back.toArray(); WScript.Echo(back.lbound(), back.ubound(), items[1], items[2], typeof items[3], "
     "items[4].toArray().join('+'), items[5], items[6] === o);"
     "var r = new Ref(); p.SetOut(r, ['x']); WScript.Echo(r.vartype, r.value.getItem(0))",
     "8204 dims=1 0..2 | 8204 dims=1 0..-1\n0 6 two null undefined 3+4 5 true\n8204 x\n"},
    {"TwoDimensionalArrays",
     "var g = p.Make('grid'); WScript.Echo(g.dimensions(), g.lbound(1), g.ubound(1), g.lbound(2), g.ubound(2), "
     "g.getItem(1, 3), g.toArray().join(',')); try { g.getItem(2, 1) } catch (e) { WScript.Echo(e.message) }",
     "2 0 1 1 3 13 1,11,2,12,3,13\nSubscript out of range\n"},
    {"DimsMakesATwoDimensionalArrayThatSetItemFills",
     "var t = VBArray.dims(1, 3, 0, 1); t.setItem(5, 1, 0); t.setItem('A', 1, 1); t.setItem(null, 3, 1); "
     "WScript.Echo(p.ArrayInfo(t), t.lbound(2), t.ubound(2), t.getItem(1, 0), t.getItem(1, 1), t.getItem(3, 1), "
     "typeof t.getItem(2, 0)); var c = p.Echo(t); t.setItem(6, 1, 0); WScript.Echo(c.getItem(1, 0), "
     "t.getItem(1, 0)); WScript.Echo(VBArray.dims(1, 0, 1, 2).ubound(1), VBArray.dims(0, 1, 5, 4).ubound(2)); "
     "var errors = []; [function () { t.setItem(1, 4, 0) }, function () { t.setItem(1, 1) }, "
     "function () { VBArray.dims(1, -1, 1, 2) }, function () { VBArray.dims(1, 2, 1) }, "
     "function () { VBArray.dims(0, 100000, 0, 100000) }].forEach(function (f) { "
     "try { f(); errors.push('none') } catch (e) { errors.push(e.number & 0xFFFF) } }); "
     "WScript.Echo(errors.join(' '))",
     "8204 dims=2 1..3 0 1 5 A null undefined\n5 6\n0 4\n9 9 9 450 7\n"},
    {"ArrayWithoutStorage", "var n = p.Make('noarray'); WScript.Echo(n.dimensions(), n.toArray().length)", "0 0\n"},
    {"ScriptObjectsComeBackAsThemselves",
     "var o = {a: 1}, f = function () {}; WScript.Echo(p.Echo(o) === o, p.Echo(f) === f, p.Echo(p).IsSelf(p))",
     "true true true\n"},
    {"OptionalAndMissingArguments",
     "WScript.Echo(p.Optional(1), p.Optional(1, undefined), p.Optional(1, Missing, 3), p.Optional(1, 2, Missing))",
     "PMM PEM PMP PPM\n"},
    {"RefsAreWrittenByByReferenceParameters",
     "var r = new Ref('old'); p.SetOut(r, 42); WScript.Echo(r.value, r.vartype, r + 1, r == 42); "
     "var e = new Ref(-1), d = new Ref('x'); p.Report(e, d); WScript.Echo(e.vartype, e.value, d.vartype, "
     "'[' + d + ']'); var plain = 5; p.SetOut(plain); WScript.Echo(plain); var v = new Ref(7); "
     "WScript.Echo(p.Echo(v), p.VarTypeOf(v))",
     "42 3 43 true\n2 0 8 []\n5\n7 3\n"},
    {"RefHoldingAnArray",
     "var r = new Ref(); p.SetOut(r, VBArray.from([1, 2, 3])); WScript.Echo(r.vartype, r.value.ubound())",
     "8204 2\n"},
};

// Joins the HostTest fixture with a Case parameter, so each row of kValueCases becomes its own
// test instance.
class ValueCases : public HostTest, public ::testing::WithParamInterface<Case> {};

// Hands the row's script and expected text to expectCase.
TEST_P(ValueCases, Output) { expectCase(GetParam()); }

// caseName derives each instance's name from its row, so a failure points at the row by name
// instead of by index.
INSTANTIATE_TEST_SUITE_P(Host, ValueCases, ::testing::ValuesIn(kValueCases), caseName);


// An array that is not dense, or holds what cannot be passed, is an error
// that says which element.
TEST_F(HostTest, ArraysThatCannotBePassedAreErrors) {
  const char* start = "var p = new ActiveXObject('Sorvanelix.TestProbe');\n";
  // Rows in order: a[3] set on a one-element array leaves a hole at index 1; the same hole one
  // level down is prefixed with the outer element [1]; Named(...) is refused anywhere but a
  // method's last argument; an array that contains itself fails with the path [1][1][1] as the
  // nesting is followed.
  const std::pair<std::string, std::string> cases[] = {
      {"var a = [1]; a[3] = 4; p.ArrayInfo(a);",
       "Type mismatch (13): the array has no element 1: a member takes a dense array (every element from 0 to "
       "length - 1)"},
      {"p.Echo([1, [2, , 3]]);",
       "Type mismatch (13): element [1] of the array: the array has no element 1: a member takes a dense array "
       "(every element from 0 to length - 1)"},
      {"p.Echo(['a', Named({b: 1})]);",
       "Named(...) is only valid as a method's last argument (5): element [1] of the array cannot be passed"},
      {"var a = [1]; a.push(a); p.Echo(a);", "Type mismatch (13): element [1][1][1]"},
  };
  for (const auto& [line, expected] : cases) {
    // line is a std::string, so start + line builds the whole two-line script.
    const ScriptRun r = runScript(start + line);
    EXPECT_EQ(r.code, 1) << line;
    // find is used instead of equality, so text that surrounds the located message does not break
    // the check.
    EXPECT_NE(r.err.find("probe.js(2): Error: " + expected), std::string::npos) << line << "\n" << r.err;
  }
  // An element's getter that throws: its error.
  EXPECT_NE(runScript(std::string(start) +
                      "var a = [1]; Object.defineProperty(a, 0, {get: function () { throw new Error('boom') }});"
                      "p.Echo(a);")
                .err.find("Error: boom"),
            std::string::npos);
}

TEST(JsText, Cesu8KeepsEveryCodeUnit) {
  // Mixes one-, two- and three-byte characters, a surrogate pair and a lone high surrogate D800
  // before z; UTF-8 has no form for the lone surrogate, but CESU-8 keeps it, so the round trip
  // must give back every code unit.
  const BStr s = u"a\u00E9\u20AC\U0001F600\xD800z";
  EXPECT_EQ(fromCesu8(toCesu8(s)), s);
  // U+1F600 is the pair D83D DE00 in UTF-16, and each half is written as its own three-byte
  // sequence: 6 bytes, where UTF-8 uses 4.
  EXPECT_EQ(toCesu8(u"\U0001F600").size(), 6u);
  // The four-byte UTF-8 form is accepted as input too and decodes to the same surrogate pair.
  EXPECT_EQ(fromCesu8("\xF0\x9F\x98\x80"), BStr(u"\U0001F600"));
  // A lead byte C3 with no continuation byte after it decodes to one replacement character U+FFFD.
  EXPECT_EQ(fromCesu8("\xC3"), BStr(u"\xFFFD"));
  // Long ASCII runs are widened in blocks: every other character at every
  // place of a run, and a stray byte, fall where they are.
  const BStr run(40, u'\x7F');
  // at runs from 0 to 40 inclusive, so the insertion lands at the start, at every inner place and
  // at the end of the run; 0x7F is the highest ASCII code, the top edge of the one-byte range.
  for (size_t at = 0; at <= run.size(); ++at) {
    BStr mixed = run;
    mixed.insert(at, u"\u00E9\U0001F600");
    EXPECT_EQ(fromCesu8(toCesu8(mixed)), mixed) << at;
    // A lone 0x80 continuation byte inside an ASCII run must become exactly one U+FFFD at the same
    // index, with the characters on both sides intact.
    std::string stray = toCesu8(run);
    stray.insert(at, "\x80");
    EXPECT_EQ(fromCesu8(stray), BStr(run).insert(at, u"\xFFFD")) << at;
  }
}

// A Ref, a VBArray, an event's Ref and an object's Proxy that the script no
// longer reaches release what they hold at once.
TEST_F(HostTest, UnreachableValuesReleaseWhatTheyHold) {
  std::vector<int> live;
  // Each WScript.Sleep appends the current count of live probe objects, so live records the count
  // at every sleep in script order.
  setSleepHandler([&](int) { live.push_back(TestProbe::live); });
  // Expected at the seven sleeps: p alone (1); p plus the object held by a Ref inside a running
  // function (2); after that function returns (1); the same for a VBArray (2, then 1); p.Fire(65)
  // hands the handler a Ref that kept holds and that then gets a new object (2); after kept is set
  // to null (1).
  const ScriptRun r = runScript(
      "var kept = null; function p_KeyPress(i, k) { kept = k; }\n"
      "var p = WScript.CreateObject('Sorvanelix.TestProbe', 'p_'); WScript.Sleep(0);\n"
      "(function () { var r = new Ref(new ActiveXObject('Sorvanelix.TestProbe')); WScript.Sleep(0); })();\n"
      "WScript.Sleep(0);\n"
      "(function () { var a = VBArray.from([new ActiveXObject('Sorvanelix.TestProbe')]); WScript.Sleep(0); })();\n"
      "WScript.Sleep(0);\n"
      "p.Fire(65); kept.value = new ActiveXObject('Sorvanelix.TestProbe'); WScript.Sleep(0);\n"
      "kept = null; WScript.Sleep(0);\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(live, (std::vector<int>{1, 2, 1, 2, 1, 2, 1}));
}

// An event's Ref that the script keeps, holding an object stored during the
// raise or after it (through a by-reference argument), releases it as soon
// as the script lets go of the Ref; kept Refs of many raises keep their
// values.
TEST_F(HostTest, KeptEventRefsReleaseTheirObjectsWithTheRef) {
  std::vector<int> live;
  setSleepHandler([&](int) { live.push_back(TestProbe::live); });
  // Trace: click 2 stores a new object in its Ref (2 live); emptying kept drops click 2's Ref,
  // while first still holds click 1's, whose value is a number (1); click 3's Ref, now kept[0],
  // gets an object through SetOut's by-reference argument (2); emptying kept again (1). The loop
  // then raises clicks 4 to 299, 296 in all, so kept[0] holds 4 and kept[150] holds 154.
  const ScriptRun r = runScript(
      "var kept = [], first = null;\n"
      "function p_Click(i) { if (!first) first = i; kept.push(i); if (i.value === 2) i.value = new ActiveXObject('Sorvanelix.TestProbe'); }\n"
      "var p = WScript.CreateObject('Sorvanelix.TestProbe', 'p_');\n"
      "p.FireClick(1); p.FireClick(2); WScript.Sleep(0);\n"
      "kept = []; WScript.Sleep(0);\n"
      "p.FireClick(3); p.SetOut(kept[0], new ActiveXObject('Sorvanelix.TestProbe')); WScript.Sleep(0);\n"
      "kept = []; WScript.Sleep(0);\n"
      "for (var n = 4; n < 300; ++n) p.FireClick(n);\n"
      "WScript.Echo(first.value, kept[0].value, kept[150].value, kept.length);\n"
      "first.value = 'x'; kept[150].value = 7; WScript.Echo(first.value, kept[150] + 1);\n");
  EXPECT_EQ(r.code, 0) << r.err;
  // Kept Refs still write through afterwards: first.value becomes 'x', and kept[150], set to 7,
  // adds as a number, giving 7 + 1 = 8.
  EXPECT_EQ(r.out, "1 4 154 296\nx 8\n");
  EXPECT_EQ(live, (std::vector<int>{2, 1, 2, 1}));
}

}  // namespace
}  // namespace svx::host
