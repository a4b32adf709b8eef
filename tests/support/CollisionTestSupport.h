// The collision tests: writer-made games started as the instance tests
// start them, with the game-control family in the builtin table.
#pragma once

#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

// An opaque red pixel of a run-time sprite (RGBA words).
constexpr uint32_t kSolid = 0xFF0000FFu;

inline bool IsDeactivated(int32_t id)
{
    const CInstance* instance = Instance_FindById(id);
    return instance && (instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED);
}
