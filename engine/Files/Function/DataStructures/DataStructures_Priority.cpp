// The ds_priority builtins.
#include "Files/Function/DataStructures/DataStructures_Args.h"
#include "Files/Function/DataStructures/DataStructures_Rows.h"
#include "Files/Support/DS/Support_DSPriority.h"
#include "Files/Support/DS/Support_DSProxy.h"

namespace {

// Finds the priority queue whose index is in args[index]. The kind is passed along so that the
// lookup is for this type of structure; callers test the pointer and do nothing when it is null.
CDS_Priority* DsPriorityArg(const RValue* args, int index = 0)
{
    return DS_ArgStructure<CDS_Priority>(args, index, DS_KIND_PRIORITY);
}

// The new object is handed to DS_AddStructure and no pointer to it is kept here. The script only
// gets the index, which the other builtins turn back into a pointer on each call.
void F_PriorityCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    DS_ResultNew(result, DS_AddStructure(DS_KIND_PRIORITY, new CDS_Priority()));
}

void F_PriorityDestroy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DS_DestroyArg(args, DS_KIND_PRIORITY);
}

void F_PriorityClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Priority* priority = DsPriorityArg(args))
        priority->Clear();
}

// Argument 0 is the destination and argument 1 the source. Both indexes are converted before
// either lookup, and the destination is not touched unless both structures are found.
void F_PriorityCopy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t destinationIndex = Arg_GetInt32(args, 0);
    const int32_t sourceIndex = Arg_GetInt32(args, 1);
    auto* destination = DS_Structure<CDS_Priority>(destinationIndex, DS_KIND_PRIORITY);
    if (!destination)
        return;
    if (auto* source = DS_Structure<CDS_Priority>(sourceIndex, DS_KIND_PRIORITY))
        destination->Copy(source);
}

void F_PrioritySize(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Priority* priority = DsPriorityArg(args))
        Result_SetReal(result, priority->count);
}

void F_PriorityEmpty(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Priority* priority = DsPriorityArg(args))
        Result_SetReal(result, priority->count == 0 ? 1.0 : 0.0);
}

// The order is value, then priority: args[1] is what FindValue later searches for, and args[2] is
// what SetPriority can replace.
void F_PriorityAdd(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Priority* priority = DsPriorityArg(args))
        priority->Add(&args[1], &args[2]);
}

// Changes the one entry that FindValue returns. A missing queue is folded into the same -1 as a
// value that is not found, so both cases end without a change.
void F_PriorityChangePriority(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CDS_Priority* priority = DsPriorityArg(args);
    const int32_t index = priority ? priority->FindValue(&args[1]) : -1;
    if (index >= 0)
        priority->SetPriority(index, &args[2]);
}

// values and priorities run in parallel: the index found for a value also selects its priority.
// When nothing is found the result is left as it came in, not set to a number.
void F_PriorityFindPriority(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CDS_Priority* priority = DsPriorityArg(args);
    const int32_t index = priority ? priority->FindValue(&args[1]) : -1;
    if (index >= 0)
        DS_CopyOut(&result, &priority->priorities[index]);
}

// The null second argument means that the removed value is not wanted; DsPriorityDeleteExtreme
// passes its result there instead.
void F_PriorityDeleteValue(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CDS_Priority* priority = DsPriorityArg(args);
    const int32_t index = priority ? priority->FindValue(&args[1]) : -1;
    if (index >= 0)
        priority->RemoveAt(index, nullptr);
}

// Shared body of find_min and find_max. It copies the value out, not its priority, and leaves the
// entry in the queue. A negative index leaves the result unset.
void DsPriorityFindExtreme(RValue& result, RValue* args, bool highest)
{
    CDS_Priority* priority = DsPriorityArg(args);
    const int32_t index = priority ? priority->FindExtreme(highest) : -1;
    if (index >= 0)
        DS_CopyOut(&result, &priority->values[index]);
}

// Shared body of delete_min and delete_max: picks the entry just as DsPriorityFindExtreme does,
// but removes it and hands its value to the result.
void DsPriorityDeleteExtreme(RValue& result, RValue* args, bool highest)
{
    CDS_Priority* priority = DsPriorityArg(args);
    if (!priority)
        return;
    // Set before the search so that an existing queue with no entry to remove answers 0. A missing
    // queue has already returned above with the result untouched, and a successful RemoveAt gets
    // the same result to fill in.
    Result_SetReal(result, 0.0);
    const int32_t index = priority->FindExtreme(highest);
    if (index >= 0)
        priority->RemoveAt(index, &result);
}

void F_PriorityDeleteMin(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsPriorityDeleteExtreme(result, args, false);
}

void F_PriorityFindMin(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsPriorityFindExtreme(result, args, false);
}

void F_PriorityDeleteMax(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsPriorityDeleteExtreme(result, args, true);
}

void F_PriorityFindMax(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsPriorityFindExtreme(result, args, true);
}

void F_PriorityWrite(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Priority* priority = DsPriorityArg(args))
        DS_ResultWritten(result, priority);
}

// The text and the flag are converted only once the queue has been found. The test of argc must
// stay in front of Arg_GetBool, as it keeps args[2] from being read when only two arguments were
// passed; the flag is then false.
void F_PriorityRead(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (CDS_Priority* priority = DsPriorityArg(args))
        priority->Read(DS_ArgText(args, argc, 1), argc > 2 && Arg_GetBool(args, 2));
}

// Except for read, the handlers index args without looking at a count, so the number in each row
// has to cover the highest argument used. For example, F_PriorityAdd reads args[2], so its row
// says 3.
const BuiltinRow kDataStructuresPriorityRows[] = {
    {"ds_priority_create", F_PriorityCreate, 0, 0},
    {"ds_priority_destroy", F_PriorityDestroy, 1, 0},
    {"ds_priority_clear", F_PriorityClear, 1, 0},
    {"ds_priority_copy", F_PriorityCopy, 2, 0},
    {"ds_priority_size", F_PrioritySize, 1, 0},
    {"ds_priority_empty", F_PriorityEmpty, 1, 0},
    {"ds_priority_add", F_PriorityAdd, 3, 0},
    {"ds_priority_change_priority", F_PriorityChangePriority, 3, 0},
    {"ds_priority_find_priority", F_PriorityFindPriority, 2, 0},
    {"ds_priority_delete_value", F_PriorityDeleteValue, 2, 0},
    {"ds_priority_delete_min", F_PriorityDeleteMin, 1, 0},
    {"ds_priority_find_min", F_PriorityFindMin, 1, 0},
    {"ds_priority_delete_max", F_PriorityDeleteMax, 1, 0},
    {"ds_priority_find_max", F_PriorityFindMax, 1, 0},
    {"ds_priority_write", F_PriorityWrite, 1, 0},
    {"ds_priority_read", F_PriorityRead, 2, 0},
};

}  // namespace

// A const at namespace scope is normally private to its file. The extern declaration in
// DataStructures_Rows.h is what lets DS_Init link to this one, so that include must stay. The span
// takes its length from the array, so a new row needs no count changed.
const std::span<const BuiltinRow> g_DataStructuresPriorityRows = kDataStructuresPriorityRows;
