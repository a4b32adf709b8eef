// The interpreter's readers for the IDE: script values, variables and
// members, instances, the interpreter's state and call stack, written into
// the debugger's reply buffer. Counts known only at the end are written as
// 0 first and patched.
#pragma once

#include <cstdint>

class CInstance;
class IBuffer;
class VXObjectBase;
struct RValue;
struct VMState;

// The instance-variable names the IDE already has: no command sends a name
// table, so members past the builtin ids always go by name.
constexpr int32_t Debug_SentNameCount = 0;

// u32 the kind word, then the value's payload by kind.
void Debug_WriteRValue(IBuffer* buffer, const RValue* value);
// u32 the id of an instance; else u32 0xFFFFFFFF and the object as a value.
void Debug_WriteInstanceRef(IBuffer* buffer, VXObjectBase* object);

void Debug_WriteGlobals(IBuffer* buffer, bool want);
// The members of an object or an instance go whole, or break the reply's
// entry they are part of (Debug_BeginWholeList): an IDE never sees one with
// members missing.
void Debug_WriteMembers(IBuffer* buffer, VXObjectBase* object, bool want);
// By name through the object and its prototypes, accessors evaluated.
void Debug_WriteNamedMembers(IBuffer* buffer, VXObjectBase* object, bool want);
void Debug_WriteInstanceVariables(IBuffer* buffer, CInstance* instance, bool want);
// The instance's builtin fields in their fixed order, then its variables.
void Debug_WriteInstance(IBuffer* buffer, CInstance* instance);
void Debug_WriteRoomInstances(IBuffer* buffer, bool want);
void Debug_WriteStructureCounts(IBuffer* buffer);

// The paused program: the running code, globals, output, structures, room
// instances, render states, textures and surfaces, the last error.
void Debug_WriteVMState(IBuffer* buffer, int32_t flags);
// The running program: globals, structures and room instances.
void Debug_WriteGlobalsAndStructures(IBuffer* buffer, int32_t flags);
// The current arguments, then an entry for each outer state and each frame
// (at most 100 a state); u32 0xFFFFFFFF without want.
void Debug_WriteCallStack(IBuffer* buffer, VMState* state, bool want);
