// The sequence builtins that make keyframes, key data and tracks by type
// number, list the objects a sequence makes instances of, and override the
// object of a playing sequence instance's instance tracks.
#include <vector>

#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Function/Resource/Resource_ArgReaders.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceStack.h"
#include "Files/Sequence/Sequence_NewByType.h"
#include "Files/Sequence/Sequence_Objects.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// The result becomes the new object; a type without a class reports the message instead.
void SetNewObject(RValue& result, VXObjectBase* object, const char* unsupported)
{
    // Null means that no class exists for the type number. The result then keeps the -1 from
    // ResourceArgs_Begin. The text goes through "%s" so that a percent sign in it would print as
    // it is.
    if (!object) {
        Error_Print("%s", unsupported);
        return;
    }
    Result_SetObject(result, object);
}

// On a wrong count the type is never read and no object is made, since the whole creation hangs on
// the check. The two builtins after it work the same way.
void F_SequenceKeyframeNew(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (ResourceArgs_Begin(result, -1.0, argc, 1, "sequencekeyframe_new() - requires a type parameter"))
        SetNewObject(result, Keyframe_NewOfType(Arg_GetInt32(args, 0)), "Unsupported keyframe type");
}

// Makes the typed data that goes inside a keyframe, not the keyframe itself; both builtins report
// an unsupported type with the same text.
void F_SequenceKeyframedataNew(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (ResourceArgs_Begin(result, -1.0, argc, 1, "sequencekeyframedata_new() - requires a type parameter"))
        SetNewObject(result, TrackKey_NewOfType(Arg_GetInt32(args, 0)), "Unsupported keyframe type");
}

void F_SequenceTrackNew(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (ResourceArgs_Begin(result, -1.0, argc, 1, "sequencetrack_new() - requires a type parameter"))
        SetNewObject(result, SequenceTrack_NewOfType(Arg_GetInt32(args, 0)), "Unsupported track type");
}

void F_SequenceGetObjects(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 1, "sequence_get_objects() - wrong number of arguments"))
        return;
    CSequence* sequence = Sequence_FromArgument(args, 0);
    if (!sequence)
        return;
    // The count starts at 0, and is filled in by the call along with the array it returns.
    int32_t count = 0;
    int32_t* objects = Sequence_CollectInstanceObjects(sequence, &count);
    // The integers are widened into a vector of doubles for the array builder: objects 3 and 8
    // become 3.0 and 8.0.
    const std::vector<double> indices(objects, objects + count);
    // The array is handed over to this function, which frees it as soon as the copy exists.
    MemoryManager_Free(objects);
    Array_CreateFromReals(result, indices.data(), count);
}

void F_SequenceInstanceOverrideObject(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 3, "sequence_instance_override_object() - wrong number of arguments"))
        return;
    // Both object numbers are converted before the instance is fetched, so its pointer is not held
    // across a conversion.
    const int32_t object = Arg_GetInt32(args, 1);
    const int32_t replacement = Arg_GetInt32(args, 2);
    // The downcast rests on the kind being asked for here; a null passes through it unchanged and
    // is caught below.
    auto* instance = static_cast<CSequenceInstance*>(ObjectArgOfKind(args, 0, OBJECT_KIND_SEQUENCE_INSTANCE));
    if (!instance) {
        Error_Print("sequence_instance_override_object() - specified sequence instance is not valid");
        return;
    }
    CSequence* sequence = SequenceInstance_Sequence(instance);
    // An instance whose sequence cannot be found ends silently with -1, unlike an invalid
    // instance, which is reported.
    if (!sequence)
        return;
    // The sequence stays pushed until the function returns, so the track setup runs with it on the
    // stack. The scope needs its name: an unnamed temporary would end before the next line.
    SequenceStackScope pushed(sequence);
    SequenceInstance_SetupInstanceTracks(instance, sequence, object, replacement, -1);
}

}  // namespace

// sequence_keyframe_new to sequence_instance_override_object.
const BuiltinRow kResourceSequenceNewRows[] = {
    {"sequence_keyframe_new", F_SequenceKeyframeNew, 1, 0},
    {"sequence_keyframedata_new", F_SequenceKeyframedataNew, 1, 0},
    {"sequence_track_new", F_SequenceTrackNew, 1, 0},
    {"sequence_get_objects", F_SequenceGetObjects, 1, 0},
    {"sequence_instance_override_object", F_SequenceInstanceOverrideObject, 3, 0},
};
// The functions above read args only after ResourceArgs_Begin has accepted argc, so a row's count
// and that check have to change together.
const std::span<const BuiltinRow> g_ResourceSequenceNewRows = kResourceSequenceNewRows;
