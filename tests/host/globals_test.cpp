#include <gtest/gtest.h>

#include "host/js_text.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/message_loop.h"
#include "tests/host/probe.h"

namespace svx::host {
namespace {

int ticks = 0;
void countTick(HWND, UINT, UINT_PTR, DWORD) { ++ticks; }

TEST_F(HostTest, QuitEndsTheScriptWithItsCodeEvenWhenCaught) {
  EXPECT_EQ(runScript("WScript.Quit(3); WScript.Echo('no')").code, 3);
  EXPECT_EQ(runScript("WScript.Quit()").code, 0);
  const ScriptRun r = runScript("try { WScript.Quit(4) } catch (e) { WScript.Echo('caught') } WScript.Echo('after')");
  EXPECT_EQ(r.code, 4);
  EXPECT_EQ(r.out, "");
}

TEST_F(HostTest, DefaultSleepServesTheMessageLoopTimers) {
  Clock::useVirtualTime();
  messageLoop().reset();
  ticks = 0;
  const UINT_PTR id = SetTimer(0, 0, 20, countTick);
  const int64_t start = Clock::nowMs();
  EXPECT_EQ(runScript("WScript.Sleep(100)").code, 0);
  EXPECT_EQ(Clock::nowMs() - start, 100);
  EXPECT_EQ(ticks, 5);
  KillTimer(0, id);
  Clock::useRealTime();
}

TEST_F(HostTest, GlobalObjectsAreInstalled) {
  {
    Ref<TestProbe> user = makeRef<TestProbe>();
    addGlobalObject("User", ObjectRef(user));
    const ScriptRun r = runScript("User.Caption = 'from script'; WScript.Echo(User.Caption)");
    EXPECT_EQ(r.out, "from script\n");
    EXPECT_EQ(user->Caption().asBStr(), u"from script");
    removeGlobalObject("User");
    EXPECT_NE(runScript("User").code, 0);
  }
}

// console.log writes a line to the output as WScript.Echo does,
// console.error to the error stream.
TEST_F(HostTest, ConsoleWritesLines) {
  const ScriptRun r = runScript("console.log('a', 1, null, [2, 3]); console.error('bad', {}); console.log();");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "a 1 null 2,3\n\n");
  EXPECT_EQ(r.err, "bad [object Object]\n");
}

TEST_F(HostTest, ArgumentsAndScriptNames) {
  const ScriptRun r = runScript(
      "var a = WScript.Arguments; WScript.Echo(a.length, a.Count(), a.Item(0), a(1), a[1], WScript.ScriptName);"
      "try { a.Item(2) } catch (e) { WScript.Echo(e.message) }"
      "var e = new Enumerator(a), s = []; for (; !e.atEnd(); e.moveNext()) s.push(e.item()); WScript.Echo(s.join('+'))",
      {"one", "tw\xC3\xB6"});
  EXPECT_EQ(r.out, "2 2 one tw\xC3\xB6 tw\xC3\xB6 probe.js\nSubscript out of range\none+tw\xC3\xB6\n");
}

// A script's global variables are read and written by their own slot when
// they are plain values of the global object; everything else keeps the
// language's rules.
TEST_F(HostTest, GlobalVariablesKeepTheLanguagesRules) {
  const struct {
    const char* script;
    const char* out;
  } cases[] = {
      {"var a = 1; a = a + 1; a += 2; WScript.Echo(a)", "4"},
      // Made by assignment: deletable; declared: not.
      {"b = 5; WScript.Echo(delete b, typeof b)", "true undefined"},
      {"var c = 1; WScript.Echo(delete c, c)", "false 1"},
      // Read-only: ignored, and a TypeError in strict code.
      {"Object.defineProperty(this, 'd', {value: 1, writable: false}); d = 2;"
       "WScript.Echo(d, (function () { 'use strict'; try { d = 3; } catch (e) { return e instanceof TypeError; } })())",
       "1 true"},
      // Accessors run their functions.
      {"var n = 0; Object.defineProperty(this, 'e', {get: function () { return ++n; },"
       " set: function (v) { n = v * 10; }, configurable: true}); e; e; e = 4; WScript.Echo(e, n)",
       "41 41"},
      // Inherited: read through the prototype; written as the global's own.
      {"Object.prototype.g = 7; var r = g; g = 8; WScript.Echo(r, g, Object.prototype.g); delete Object.prototype.g",
       "7 8 7"},
      // 'with' binds its object as 'this' of the functions it finds.
      {"var o = {f: function () { return this === o; }}; with (o) { WScript.Echo(f()) }", "true"},
      {"function h() { return this; } WScript.Echo(h() === this)", "true"},
      {"try { zz } catch (e) { WScript.Echo(e instanceof ReferenceError, typeof zz) }", "true undefined"},
      // Values replaced in place are released.
      {"var p; for (var i = 0; i < 1000; i++) p = {i: i, s: 'x' + i}; WScript.Echo(p.i, p.s)", "999 x999"},
  };
  for (const auto& c : cases) {
    const ScriptRun r = runScript(c.script);
    EXPECT_EQ(r.code, 0) << c.script << "\n" << r.err;
    EXPECT_EQ(r.out, std::string(c.out) + "\n") << c.script;
  }
}
}  // namespace
}  // namespace svx::host
