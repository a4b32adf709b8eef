// The reference check of persistent managed instances: their variables are
// walked, and every instance reference that names no live managed instance
// of the current room is reported, because the snapshot writer turns such a
// reference into undefined. It only warns, on the debug console.
#pragma once

#include <cstdint>
#include <span>

#include "Files/Code/Value/VXObjectBase.h"

class CInstance;

struct RollbackRefCheck {
    // Arrays and structs walked already, by all walks of one check.
    CHashMap<const VXObjectBase*, bool> visited{64};
    // The ids of the live managed instances given to the check.
    CHashMap<int32_t, bool> known{64};
};

void RollbackRefCheck_Init(RollbackRefCheck* check, std::span<CInstance* const> instances);
void RollbackRefCheck_WalkInstance(RollbackRefCheck* check, CInstance* instance);
void RollbackRefCheck_WalkVariables(RollbackRefCheck* check, CInstance* instance, const MemberMap* variables);
// Elements of an array are reported under the variable that holds it.
void RollbackRefCheck_WalkValue(RollbackRefCheck* check, CInstance* instance, int32_t variableId, const RValue* value);
// True for the instance being walked and for objects walked already.
bool RollbackRefCheck_IsVisited(const RollbackRefCheck* check, const CInstance* instance, const VXObjectBase* object);

// Checks the current room: its live managed instances are the known ones,
// and the persistent among them are walked.
void Rollback_CheckInstanceReferences();
