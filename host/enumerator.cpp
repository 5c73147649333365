// Enumerator: walks a collection (an object whose class walks its items),
// an array (its elements, first index fastest) or nothing (Empty, Null).
// The items are taken when it is made and again at moveFirst.
#include <vector>

#include "host/values.h"

namespace svx::host {

namespace {

constexpr int32_t kNotACollection = 451;

// Every element of an array, first index fastest, as it is stored.
std::vector<Variant> arrayItems(const SafeArray& a) {
  std::vector<Variant> out;
  if (a.elementCount() == 0) return out;
  std::vector<int32_t> idx;
  for (const ArrayBound& b : a.bounds()) idx.push_back(b.lower);
  for (int64_t k = 0; k < a.elementCount(); ++k) {
    out.push_back(a.get(idx));
    for (size_t d = 0; d < idx.size(); ++d) {
      if (++idx[d] <= a.bounds()[d].upper()) break;
      idx[d] = a.bounds()[d].lower;
    }
  }
  return out;
}

std::vector<Variant> itemsOf(const Variant& source) {
  const Variant& v = source.deref();
  if (v.isEmpty() || v.isNull()) return {};
  if (v.isArray()) return v.asArray() ? arrayItems(*v.asArray()) : std::vector<Variant>{};
  if (v.vt() == VT_DISPATCH) {
    if (!v.asObject()) return {};
    if (auto items = walkItems(*v.asObject())) return std::move(*items);
    RuntimeError error(kNotACollection, u"Object not a collection");
    error.setDetail(u"an Enumerator walks a collection or an array; " + v.asObject()->classInfo().name() +
                    u" is no collection");
    throw error;
  }
  RuntimeError error(kNotACollection, u"Object not a collection");
  error.setDetail(u"an Enumerator walks a collection or an array, not a " + utf16(varTypeName(v.vt())));
  throw error;
}

Engine::Enumeration& enumerationThis(duk_context* ctx) {
  duk_push_this(ctx);
  const auto id = hiddenId(ctx, -1, kHandleKey);
  duk_pop(ctx);
  Engine& e = engineOf(ctx);
  auto it = id ? e.enumerations.find(*id) : e.enumerations.end();
  if (it == e.enumerations.end()) raise(err::TypeMismatch);
  return it->second;
}

duk_ret_t enumeratorConstruct(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    Variant source = duk_get_top(ctx) > 0 ? toVariant(ctx, 0, false) : Variant();
    // A script's own list (WScript.Arguments, arguments) by its elements.
    if (source.vt() == VT_DISPATCH && refCast<JScriptObject>(source.asObject()))
      if (auto elements = arrayLikeVariant(ctx, 0)) source = std::move(*elements);
    std::vector<Variant> items = itemsOf(source);
    Engine& e = engineOf(ctx);
    const int64_t id = e.nextId++;
    e.enumerations.emplace(id, Engine::Enumeration{std::move(source), std::move(items), 0});
    pushHandle(ctx, id, kHandleKey, nullptr, "enumeratorProto");  // the prototype's finalizer
    return 1;
  });
}

duk_ret_t enumeratorAtEnd(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    const Engine::Enumeration& en = enumerationThis(ctx);
    duk_push_boolean(ctx, en.at >= en.items.size());
    return 1;
  });
}

duk_ret_t enumeratorItem(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    const Engine::Enumeration& en = enumerationThis(ctx);
    if (en.at >= en.items.size()) {
      duk_push_undefined(ctx);
      return 1;
    }
    const Variant item = en.items[en.at];  // a copy: pushing may run finalizers
    pushVariant(ctx, item);
    return 1;
  });
}

duk_ret_t enumeratorMoveNext(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    Engine::Enumeration& en = enumerationThis(ctx);
    if (en.at < en.items.size()) ++en.at;
    return 0;
  });
}

duk_ret_t enumeratorMoveFirst(duk_context* ctx) {
  return guarded(ctx, [&]() -> duk_ret_t {
    Engine::Enumeration& en = enumerationThis(ctx);
    const Variant source = en.source;
    std::vector<Variant> items = itemsOf(source);
    // Looked up again: walking the collection may have run script code.
    Engine::Enumeration& again = enumerationThis(ctx);
    again.items = std::move(items);
    again.at = 0;
    return 0;
  });
}

duk_ret_t finalizeEnumerator(duk_context* ctx) {
  return guardedBody(ctx, [&]() -> duk_ret_t {
    if (auto id = hiddenId(ctx, 0, kHandleKey)) eraseDeferred(engineOf(ctx).enumerations, *id);
    return 0;
  });
}

}  // namespace

void installEnumerator(duk_context* ctx) {
  defineClass(ctx, "Enumerator", enumeratorConstruct, "enumeratorProto", [&](duk_idx_t proto) {
    putFunction(ctx, proto, "atEnd", enumeratorAtEnd, 0);
    putFunction(ctx, proto, "item", enumeratorItem, 0);
    putFunction(ctx, proto, "moveNext", enumeratorMoveNext, 0);
    putFunction(ctx, proto, "moveFirst", enumeratorMoveFirst, 0);
  });
  // Every Enumerator inherits its finalizer (the prototype holds no id).
  pushStashed(ctx, "enumeratorProto");
  duk_push_c_function(ctx, finalizeEnumerator, 2);
  duk_set_finalizer(ctx, -2);
  duk_pop(ctx);
}

}  // namespace svx::host
