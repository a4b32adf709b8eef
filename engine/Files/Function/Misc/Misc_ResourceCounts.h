// debug_event("ResourceCounts"): what every handle table and resource table holds.
#pragma once

class VXObjectBase;

// Adds the counts to the struct as reals; unless quiet, also prints them on
// the output console.
void Debug_ResourceCounts(VXObjectBase* result, bool quiet);
