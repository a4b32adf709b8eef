// The destroy core of instance_destroy: every instance a target names.
#pragma once

#include <cstdint>

class VXObjectBase;

// With executeEvent the destroy and clean-up events run, else only the
// clean-up event. Immediate (rollback only) never defers a managed instance.
void Instance_Destroy(VXObjectBase* self, VXObjectBase* other, int32_t target, bool executeEvent, bool immediate);
