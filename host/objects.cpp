#include "host/objects.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_map>
#include <vector>

#include "host/trace.h"
#include "platform/automation/closest_name.h"
#include "host/values.h"
#include "platform/automation/small_variants.h"

extern "C" int svx_duk_awaits_finalizer(void* ptr);

namespace svx::host {

namespace {

duk_ret_t finalizeObject(duk_context* ctx) {
  return guardedBody(ctx, [&]() -> duk_ret_t {
    Engine& e = engineOf(ctx);
    void* const target = duk_get_heapptr(ctx, 0);
    if (const Engine::Target* t = e.targets.find(target)) {
      const Object* const object = t->object->get();
      if (const Engine::Identity* id = e.identities.find(object); id && id->target == target)
        e.identities.erase(object);
    }
    e.targets.erase(target);
    e.held.erase(target);
    if (auto id = hiddenId(ctx, 0, kObjectKey)) eraseDeferred(e.objects, *id);
    return 0;
  });
}

bool hasRequiredParams(const MemberInfo& m) {
  return std::any_of(m.params.begin(), m.params.end(), [](const ParamInfo& p) { return !p.optional; });
}

// Names the engine itself looks up on objects (conversions, JSON).
bool isEngineName(BStrView name) {
  return name == u"toString" || name == u"valueOf" || name == u"toJSON" || name == u"constructor" ||
         name == u"inspect";
}

duk_ret_t callMember(duk_context* ctx);

// Error 438 for `name`, which `cls` has not for `kind`: its report names the
// member, and the nearest name of the class when it has none of that name.
[[noreturn]] void raiseNoMember(const ClassInfo& cls, const BStr& name, InvokeKind kind) {
  const BStr member = cls.name() + u"." + name;
  if (cls.dispidOf(name) >= 0) {
    const bool put = kind == InvokeKind::PropertyPut || kind == InvokeKind::PropertyPutRef;
    throw NotFoundError(err::MemberNotSupported, member + (put ? u" cannot be assigned" : u" can only be assigned"));
  }
  std::vector<BStr> names;
  for (const MemberInfo* m : cls.members())
    if (names.empty() || names.back() != m->name) names.push_back(m->name);
  BStr detail = cls.name() + u" has no member '" + name + u"'";
  if (const BStr near = closestName(name, names); !near.empty()) detail += u"; did you mean '" + near + u"'?";
  throw NotFoundError(err::MemberNotSupported, std::move(detail));
}

Engine::RecentMember& recentSlot(Engine& e, const MemberKey& key) {
  const uint64_t h = (reinterpret_cast<uintptr_t>(key.cls) ^ reinterpret_cast<uintptr_t>(key.name) * 31) *
                     0x9E3779B97F4A7C15ull;
  return e.recentMembers[h >> 56];
}

// What the name string `name` means on `cls` when a lookup found it lately
// (only strings that are no symbols are ever found); else null.
const MemberEntry* recentMember(Engine& e, const ClassInfo& cls, const void* name) {
  const MemberKey key{&cls, name};
  const Engine::RecentMember& recent = recentSlot(e, key);
  return recent.entry && recent.key == key ? recent.entry : nullptr;
}

// What `name` means on `cls`: the member a read finds and the one a call
// finds.
MemberEntry memberNamed(const ClassInfo& cls, BStr name) {
  MemberEntry entry;
  entry.name = std::move(name);
  entry.get = cls.find(entry.name, InvokeKind::PropertyGet);
  entry.method = cls.find(entry.name, InvokeKind::Method);
  entry.plainGet = entry.get && entry.get->kind == InvokeKind::PropertyGet && !hasRequiredParams(*entry.get);
  return entry;
}

// What the name at `nameIdx` means on `cls`; `spare` holds it when the cache
// is full.
const MemberEntry& memberEntry(duk_context* ctx, const ClassInfo& cls, duk_idx_t nameIdx,
                               std::optional<MemberEntry>& spare) {
  Engine& e = engineOf(ctx);
  const MemberKey key{&cls, duk_get_heapptr(ctx, nameIdx)};
  Engine::RecentMember& recent = recentSlot(e, key);
  if (recent.entry && recent.key == key) return *recent.entry;
  if (auto it = e.members.find(key); it != e.members.end()) {
    recent = {key, &it->second};
    return it->second;
  }
  MemberEntry entry = memberNamed(cls, jsString(ctx, nameIdx));
  if (e.members.size() >= Engine::kMaxCachedMembers || e.closing) return spare.emplace(std::move(entry));
  // The name string stays alive while its pointer is a key.
  pushStashed(ctx, "memberNames");
  duk_dup(ctx, nameIdx);
  duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(e.members.size()));
  duk_pop(ctx);
  return e.members.emplace(key, std::move(entry)).first->second;
}

duk_ret_t finalizeBound(duk_context* ctx) {
  return guardedBody(ctx, [&]() -> duk_ret_t {
    Engine& e = engineOf(ctx);
    e.boundFunctions.erase(duk_get_heapptr(ctx, 0));
    if (auto id = hiddenId(ctx, 0, kBoundKey)) eraseDeferred(e.bound, *id);
    return 0;
  });
}

// What the engine notes for the target at `target`, made on first use.
Engine::TargetHeld& heldFor(Engine& e, void* target) {
  if (Engine::TargetHeld* held = e.held.find(target)) return *held;
  e.held.insert_or_assign(target, Engine::TargetHeld{});
  return *e.held.find(target);
}

// Pushes the object (or array) that the target at absolute index targetIdx
// keeps under the hidden key `key`, made on first use.
void pushKeptOnTarget(duk_context* ctx, duk_idx_t targetIdx, const char* key, bool array) {
  pushKey(ctx, key);
  if (duk_get_prop(ctx, targetIdx)) return;
  duk_pop(ctx);
  if (array)
    duk_push_bare_array(ctx);
  else
    duk_push_bare_object(ctx);
  pushKey(ctx, key);
  duk_dup(ctx, -2);
  duk_put_prop(ctx, targetIdx);
}

// Notes the function the target's methods object holds under `name`.
void holdBound(Engine& e, void* target, const void* name, void* function) {
  if (e.closing || !function) return;
  Engine::TargetHeld& held = heldFor(e, target);
  if (held.bound.size() < Engine::kMaxHeldBound) held.bound.emplace_back(name, function);
}

// Pushes the function bound to member `name` (at nameIdx) of `obj`, whose
// Proxy target is at targetIdx: one function per object and name, kept on
// the target. The function holds the object itself (not the target, which
// would make a cycle that only a full collection frees).
void pushBoundMember(duk_context* ctx, duk_idx_t targetIdx, duk_idx_t nameIdx, const ObjectRef& obj,
                     const MemberEntry& member, std::optional<MemberEntry>& spare) {
  Engine& e = engineOf(ctx);
  void* const target = duk_get_heapptr(ctx, targetIdx);
  const void* const name = duk_get_heapptr(ctx, nameIdx);
  if (const Engine::TargetHeld* held = e.held.find(target)) {
    for (const auto& [n, function] : held->bound) {
      if (n == name) {
        duk_push_heapptr(ctx, function);
        return;
      }
    }
  }
  targetIdx = duk_normalize_index(ctx, targetIdx);
  nameIdx = duk_normalize_index(ctx, nameIdx);
  pushKeptOnTarget(ctx, targetIdx, kMethodsKey, false);
  duk_dup(ctx, nameIdx);
  if (duk_get_prop(ctx, -2)) {
    duk_remove(ctx, -2);
    holdBound(e, target, name, duk_get_heapptr(ctx, -1));
    return;
  }
  duk_pop(ctx);
  const int64_t id = e.nextId++;
  Engine::BoundMember& b = e.bound.emplace(id, Engine::BoundMember{obj, &member, std::move(spare)}).first->second;
  if (b.own) b.member = &*b.own;
  duk_push_c_function(ctx, callMember, DUK_VARARGS);
  pushSharedFunction(ctx, finalizeBound, 2);
  duk_set_finalizer(ctx, -2);
  e.boundFunctions.insert_or_assign(duk_get_heapptr(ctx, -1), &b);
  pushKey(ctx, kBoundKey);
  duk_push_number(ctx, static_cast<double>(id));
  duk_put_prop(ctx, -3);
  duk_dup(ctx, nameIdx);
  duk_dup(ctx, -2);
  duk_put_prop(ctx, -4);  // methods[name] = function
  duk_remove(ctx, -2);
  holdBound(e, target, name, duk_get_heapptr(ctx, -1));
}

bool isAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The arguments are the call's own: a by-value parameter takes its value.
Variant invokeFound(Object& obj, const MemberInfo* m, std::span<Variant> args) {
  if (!m) raise(err::MemberNotSupported);
  return invokeMemberTaking(obj, *m, args);
}

// Pushes what a member of the object whose Proxy target is `target`
// returned. A part of that object comes back as the proxy made for it the
// first time, which the target keeps.
void pushResult(duk_context* ctx, void* target, const Variant& result) {
  if (result.vt() != VT_DISPATCH || !result.asObject() || !result.asObject()->classInfo().isPartOfParent()) {
    pushVariant(ctx, result);
    return;
  }
  Engine& e = engineOf(ctx);
  const Object* const part = result.asObject().get();
  if (auto* kept = e.held.find(target)) {
    for (const auto& [object, proxy] : kept->parts) {
      if (object == part) {
        duk_push_heapptr(ctx, proxy);
        return;
      }
    }
  }
  pushObject(ctx, result.asObject());
  // Finalizers may have run: the entry is looked for again.
  const Engine::TargetHeld* kept = e.held.find(target);
  const size_t n = kept ? kept->parts.size() : 0;
  if (e.closing || n >= Engine::kMaxParts) return;
  const duk_idx_t targetIdx = duk_push_heapptr(ctx, target);
  pushKeptOnTarget(ctx, targetIdx, kPartsKey, true);
  duk_dup(ctx, targetIdx - 1);
  duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(n));
  duk_pop_2(ctx);
  heldFor(e, target).parts.emplace_back(part, duk_get_heapptr(ctx, -1));
}

// Calls the member found as `m` for `name`, through the trace when it is on.
Variant call(duk_context* ctx, Object& obj, const MemberInfo* m, const BStr& name, InvokeKind kind,
             std::vector<Variant>& args, std::vector<BStr>& names) {
  Engine& e = engineOf(ctx);
  if (e.trace) return tracedCall(e, obj, name, kind, args, names);
  return names.empty() ? invokeFound(obj, m, args) : obj.invoke(name, kind, args, names);
}

bool isNamed(duk_context* ctx, duk_idx_t idx) {
  if (!duk_is_object(ctx, idx)) return false;
  // The script's Refs, known by address, are not.
  if (engineOf(ctx).refAddresses.contains(duk_get_heapptr(ctx, idx))) return false;
  const bool named = duk_get_prop_string(ctx, idx, kNamedKey);
  duk_pop(ctx);
  return named;
}

// Protected: [Named(...)] -> [names, values], the own enumerable properties
// of the object it holds (reading them may run script code).
duk_ret_t copyNamedArguments(duk_context* ctx, void*) {
  const duk_idx_t marker = duk_get_top_index(ctx);
  duk_get_prop_string(ctx, marker, kNamedKey);
  const duk_idx_t names = duk_push_array(ctx);
  const duk_idx_t values = duk_push_array(ctx);
  duk_enum(ctx, marker + 1, DUK_ENUM_OWN_PROPERTIES_ONLY);
  for (duk_uarridx_t i = 0; duk_next(ctx, -1, 1); ++i) {
    duk_put_prop_index(ctx, values, i);
    duk_put_prop_index(ctx, names, i);
  }
  duk_pop(ctx);
  return 2;
}

// A call's result: with a target as pushResult pushes it, else as it is.
// Kept apart from pushResult: the null check inside it measured 2-3 % slower
// on a walk that reads fields by name.
void pushCallResult(duk_context* ctx, const Variant& result, void* target) {
  if (target)
    pushResult(ctx, target, result);
  else
    pushVariant(ctx, result);
}

// The kept part that the name string at index 0 found on the collection
// whose Proxy target is `target`, pushed; false when it found none yet.
bool pushNamedPart(duk_context* ctx, Engine& e, void* target) {
  const Engine::TargetHeld* held = e.held.find(target);
  if (!held || held->named.empty()) return false;
  const void* const name = duk_get_heapptr(ctx, 0);
  for (const auto& [n, proxy] : held->named) {
    if (n == name) {
      duk_push_heapptr(ctx, proxy);
      return true;
    }
  }
  return false;
}

// Notes that the name string at index 0 found the part whose proxy is on top,
// when the collection's target keeps that proxy (pushResult): the same name
// finds the same part (ClassInfo::peeksPart).
void keepNamedPart(duk_context* ctx, Engine& e, void* target) {
  Engine::TargetHeld* held = e.held.find(target);
  if (e.closing || !held || held->named.size() >= Engine::kMaxParts) return;
  void* const proxy = duk_get_heapptr(ctx, -1);
  if (std::none_of(held->parts.begin(), held->parts.end(), [&](const auto& p) { return p.second == proxy; })) return;
  const duk_idx_t targetIdx = duk_push_heapptr(ctx, target);
  pushKeptOnTarget(ctx, targetIdx, kPartNamesKey, false);
  duk_dup(ctx, 0);
  duk_dup(ctx, -4);
  duk_put_prop(ctx, -3);  // names[name] = proxy: the name string lives while it is a key
  duk_pop_2(ctx);
  // Looked for again: finalizers may have run.
  if (Engine::TargetHeld* kept = e.held.find(target)) kept->named.emplace_back(duk_get_heapptr(ctx, 0), proxy);
}

// Reads the Named(...) argument at `idx` into `args` and `names`.
void namedArguments(duk_context* ctx, duk_idx_t idx, std::vector<Variant>& args, std::vector<BStr>& names) {
  duk_dup(ctx, idx);
  if (duk_safe_call(ctx, copyNamedArguments, nullptr, 1, 2) != DUK_EXEC_SUCCESS) {
    duk_pop(ctx);  // the error is below the second result
    throw JsPending{};
  }
  const duk_idx_t values = duk_get_top_index(ctx);
  const duk_idx_t keys = values - 1;
  const auto n = static_cast<duk_uarridx_t>(duk_get_length(ctx, values));
  for (duk_uarridx_t i = 0; i < n; ++i) {
    duk_get_prop_index(ctx, keys, i);
    names.push_back(jsString(ctx, -1));
    duk_get_prop_index(ctx, values, i);
    args.push_back(toVariant(ctx, -1, true));
    duk_pop_2(ctx);
  }
  duk_pop_2(ctx);
}

// Calls `method` (named `name`) of `obj` with the native function's
// arguments (a trailing Named(...) by name) and pushes its result.
// `target`: the object's Proxy target, when that is the native function.
duk_ret_t callWithArguments(duk_context* ctx, Object& obj, const MemberInfo* method, const BStr& name,
                            void* target = nullptr) {
  Engine& e = engineOf(ctx);
  duk_idx_t nargs = duk_get_top(ctx);
  const bool named = nargs > 0 && isNamed(ctx, nargs - 1);
  if (named) --nargs;
  if (!named && !e.trace) {
    // A part by its name, given as ASCII text, found without a wide string.
    if (nargs == 1 && method && method->peekPart && duk_is_string(ctx, 0) && !duk_is_symbol(ctx, 0)) {
      duk_size_t n = 0;
      const char* p = duk_get_lstring(ctx, 0, &n);
      if (const std::string_view name(p, n); isAscii(name)) {
        if (ObjectRef part = peekMemberPart(obj, *method, name)) {
          pushCallResult(ctx, Variant(std::move(part)), target);
          if (target) keepNamedPart(ctx, e, target);
          return 1;
        }
      }
    }
    // The common call: arguments on the stack.
    SmallVariants<12> args(static_cast<size_t>(nargs));
    for (duk_idx_t i = 0; i < nargs; ++i) args.push(toVariant(e, ctx, i, true));
    const Variant result = invokeFound(obj, method, args.span());
    pushCallResult(ctx, result, target);
    return 1;
  }
  std::vector<Variant> args;
  args.reserve(static_cast<size_t>(nargs));
  for (duk_idx_t i = 0; i < nargs; ++i) args.push_back(toVariant(ctx, i, true));
  std::vector<BStr> names;
  if (named) namedArguments(ctx, nargs, args, names);
  const Variant result = call(ctx, obj, method, name, InvokeKind::Method, args, names);
  pushCallResult(ctx, result, target);
  return 1;
}

// Protected: [value] -> [its primitive value, a number where it has one].
duk_ret_t toPrimitiveNumber(duk_context* ctx, void*) {
  duk_to_primitive(ctx, -1, DUK_HINT_NUMBER);
  return 1;
}

// valueOf and toString of an object whose default member is a property get
// without required parameters (a Field's Value, a text box's Text): its
// value, so that the object converts as that value does; of any other
// object, "[object Class]".
duk_ret_t pushDefaultValue(duk_context* ctx, Object& obj, bool text) {
  const MemberInfo* m = obj.classInfo().find(0, InvokeKind::PropertyGet);
  if (m && m->kind == InvokeKind::PropertyGet && !hasRequiredParams(*m)) {
    std::vector<Variant> none;
    std::vector<BStr> noNames;
    const Variant value = call(ctx, obj, m, m->name, InvokeKind::PropertyGet, none, noNames);
    if (!value.deref().isObject()) {
      pushVariant(ctx, value);
      if (text) {
        duk_safe_to_string(ctx, -1);
      } else if (duk_is_object(ctx, -1) && duk_safe_call(ctx, toPrimitiveNumber, nullptr, 1, 1) != DUK_EXEC_SUCCESS) {
        throw JsPending{};
      }
      return 1;
    }
  }
  pushString(ctx, u"[object " + obj.classInfo().name() + u"]");
  return 1;
}

// Calls what `member` names on `obj` with the native function's arguments:
// its method, or toString and valueOf of an object whose class has none.
duk_ret_t callMemberEntry(duk_context* ctx, Object& obj, const MemberEntry& member) {
  if (!member.method && isEngineName(member.name)) return pushDefaultValue(ctx, obj, member.name == u"toString");
  return callWithArguments(ctx, obj, member.method, member.name);
}

duk_ret_t callMember(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    Engine& e = engineOf(ctx);
    duk_push_current_function(ctx);
    const Engine::BoundMember* const* found = e.boundFunctions.find(duk_get_heapptr(ctx, -1));
    duk_pop(ctx);
    if (!found) raise(err::ObjectRequired);
    const Engine::BoundMember& b = **found;
    // Copies: the call may drop the function and with it its entry.
    const ObjectRef obj = b.object;
    std::optional<MemberEntry> own = b.own;
    const MemberEntry& member = own ? *own : *b.member;
    return callMemberEntry(ctx, *obj, member);
  });
}

// Whether the script may call the object itself: a collection, whose default
// member takes an argument (Item). Any other object is a plain object for
// typeof and instanceof.
bool isCallable(const ClassInfo& cls) {
  const MemberInfo* m = cls.find(0, InvokeKind::Method);
  return m && hasRequiredParams(*m);
}

// A call of the object itself (the Proxy's target is this function): its
// default member, so that calling a property's value with arguments reaches
// the default member of the object it holds (rs.Fields("name"),
// frm.Controls(3)).
duk_ret_t callDefaultMember(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    duk_push_current_function(ctx);
    void* const target = duk_get_heapptr(ctx, -1);
    // The target's entry is read here rather than through objectOf: the
    // by-name walk measured 8 % slower through objectOf.
    Engine& e = engineOf(ctx);
    const Engine::Target* t = e.targets.find(target);
    const ObjectRef obj = t ? *t->object : objectOf(ctx, -1);
    duk_pop(ctx);
    const MemberInfo* m = duk_is_constructor_call(ctx) ? nullptr : e.defaultMember.find(obj->classInfo(), 0, InvokeKind::Method);
    if (!m) {
      if (e.trace) traceUnknownMember(e, *obj, u"(default member)", err::MemberNotSupported);
      raise(err::MemberNotSupported);
    }
    // A part by a name that found it before (rs.Fields("name") on every row).
    if (m->peekPart && !e.trace && duk_get_top(ctx) == 1 && duk_is_string(ctx, 0) && pushNamedPart(ctx, e, target))
      return 1;
    return callWithArguments(ctx, *obj, m, m->name, target);
  });
}

// Pushes the value of `member`, a property get without required parameters,
// of `obj`, whose script object's target is `target`.
duk_ret_t pushPropertyValue(duk_context* ctx, Engine& e, Object& obj, const MemberEntry& member, void* target) {
  if (!e.trace) {
    // A number, or ASCII text given as bytes (already the engine's string),
    // is pushed as it is.
    const PeekedValue peeked = peekMemberValue(obj, *member.get);
    if (peeked.kind == PeekedValue::Kind::Number) {
      duk_push_number(ctx, peeked.number);
      return 1;
    }
    if (peeked.kind == PeekedValue::Kind::Text && isAscii(peeked.text)) {
      duk_push_lstring(ctx, peeked.text.data(), peeked.text.size());
      return 1;
    }
    const Variant result = invokeMember(obj, *member.get, {});
    pushResult(ctx, target, result);
    return 1;
  }
  std::vector<Variant> none;
  std::vector<BStr> noNames;
  const Variant result = call(ctx, obj, member.get, member.name, InvokeKind::PropertyGet, none, noNames);
  pushResult(ctx, target, result);
  return 1;
}

// Assigns the value at valueIdx to the property `name` of `obj`.
void setProperty(duk_context* ctx, Object& obj, const BStr& name, duk_idx_t valueIdx) {
  std::vector<Variant> args;  // not a list: that would copy the value
  args.push_back(toVariant(ctx, valueIdx, false));
  const InvokeKind kind = args[0].vt() == VT_DISPATCH ? InvokeKind::PropertyPutRef : InvokeKind::PropertyPut;
  std::vector<BStr> noNames;
  const MemberInfo* m = obj.classInfo().find(name, kind);
  try {
    call(ctx, obj, m, name, kind, args, noNames);
  } catch (const RuntimeError& e) {
    if (!m && e.number() == err::MemberNotSupported) raiseNoMember(obj.classInfo(), name, kind);
    throw;
  }
}

// Proxy traps: (target, key[, value], receiver).
duk_ret_t trapGet(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    Engine& e = engineOf(ctx);
    void* const target = duk_get_heapptr(ctx, 0);
    const Engine::Target* t = e.targets.find(target);
    // A name read lately on the class takes one probe; only a string that
    // is no symbol is ever found there.
    const MemberEntry* member = t ? recentMember(e, *t->cls, duk_get_heapptr(ctx, 1)) : nullptr;
    if (!member && (!duk_is_string(ctx, 1) || duk_is_symbol(ctx, 1))) {
      duk_push_undefined(ctx);
      return 1;
    }
    const ObjectRef obj = t ? *t->object : objectOf(ctx, 0);
    std::optional<MemberEntry> spare;
    if (!member) member = &memberEntry(ctx, obj->classInfo(), 1, spare);
    if (!member->get) {
      if (!isEngineName(member->name)) {
        if (e.trace) traceUnknownMember(e, *obj, member->name, err::MemberNotSupported);
        raiseNoMember(obj->classInfo(), member->name, InvokeKind::PropertyGet);
      }
      if (member->name == u"toString" || member->name == u"valueOf")
        pushBoundMember(ctx, 0, 1, obj, *member, spare);
      else
        duk_push_undefined(ctx);
      return 1;
    }
    if (!member->plainGet) {
      pushBoundMember(ctx, 0, 1, obj, *member, spare);
      return 1;
    }
    return pushPropertyValue(ctx, e, *obj, *member, target);
  });
}

duk_ret_t trapSet(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    if (duk_is_symbol(ctx, 1)) raise(err::MemberNotSupported);
    const ObjectRef obj = objectOf(ctx, 0);
    setProperty(ctx, *obj, jsString(ctx, 1), 2);
    duk_push_true(ctx);
    return 1;
  });
}

duk_ret_t trapHas(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    const ObjectRef obj = objectOf(ctx, 0);
    const bool has = !duk_is_symbol(ctx, 1) && obj->dispidOf(jsString(ctx, 1)) >= 0;
    duk_push_boolean(ctx, has);
    return 1;
  });
}

duk_ret_t namedConstruct(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    const auto handle = hiddenId(ctx, 0, kHandleKey);
    const bool automation = handle && engineOf(ctx).objects.contains(*handle);
    if (!duk_is_object(ctx, 0) || duk_is_function(ctx, 0) || automation || isNamed(ctx, 0))
      raise(err::TypeMismatch, u"Named expects an object of argument names and values");
    duk_push_object(ctx);
    duk_dup(ctx, 0);
    duk_put_prop_string(ctx, -2, kNamedKey);
    duk_freeze(ctx, -1);
    return 1;
  });
}


// --- objects a script sees as plain objects (ClassInfo::plainInScripts) ---------

// The plain object that an accessor or method of a class prototype was
// called on, with what its magic names.
struct PlainCall {
  void* self;
  ObjectRef object;
  const MemberEntry& member;
};

PlainCall plainCall(duk_context* ctx, Engine& e) {
  const MemberEntry& member = e.plainMembers[static_cast<size_t>(duk_get_current_magic(ctx))];
  duk_push_this(ctx);
  void* const self = duk_get_heapptr(ctx, -1);
  duk_pop(ctx);
  const Engine::Target* t = self ? e.targets.find(self) : nullptr;
  if (!t) raise(err::ObjectRequired);
  return PlainCall{self, *t->object, member};
}

// Getter of a property without required parameters: (key). A part
// (ClassInfo::partOfParent) is the same object at every read: outside a
// trace it becomes the object's own value under the name read, so that the
// next read of that name makes no call.
duk_ret_t plainGet(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    Engine& e = engineOf(ctx);
    const PlainCall c = plainCall(ctx, e);
    pushPropertyValue(ctx, e, *c.object, c.member, c.self);
    if (e.trace || e.closing || !duk_is_object(ctx, -1) || !duk_is_string(ctx, 0)) return 1;
    const Engine::Target* part = e.targets.find(duk_get_heapptr(ctx, -1));
    if (!part || !part->cls->isPartOfParent()) return 1;
    const duk_idx_t value = duk_get_top_index(ctx);
    duk_push_heapptr(ctx, c.self);
    duk_dup(ctx, 0);
    duk_dup(ctx, value);
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_CLEAR_WRITABLE | DUK_DEFPROP_CLEAR_ENUMERABLE |
                              DUK_DEFPROP_CLEAR_CONFIGURABLE);
    duk_pop(ctx);
    return 1;
  });
}

// Setter of a property: (value, key).
duk_ret_t plainSet(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    Engine& e = engineOf(ctx);
    const PlainCall c = plainCall(ctx, e);
    setProperty(ctx, *c.object, c.member.name, 0);
    return 0;
  });
}

// A method, a property with parameters, toString or valueOf.
duk_ret_t plainMethod(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    Engine& e = engineOf(ctx);
    const PlainCall c = plainCall(ctx, e);
    return callMemberEntry(ctx, *c.object, c.member);
  });
}

// The spellings a member is found by: as declared, in lower case, in upper
// case, and with its first letter in lower case.
std::vector<std::string> plainSpellings(const BStr& name) {
  const std::string exact = utf8(name);
  std::string lower = exact, upper = exact, camel = exact;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!camel.empty()) camel[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(camel[0])));
  std::vector<std::string> all{exact};
  for (std::string* s : {&lower, &upper, &camel})
    if (std::find(all.begin(), all.end(), *s) == all.end()) all.push_back(std::move(*s));
  return all;
}

// Defines `name`'s member on the prototype at `proto`: a property without
// required parameters as an accessor, anything else as a function.
void definePlainMember(duk_context* ctx, Engine& e, duk_idx_t proto, const ClassInfo& cls, const BStr& name) {
  MemberEntry entry = memberNamed(cls, name);
  const auto magic = static_cast<duk_int_t>(e.plainMembers.size());
  e.plainMembers.push_back(std::move(entry));
  const bool accessor = e.plainMembers.back().plainGet;
  if (accessor) {
    duk_push_c_function(ctx, plainGet, 1);
    duk_set_magic(ctx, -1, magic);
    duk_push_c_function(ctx, plainSet, 2);
    duk_set_magic(ctx, -1, magic);
  } else {
    duk_push_c_function(ctx, plainMethod, DUK_VARARGS);
    duk_set_magic(ctx, -1, magic);
  }
  for (const std::string& spelling : plainSpellings(name)) {
    duk_push_lstring(ctx, spelling.data(), spelling.size());
    if (accessor) {
      duk_dup(ctx, -3);
      duk_dup(ctx, -3);
      duk_def_prop(ctx, proto, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_SETTER | DUK_DEFPROP_CLEAR_ENUMERABLE |
                                   DUK_DEFPROP_CLEAR_CONFIGURABLE);
    } else {
      duk_dup(ctx, -2);
      duk_def_prop(ctx, proto, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_CLEAR_WRITABLE | DUK_DEFPROP_CLEAR_ENUMERABLE |
                                   DUK_DEFPROP_CLEAR_CONFIGURABLE);
    }
  }
  duk_pop_n(ctx, accessor ? 2 : 1);
}

// Whether objects of `cls` are plain objects to the script: its class asks
// for it and its members fit the magic numbers left.
bool isPlain(const Engine& e, const ClassInfo& cls) {
  return cls.isPlainInScripts() &&
         (e.plainPrototypes.contains(&cls) || e.plainMembers.size() + cls.members().size() + 2 <= 0x7FFF);
}

// Pushes the prototype of the plain objects of `cls`, made on first use.
void pushPlainPrototype(duk_context* ctx, Engine& e, const ClassInfo& cls) {
  if (auto it = e.plainPrototypes.find(&cls); it != e.plainPrototypes.end()) {
    duk_push_heapptr(ctx, it->second);
    return;
  }
  const duk_idx_t proto = duk_push_object(ctx);
  std::vector<BStr> names;
  for (const MemberInfo* m : cls.members())
    if (std::find(names.begin(), names.end(), m->name) == names.end()) names.push_back(m->name);
  for (const BStr& name : names) definePlainMember(ctx, e, proto, cls, name);
  for (const char16_t* conversion : {u"toString", u"valueOf"})
    if (std::find(names.begin(), names.end(), conversion) == names.end())
      definePlainMember(ctx, e, proto, cls, conversion);
  pushStashed(ctx, "plainPrototypes");
  duk_dup(ctx, proto);
  duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(e.plainPrototypes.size()));
  duk_pop(ctx);
  e.plainPrototypes.emplace(&cls, duk_get_heapptr(ctx, proto));
}

}  // namespace

bool isNamedArguments(duk_context* ctx, duk_idx_t idx) { return isNamed(ctx, idx); }

void pushObject(duk_context* ctx, const ObjectRef& obj) {
  if (!obj) {
    duk_push_null(ctx);
    return;
  }
  Engine& e = engineOf(ctx);
  if (auto js = refCast<JScriptObject>(obj); js && js->belongsTo(&e)) {
    pushStashed(ctx, "jsObjects");
    duk_push_number(ctx, static_cast<double>(js->id()));
    duk_get_prop(ctx, -2);
    duk_remove(ctx, -2);
    if (!duk_is_undefined(ctx, -1)) return;
    duk_pop(ctx);
  }
  // One script object for one object while the script holds it. A
  // collection is called through its target, which may outlive its Proxy
  // unseen: it is made anew (a part keeps its own, pushResult).
  const bool callable = isCallable(obj->classInfo());
  if (!callable) {
    if (const Engine::Identity* same = e.identities.find(obj.get()); same && !svx_duk_awaits_finalizer(same->target)) {
      duk_push_heapptr(ctx, same->proxy);
      return;
    }
  }
  const int64_t id = e.nextId++;
  const ObjectRef& stored = e.objects.emplace(id, obj).first->second;
  pushHandle(ctx, id, kObjectKey, finalizeObject, nullptr, callable ? callDefaultMember : nullptr);
  void* const target = duk_get_heapptr(ctx, -1);
  e.targets.insert_or_assign(target, Engine::Target{&stored, &stored->classInfo()});
  if (isPlain(e, obj->classInfo())) {
    // The target itself, with its class's members on its prototype.
    pushPlainPrototype(ctx, e, obj->classInfo());
    duk_set_prototype(ctx, -2);
    if (!callable && !e.closing) e.identities.insert_or_assign(obj.get(), Engine::Identity{target, target});
    return;
  }
  pushStashed(ctx, "handler");
  duk_push_proxy(ctx, 0);
  if (!callable && !e.closing) e.identities.insert_or_assign(obj.get(), Engine::Identity{duk_get_heapptr(ctx, -1), target});
}

ObjectRef objectOf(duk_context* ctx, duk_idx_t idx) {
  Engine& e = engineOf(ctx);
  // A Proxy's target (as the traps get it) by its address.
  if (void* p = duk_get_heapptr(ctx, idx)) {
    if (const Engine::Target* t = e.targets.find(p)) return *t->object;
  }
  if (auto id = hiddenId(ctx, idx, kObjectKey)) {
    auto it = e.objects.find(*id);
    if (it != e.objects.end()) return it->second;
  }
  raise(err::ObjectRequired);
}

void installObjects(duk_context* ctx, duk_idx_t stash) {
  stash = duk_normalize_index(ctx, stash);
  // Without a prototype: the traps the engine looks for and does not find
  // (apply on every call of a collection) are missed at once.
  const duk_idx_t handler = duk_push_bare_object(ctx);
  putFunction(ctx, handler, "get", trapGet, 3);
  putFunction(ctx, handler, "set", trapSet, 4);
  putFunction(ctx, handler, "has", trapHas, 2);
  duk_put_prop_string(ctx, stash, "handler");
  duk_push_array(ctx);
  duk_put_prop_string(ctx, stash, "memberNames");
  duk_push_array(ctx);
  duk_put_prop_string(ctx, stash, "plainPrototypes");
  duk_push_bare_object(ctx);
  duk_put_prop_string(ctx, stash, "eventNames");
  duk_push_c_function(ctx, namedConstruct, 1);
  duk_put_global_string(ctx, "Named");
}

}  // namespace svx::host
