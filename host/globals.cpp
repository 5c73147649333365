/*
 * Sets up what a script sees as globals: ActiveXObject, the WScript object (Echo, Sleep, Quit,
 * CreateObject, ConnectObject, DisconnectObject, ScriptName, ScriptFullName, Arguments), console,
 * and the objects added through addGlobalObject. Each native function runs its body inside
 * guarded. The added objects sit in one process-wide list that addGlobalObject and
 * removeGlobalObject edit and installGlobalObjects reads, so an object must be added before a
 * context installs the globals. Sleep goes through a replaceable handler. A ProgID that cannot be
 * created fails with a report that names a control, or the nearest registered ProgID.
 */
#include "host/globals.h"

#include <algorithm>
#include <filesystem>

#include "host/js_text.h"
#include "host/objects.h"
#include "host/script_host.h"
#include "host/values.h"
#include "platform/automation/closest_name.h"
#include "platform/automation/coerce.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/message_loop.h"
#include "platform/forms/control_plugins.h"

namespace svx::host {

namespace {

// Kept in insertion order; addGlobalObject replaces rather than duplicates, so each name appears
// at most once.
std::vector<std::pair<std::string, ObjectRef>>& globalObjects() {
  static std::vector<std::pair<std::string, ObjectRef>> g;
  return g;
}

void serveMessagesWhileSleeping(int ms) {
  // A negative time counts as zero, but one pass of doEvents still runs: with ms = -5 the deadline
  // is now, so messages are served once and the loop returns.
  const int64_t deadline = Clock::nowMs() + std::max(ms, 0);
  for (;;) {
    messageLoop().doEvents();
    const int64_t now = Clock::nowMs();
    if (now >= deadline) return;
    // Waits at most 10 ms (1 ms under a virtual clock) between passes, so arriving messages keep
    // being served, and never past the deadline: ms = 25 waits until +10, +20, then +25.
    Clock::waitUntil(std::min(deadline, now + (Clock::isVirtual() ? 1 : 10)));
  }
}

std::function<void(int)>& sleepHandler() {
  // A function-local static, so setSleepHandler can swap it and resetSleepHandler can restore the
  // message-serving default.
  static std::function<void(int)> h = serveMessagesWhileSleeping;
  return h;
}

BStr stringArg(duk_context* ctx, duk_idx_t idx) { return toBStr(toVariant(ctx, idx, false)); }

// An argument passed as undefined counts as absent, the same as one not passed.
bool hasArg(duk_context* ctx, duk_idx_t idx) { return duk_get_top(ctx) > idx && !duk_is_undefined(ctx, idx); }

void connectByPrefix(duk_context* ctx, const ObjectRef& obj, duk_idx_t prefixIdx) {
  if (!hasArg(ctx, prefixIdx)) return;
  BStr prefix = stringArg(ctx, prefixIdx);
  // An empty prefix connects nothing.
  if (!prefix.empty()) engineOf(ctx).connect(obj, std::move(prefix));
}

// Creates the object of a ProgID; for one that is not registered, error 429
// whose report names it: a control, which a form hosts and no script
// creates, as such; else with the nearest registered ProgID.
ObjectRef createByProgId(const BStr& progId) {
  // Controls are looked for only after the registry lookup fails, and their plug-ins are loaded
  // first so the lookup can find them.
  if (!isRegistered(progId)) {
    ensureControlPluginsLoaded();
    if (const ControlClass* control = findControlClass(progId))
      throw NotFoundError(err::CannotCreateObject,
                          u"'" + control->progId +
                              u"' is a control: a form hosts it (AddActiveXControlWithEvents, "
                              u"AddActiveXControlWithoutEvents), a script does not create it");
    BStr detail = u"no class is registered as '" + progId + u"'";
    if (const BStr near = nearestProgId(progId); !near.empty()) detail += u"; did you mean '" + near + u"'?";
    throw NotFoundError(err::CannotCreateObject, std::move(detail));
  }
  return createObject(progId);
}

duk_ret_t activeXObject(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    // Unlike CreateObject, ActiveXObject takes no prefix and never connects events.
    const ObjectRef obj = createByProgId(stringArg(ctx, 0));
    pushObject(ctx, obj);
    return 1;
  });
}

duk_ret_t wsCreateObject(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    const ObjectRef obj = createByProgId(stringArg(ctx, 0));
    // The second argument is the prefix: the object's events then call the global functions named
    // prefix plus event name.
    connectByPrefix(ctx, obj, 1);
    pushObject(ctx, obj);
    return 1;
  });
}

duk_ret_t wsConnectObject(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    const ObjectRef obj = objectOf(ctx, 0);
    connectByPrefix(ctx, obj, 1);
    return 0;
  });
}

duk_ret_t wsDisconnectObject(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    const ObjectRef obj = objectOf(ctx, 0);
    engineOf(ctx).disconnect(obj.get());
    return 0;
  });
}

// Writes the arguments as text, joined by blanks, as one line.
duk_ret_t writeLine(duk_context* ctx, bool toError) {
  return guarded(ctx, [&]() -> duk_ret_t {
    const duk_idx_t n = duk_get_top(ctx);
    std::string line;
    for (duk_idx_t i = 0; i < n; ++i) {
      if (i) line += ' ';
      // Converted in place on the stack; the safe form gives text even when a toString throws.
      // Echo(1, "a") writes "1 a".
      duk_safe_to_string(ctx, i);
      line += utf8(jsString(ctx, i));
    }
    Engine& e = engineOf(ctx);
    std::ostream& out = toError ? e.err : e.out;
    out << line << '\n';
    // Flushed after every line, so the text is out before the script goes on.
    out.flush();
    return 0;
  });
}

duk_ret_t wsEcho(duk_context* ctx) { return writeLine(ctx, false); }
duk_ret_t consoleError(duk_context* ctx) { return writeLine(ctx, true); }

duk_ret_t wsSleep(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    const int32_t ms = toI4(toVariant(ctx, 0, false));
    sleepHandler()(ms);
    // An event function run while messages were served may have quit the script; the sleep ends
    // the script then.
    if (engineOf(ctx).quitting) throw ScriptQuit{};
    return 0;
  });
}

duk_ret_t wsQuit(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    // With no argument, or undefined, the exit code is 0.
    const int32_t code = hasArg(ctx, 0) ? toI4(toVariant(ctx, 0, false)) : 0;
    Engine& e = engineOf(ctx);
    e.quitting = true;
    e.exitCode = code;
    throw ScriptQuit{};
  });
}

duk_ret_t argumentsItem(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    const int32_t i = toI4(toVariant(ctx, 0, false));
    const auto& args = engineOf(ctx).arguments;
    // Valid indices run from 0 to the count minus one; anything else raises SubscriptOutOfRange.
    if (i < 0 || static_cast<size_t>(i) >= args.size()) raise(err::SubscriptOutOfRange);
    pushString(ctx, utf16(args[static_cast<size_t>(i)]));
    return 1;
  });
}

duk_ret_t argumentsCount(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    duk_push_int(ctx, static_cast<duk_int_t>(engineOf(ctx).arguments.size()));
    return 1;
  });
}

void putUtf8(duk_context* ctx, duk_idx_t obj, const char* name, const std::string& value) {
  pushString(ctx, utf16(value));
  duk_put_prop_string(ctx, obj, name);
}

}  // namespace

void installWScript(duk_context* ctx, Engine& e) {
  duk_push_c_function(ctx, activeXObject, DUK_VARARGS);
  duk_put_global_string(ctx, "ActiveXObject");

  const duk_idx_t ws = duk_push_object(ctx);
  putFunction(ctx, ws, "Echo", wsEcho, DUK_VARARGS);
  putFunction(ctx, ws, "Sleep", wsSleep, 1);
  putFunction(ctx, ws, "Quit", wsQuit, DUK_VARARGS);
  putFunction(ctx, ws, "CreateObject", wsCreateObject, DUK_VARARGS);
  putFunction(ctx, ws, "ConnectObject", wsConnectObject, 2);
  putFunction(ctx, ws, "DisconnectObject", wsDisconnectObject, 1);
  // Only the file name: "dir/run.js" gives "run.js".
  putUtf8(ctx, ws, "ScriptName", std::filesystem::path(e.scriptPath).filename().string());
  putUtf8(ctx, ws, "ScriptFullName", e.scriptFullPath);
  // Arguments(i) is Arguments.Item(i).
  duk_push_c_function(ctx, argumentsItem, 1);
  // Arguments is a function object, so Arguments(i) calls Item, while indexed properties and
  // length also let Arguments[i] and Arguments.length work.
  const duk_idx_t args = duk_get_top_index(ctx);
  for (size_t i = 0; i < e.arguments.size(); ++i) {
    pushString(ctx, utf16(e.arguments[i]));
    duk_put_prop_index(ctx, args, static_cast<duk_uarridx_t>(i));
  }
  duk_push_string(ctx, "length");
  duk_push_uint(ctx, static_cast<duk_uint_t>(e.arguments.size()));
  // A function's own length cannot be changed by a plain put; FORCE replaces it with the argument
  // count.
  duk_def_prop(ctx, args, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
  putFunction(ctx, args, "Item", argumentsItem, 1);
  putFunction(ctx, args, "Count", argumentsCount, 0);
  duk_put_prop_string(ctx, ws, "Arguments");
  duk_put_global_string(ctx, "WScript");

  const duk_idx_t console = duk_push_object(ctx);
  // console.log writes as Echo does; console.error writes the same line to the error stream.
  putFunction(ctx, console, "log", wsEcho, DUK_VARARGS);
  putFunction(ctx, console, "error", consoleError, DUK_VARARGS);
  duk_put_global_string(ctx, "console");
}

void installGlobalObjects(duk_context* ctx) {
  for (const auto& [name, obj] : globalObjects()) {
    pushObject(ctx, obj);
    duk_put_global_string(ctx, name.c_str());
  }
}

void setSleepHandler(std::function<void(int)> handler) { sleepHandler() = std::move(handler); }
void resetSleepHandler() { sleepHandler() = serveMessagesWhileSleeping; }

void addGlobalObject(std::string name, ObjectRef object) {
  auto& g = globalObjects();
  for (auto& [n, o] : g) {
    if (n == name) {
      // The same name keeps its position and takes the new object.
      o = std::move(object);
      return;
    }
  }
  g.emplace_back(std::move(name), std::move(object));
}

void removeGlobalObject(std::string_view name) {
  auto& g = globalObjects();
  // Removes every entry of that name.
  g.erase(std::remove_if(g.begin(), g.end(), [&](const auto& p) { return p.first == name; }), g.end());
}

BStr nearestProgId(BStrView progId) {
  ensureControlPluginsLoaded();
  std::vector<BStr> known = registeredProgIds();
  // Control ProgIDs are candidates too, so a near miss can suggest a control, which createByProgId
  // then reports as one a form hosts.
  for (BStr& id : controlClassProgIds()) known.push_back(std::move(id));
  return closestName(progId, known);
}

}  // namespace svx::host
