/* The engine, built from the single source file the package ships (with the
 * build's one change, host/CMakeLists.txt), and what the host asks of its
 * heap that the API does not tell. */
#include "duktape.c"

/* Whether the object at `ptr` waits for its finalizer: unreachable, kept
 * only until the finalizer has run. */
int svx_duk_awaits_finalizer(void *ptr) {
	return ptr != NULL && DUK_HEAPHDR_HAS_FINALIZABLE((duk_heaphdr *) ptr) ? 1 : 0;
}

/* Whether the global object, or an object it inherits from, has a property
 * under the string `key`, as the engine's own test answers it, read from the
 * objects' entries alone; -1 when the answer needs that test (a Proxy, an
 * object with properties of its own kind, a key that is an array index). */
int svx_duk_global_has(duk_context *ctx, void *key) {
	duk_hthread *thr = (duk_hthread *) ctx;
	duk_hstring *k = (duk_hstring *) key;
	duk_hobject *h = thr->builtins[DUK_BIDX_GLOBAL];
	duk_int_t sanity = DUK_HOBJECT_PROTOTYPE_CHAIN_SANITY;
	duk_int_t e_idx, h_idx;
	if (k == NULL || DUK_HSTRING_HAS_ARRIDX(k)) return -1;
	for (; h != NULL; h = DUK_HOBJECT_GET_PROTOTYPE(thr->heap, h)) {
		if (--sanity < 0 || DUK_HOBJECT_IS_PROXY(h) || DUK_HOBJECT_HAS_VIRTUAL_PROPERTIES(h)) return -1;
		if (duk_hobject_find_entry(thr->heap, h, k, &e_idx, &h_idx)) return 1;
	}
	return 0;
}
