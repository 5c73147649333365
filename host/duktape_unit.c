/* The engine, built from the single source file the package ships, and what
 * the host asks of its heap that the API does not tell. */
#include "duktape.c"

/* Whether the object at `ptr` waits for its finalizer: unreachable, kept
 * only until the finalizer has run. */
int svx_duk_awaits_finalizer(void *ptr) {
	return ptr != NULL && DUK_HEAPHDR_HAS_FINALIZABLE((duk_heaphdr *) ptr) ? 1 : 0;
}
