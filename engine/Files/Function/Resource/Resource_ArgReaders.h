// Readers of the resource builtins' arguments: sprites, switches, sequences
// and tracks.
#pragma once

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequenceTrack.h"
#include "Files/Sequence/TrackIdMap.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Platform/ErrorPrint.h"

// The sprite at the argument's index; null for none.
inline CSprite* SpriteArg(const RValue* args, int index = 0)
{
    return Sprite_Get(Arg_GetInt32(args, index));
}

// Switches read as integers: on above 0.
inline bool FlagArg(const RValue* args, int index)
{
    return Arg_GetInt32(args, index) > 0;
}

// Sets the start value; false, after reporting the message, when the count is not the expected one.
inline bool ResourceArgs_Begin(RValue& result, double start, int argc, int expected, const char* countMessage)
{
    Result_SetReal(result, start);
    if (argc == expected)
        return true;
    Error_Print("%s", countMessage);
    return false;
}

// The object of a struct argument when it is of that kind; null otherwise.
inline VXObjectBase* ObjectArgOfKind(const RValue* args, int index, int32_t objectKind)
{
    const RValue& value = args[index];
    if (RValue_Kind(&value) != VALUE_OBJECT || !value.obj || value.obj->objectKind != objectKind)
        return nullptr;
    return value.obj;
}

// A sequence struct, a sequence name (exact), else a sequence index; null for none.
inline CSequence* Sequence_FromArgument(const RValue* args, int index)
{
    const uint32_t kind = RValue_Kind(&args[index]);
    if (kind == VALUE_OBJECT)
        return static_cast<CSequence*>(ObjectArgOfKind(args, index, OBJECT_KIND_SEQUENCE));
    if (kind == VALUE_STRING)
        return SequenceManager_FindByName(Arg_GetString(args, index));
    return SequenceManager_GetSequence(Arg_GetInt32(args, index));
}

// A track struct, else a track id; null for none.
inline CSequenceBaseTrack* SequenceTrack_FromArgument(const RValue* args, int index)
{
    if (RValue_Kind(&args[index]) == VALUE_OBJECT)
        return static_cast<CSequenceBaseTrack*>(ObjectArgOfKind(args, index, OBJECT_KIND_SEQUENCE_TRACK));
    const int32_t slot = TrackIdMap_Find(Arg_GetInt32(args, index));
    return slot >= 0 ? TrackIdMap_Get()->entries[slot].value : nullptr;
}
