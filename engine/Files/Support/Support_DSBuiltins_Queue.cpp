// The ds_queue builtins.
#include "Files/Support/Support_DSBuiltins.h"
#include "Files/Support/Support_DSProxy.h"
#include "Files/Support/Support_DSQueue.h"

namespace {

// The kind selects the table, and F_QueueCreate fills that table with CDS_Queue objects, which is
// what makes the helper's static cast valid. Null means the error has already been reported.
CDS_Queue* QueueArg(const RValue* args, int index = 0)
{
    return DS_ArgStructure<CDS_Queue>(args, index, DS_KIND_QUEUE);
}

void F_QueueCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // DS_CreateInto takes the new queue over: it stores it in a slot, or deletes it when no slot
    // is left.
    DS_CreateInto(result, DS_KIND_QUEUE, new CDS_Queue());
}

void F_QueueDestroy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DS_DestroyArg(args, DS_KIND_QUEUE);
}

void F_QueueClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Queue* queue = QueueArg(args))
        queue->Clear();
}

void F_QueueCopy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Argument 0 is the destination and argument 1 the source. The source is looked up second, so
    // a missing destination gives one report, not two.
    CDS_Queue* destination = QueueArg(args, 0);
    if (!destination)
        return;
    if (CDS_Queue* source = QueueArg(args, 1))
        destination->Copy(source);
}

void F_QueueSize(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // A missing queue leaves the result as it came in.
    if (CDS_Queue* queue = QueueArg(args))
        DS_ResultReal(result, queue->Size());
}

void F_QueueEmpty(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Answers with a real 1.0 or 0.0, not with a VALUE_BOOL.
    if (CDS_Queue* queue = QueueArg(args))
        DS_ResultReal(result, queue->Size() == 0 ? 1.0 : 0.0);
}

void F_QueueEnqueue(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    CDS_Queue* queue = QueueArg(args);
    if (!queue)
        return;
    // Every argument after the queue is added from left to right, so (queue, 5, 6) enqueues 5 and
    // then 6.
    for (int i = 1; i < argc; ++i)
        queue->Enqueue(&args[i]);
}

void F_QueueDequeue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Queue* queue = QueueArg(args))
        queue->Dequeue(&result);
}

void F_QueueHead(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CDS_Queue* queue = QueueArg(args);
    // The value stays in the queue and the result receives it through DS_CopyOut. When Head gives
    // null, the result is not touched.
    if (const RValue* head = queue ? queue->Head() : nullptr)
        DS_CopyOut(&result, head);
}

void F_QueueTail(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CDS_Queue* queue = QueueArg(args);
    if (const RValue* tail = queue ? queue->Tail() : nullptr)
        DS_CopyOut(&result, tail);
}

void F_QueueWrite(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CDS_Queue* queue = QueueArg(args);
    if (!queue)
        return;
    char* text;
    queue->Write(&text);
    // The text made by Write changes owner here, so it must not be freed afterwards.
    DS_ResultText(result, text);
}

void F_QueueRead(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (CDS_Queue* queue = QueueArg(args))
        queue->Read(DS_ArgText(args, argc, 1), DS_ArgLegacy(args, argc));
}

// The number is the argument count given to Function_Add; enqueue has -1 because its body loops
// over however many values came.
const DsBuiltinRow kDSBuiltinsQueueRows[] = {
    {"ds_queue_create", F_QueueCreate, 0},    {"ds_queue_destroy", F_QueueDestroy, 1},
    {"ds_queue_clear", F_QueueClear, 1},      {"ds_queue_copy", F_QueueCopy, 2},
    {"ds_queue_size", F_QueueSize, 1},        {"ds_queue_empty", F_QueueEmpty, 1},
    {"ds_queue_enqueue", F_QueueEnqueue, -1}, {"ds_queue_dequeue", F_QueueDequeue, 1},
    {"ds_queue_head", F_QueueHead, 1},        {"ds_queue_tail", F_QueueTail, 1},
    {"ds_queue_write", F_QueueWrite, 1},      {"ds_queue_read", F_QueueRead, 2},
};

}  // namespace

void DS_RegisterQueueBuiltins()
{
    DS_RegisterRows(kDSBuiltinsQueueRows, int32_t(sizeof(kDSBuiltinsQueueRows) / sizeof(kDSBuiltinsQueueRows[0])));
}
