/* The engine's unit under another name, compiled with instrumentation for
 * the training run (CMakeLists.txt): its functions are the same, in the
 * same order, as those of duktape_unit.c, whose profile it writes. */
#include "duktape_unit.c"
