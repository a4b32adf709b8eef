// The script runtime's global tables, made by explicit calls in a fixed order
// before the allocator's buckets are switched on (so their blocks come from
// the heap), and freed at process exit in the reverse order.
#pragma once

// The collector's object table, its generation records, the variable-name
// tables and the random generator's seed-0 state.
void Runtime_InitGlobals();
// After the collector thread has stopped.
void Runtime_FreeGlobals();
