// The gc_ builtins: the collector's switches and statistics.
#include "Files/Code/Arguments.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Function/Misc/Misc_Rows.h"

namespace {

// Passes script calls on to the collector: requesting a collection, switching it on or off,
// setting its target frame time and reading its statistics. The collector holds all the state.
// Only the statistics need work here, as they are copied into a new struct with a nested array.
void F_GcCollect(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    GC_RequestCollect();
}

void F_GcEnable(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GC_Enable(Arg_GetBool(args, 0));
}

void F_GcIsEnabled(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, GC_IsEnabled() ? 1.0 : 0.0);
}

void F_GcGetStats(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    GCStats stats;
    GC_GetStats(&stats);
    VXObjectBase* object = Result_SetNewStruct(result);
    // The generation number is an index only when it lies in 0 to GC_GENERATIONS - 1. For -1, the
    // touched, collected and traversal fields are reported as 0, while generation_collected still
    // shows -1.
    const bool valid = stats.generationCollected >= 0 && stats.generationCollected < GC_GENERATIONS;
    object->AddReal("objects_touched", valid ? stats.objectsTouched : 0, 0);
    object->AddReal("objects_collected", valid ? stats.objectsCollected : 0, 0);
    object->AddReal("traversal_time", valid ? double(stats.traversalTime) : 0, 0);
    object->AddReal("collection_time", double(stats.collectionTime), 0);
    object->AddReal("gc_frame", stats.gcFrame, 0);
    object->AddReal("generation_collected", stats.generationCollected, 0);
    object->AddReal("num_generations", stats.numGenerations, 0);
    RValue counts;
    counts.arr = Array_Create();
    counts.flags = 0;
    counts.kind = VALUE_ARRAY;
    // The array must have its full size before the loop, which writes straight into items.
    Array_Resize(counts.arr, GC_GENERATIONS);
    for (int32_t i = 0; i < GC_GENERATIONS; ++i)
        RValue_SetReal(&counts.arr->items[i], stats.objectsInGeneration[i]);
    object->AddRValue("num_objects_in_generation", &counts, 0);
    // The local value is released only after the struct has received it, so the array does not
    // stay held by this function.
    RValue_Free(&counts);
}

void F_GcTargetFrameTime(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GC_SetTargetFrameTime(Arg_GetInt64(args, 0));
}

void F_GcGetTargetFrameTime(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetInt64(result, GC_GetTargetFrameTime());
}

const BuiltinRow kMiscCollectorRows[] = {
    {"gc_collect", F_GcCollect, 0, 0},
    {"gc_enable", F_GcEnable, 1, 0},
    {"gc_is_enabled", F_GcIsEnabled, 0, 0},
    {"gc_get_stats", F_GcGetStats, 0, 0},
    {"gc_target_frame_time", F_GcTargetFrameTime, 1, 0},
    {"gc_get_target_frame_time", F_GcGetTargetFrameTime, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_MiscCollectorRows = kMiscCollectorRows;
