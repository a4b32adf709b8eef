// An object a save wrote, kept with its serial: the serial tells it from a
// later object made at its address once it is freed.
#pragma once

#include <cstdint>

class VXObjectBase;

struct RollbackSavedObject {
    const VXObjectBase* object;
    uint32_t serial;
};
