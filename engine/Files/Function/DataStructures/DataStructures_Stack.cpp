// The ds_stack builtins.
#include "Files/Function/DataStructures/DataStructures_Args.h"
#include "Files/Function/DataStructures/DataStructures_Rows.h"
#include "Files/Support/DS/Support_DSProxy.h"
#include "Files/Support/DS/Support_DSStack.h"

namespace {

// Turns the index in args[index] into a stack pointer, asking for the stack kind. Null means there
// is nothing to work on, and the callers then return without writing a result.
CDS_Stack* DsStackArg(const RValue* args, int index = 0)
{
    return DS_ArgStructure<CDS_Stack>(args, index, DS_KIND_STACK);
}

void F_StackCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    DS_ResultNew(result, DS_AddStructure(DS_KIND_STACK, new CDS_Stack()));
}

void F_StackDestroy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DS_DestroyArg(args, DS_KIND_STACK);
}

void F_StackClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Stack* stack = DsStackArg(args))
        stack->Clear();
}

// Argument 0 is overwritten from argument 1. Both structures must exist before Copy is called, so
// a wrong source index does not empty the destination.
void F_StackCopy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t destinationIndex = Arg_GetInt32(args, 0);
    const int32_t sourceIndex = Arg_GetInt32(args, 1);
    auto* destination = DS_Structure<CDS_Stack>(destinationIndex, DS_KIND_STACK);
    if (!destination)
        return;
    if (auto* source = DS_Structure<CDS_Stack>(sourceIndex, DS_KIND_STACK))
        destination->Copy(source);
}

void F_StackSize(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Stack* stack = DsStackArg(args))
        Result_SetReal(result, stack->count);
}

void F_StackEmpty(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Stack* stack = DsStackArg(args))
        Result_SetReal(result, stack->count == 0 ? 1.0 : 0.0);
}

void F_StackPush(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // At least the stack index and one value are needed. This test also comes before the first use
    // of args, so a call with no arguments at all does not read args[0].
    if (argc < 2) {
        DS_ReportMissing();
        return;
    }
    CDS_Stack* stack = DsStackArg(args);
    if (!stack)
        return;
    // Values are pushed from left to right, so the last argument ends up on top: pushing 1, 2, 3
    // makes argc 4, and 3 is the next to be popped.
    for (int i = 1; i < argc; ++i)
        stack->Push(&args[i]);
}

// Pop fills in the result itself, so what an empty stack answers is decided there.
void F_StackPop(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Stack* stack = DsStackArg(args))
        stack->Pop(&result);
}

// Reads the top without removing it. Both a missing stack and a null Top leave the result
// unwritten, so there is no default value here.
void F_StackTop(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CDS_Stack* stack = DsStackArg(args);
    if (const RValue* top = stack ? stack->Top() : nullptr)
        DS_CopyOut(&result, top);
}

void F_StackWrite(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Stack* stack = DsStackArg(args))
        DS_ResultWritten(result, stack);
}

// Converts the index and the legacy flag before looking for the stack, in the same order as the
// queue's read. The text argument is only fetched when there is a stack to read into.
void F_StackRead(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const bool legacy = DS_ArgLegacy(args, argc);
    if (auto* stack = DS_Structure<CDS_Stack>(index, DS_KIND_STACK))
        stack->Read(DS_ArgText(args, argc, 1), legacy);
}

// Push takes any number of arguments and checks argc itself. The fixed counts matter to the other
// handlers, most of which index args directly: copy uses args[1], so it needs 2.
const BuiltinRow kDataStructuresStackRows[] = {
    {"ds_stack_create", F_StackCreate, 0, 0},
    {"ds_stack_destroy", F_StackDestroy, 1, 0},
    {"ds_stack_clear", F_StackClear, 1, 0},
    {"ds_stack_copy", F_StackCopy, 2, 0},
    {"ds_stack_size", F_StackSize, 1, 0},
    {"ds_stack_empty", F_StackEmpty, 1, 0},
    {"ds_stack_push", F_StackPush, BUILTIN_ANY_ARGUMENTS, 0},
    {"ds_stack_pop", F_StackPop, 1, 0},
    {"ds_stack_top", F_StackTop, 1, 0},
    {"ds_stack_write", F_StackWrite, 1, 0},
    {"ds_stack_read", F_StackRead, 2, 0},
};

}  // namespace

// DS_Init sees only this span; the table and the handlers stay private to the file. The extern
// declaration in the included rows header makes the name visible to the linker.
const std::span<const BuiltinRow> g_DataStructuresStackRows = kDataStructuresStackRows;
