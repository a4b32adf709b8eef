// The ds_queue builtins.
#include "Files/Code/Arguments.h"
#include "Files/Function/DataStructures/DataStructures_Args.h"
#include "Files/Function/DataStructures/DataStructures_Rows.h"
#include "Files/Support/DS/Support_DSProxy.h"
#include "Files/Support/DS/Support_DSQueue.h"

namespace {

// Turns the index in args[index] into a queue pointer. Each caller checks for null, and then
// leaves both the structure and the result alone.
CDS_Queue* DsQueueArg(const RValue* args, int index = 0)
{
    return DS_ArgStructure<CDS_Queue>(args, index, DS_KIND_QUEUE);
}

void F_QueueCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    DS_ResultNew(result, DS_AddStructure(DS_KIND_QUEUE, new CDS_Queue()));
}

void F_QueueDestroy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DS_DestroyArg(args, DS_KIND_QUEUE);
}

void F_QueueClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Queue* queue = DsQueueArg(args))
        queue->Clear();
}

// Destination first, source second. Without a destination the source is not even looked up, and
// without a source the destination keeps its contents.
void F_QueueCopy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t destinationIndex = Arg_GetInt32(args, 0);
    const int32_t sourceIndex = Arg_GetInt32(args, 1);
    auto* destination = DS_Structure<CDS_Queue>(destinationIndex, DS_KIND_QUEUE);
    if (!destination)
        return;
    if (auto* source = DS_Structure<CDS_Queue>(sourceIndex, DS_KIND_QUEUE))
        destination->Copy(source);
}

void F_QueueSize(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Queue* queue = DsQueueArg(args))
        Result_SetReal(result, queue->Size());
}

void F_QueueEmpty(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Queue* queue = DsQueueArg(args))
        Result_SetReal(result, queue->Size() == 0 ? 1.0 : 0.0);
}

// Takes a variable number of values after the queue index. With argc 4, args[1], args[2] and
// args[3] are added in that order, so the first value passed is the first of them to be added.
// With only the index, the loop does not run.
void F_QueueEnqueue(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // This row accepts any number of arguments, so there may be none at all. Going through
    // Arg_FirstOrUndefined avoids reading args[0] in that case.
    CDS_Queue* queue = DsQueueArg(Arg_FirstOrUndefined(argc, args));
    if (!queue)
        return;
    for (int i = 1; i < argc; ++i)
        queue->Enqueue(&args[i]);
}

// Dequeue writes directly into the result, so the answer for an empty queue is up to that method.
// F_QueueHead and F_QueueTail differ: they get a pointer and copy from it.
void F_QueueDequeue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Queue* queue = DsQueueArg(args))
        queue->Dequeue(&result);
}

// Copies the element out and leaves it in the queue. A missing queue and a null Head are treated
// alike: the result is not written.
void F_QueueHead(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CDS_Queue* queue = DsQueueArg(args);
    if (const RValue* head = queue ? queue->Head() : nullptr)
        DS_CopyOut(&result, head);
}

void F_QueueTail(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CDS_Queue* queue = DsQueueArg(args);
    if (const RValue* tail = queue ? queue->Tail() : nullptr)
        DS_CopyOut(&result, tail);
}

void F_QueueWrite(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Queue* queue = DsQueueArg(args))
        DS_ResultWritten(result, queue);
}

// The index and the legacy flag are converted before the lookup, so this happens even when the
// queue does not exist. The text is fetched only for a queue that was found.
void F_QueueRead(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const bool legacy = DS_ArgLegacy(args, argc);
    if (auto* queue = DS_Structure<CDS_Queue>(index, DS_KIND_QUEUE))
        queue->Read(DS_ArgText(args, argc, 1), legacy);
}

// Enqueue is the one row without a fixed count, which is why its handler has to work from argc.
const BuiltinRow kDataStructuresQueueRows[] = {
    {"ds_queue_create", F_QueueCreate, 0, 0},
    {"ds_queue_destroy", F_QueueDestroy, 1, 0},
    {"ds_queue_clear", F_QueueClear, 1, 0},
    {"ds_queue_copy", F_QueueCopy, 2, 0},
    {"ds_queue_size", F_QueueSize, 1, 0},
    {"ds_queue_empty", F_QueueEmpty, 1, 0},
    {"ds_queue_enqueue", F_QueueEnqueue, BUILTIN_ANY_ARGUMENTS, 0},
    {"ds_queue_dequeue", F_QueueDequeue, 1, 0},
    {"ds_queue_head", F_QueueHead, 1, 0},
    {"ds_queue_tail", F_QueueTail, 1, 0},
    {"ds_queue_write", F_QueueWrite, 1, 0},
    {"ds_queue_read", F_QueueRead, 2, 0},
};

}  // namespace

// Gets its external linkage from the declaration in DataStructures_Rows.h; DS_Init registers the
// queue builtins through it.
const std::span<const BuiltinRow> g_DataStructuresQueueRows = kDataStructuresQueueRows;
