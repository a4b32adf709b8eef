// The ds_list builtins. Only create and clear take the DsMutex.
#include "Files/Code/ArgumentSize.h"
#include "Files/Function/DataStructures/DataStructures_Args.h"
#include "Files/Function/DataStructures/DataStructures_Rows.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Files/Support/DS/Support_DSNested.h"
#include "Files/Support/DS/Support_DSProxy.h"
#include "Platform/Console.h"

namespace {

// For builtins that can look the list up at once. Those that also convert a position read both
// numbers first and then use DsList.
CDS_List* DsListArg(const RValue* args, int index = 0)
{
    return DS_ArgStructure<CDS_List>(args, index, DS_KIND_LIST);
}

CDS_List* DsList(int32_t index)
{
    return DS_Structure<CDS_List>(index, DS_KIND_LIST);
}

void F_ListCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    DS_ResultNew(result, DsList_Create());
}

void F_ListDestroy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DS_DestroyArg(args, DS_KIND_LIST);
}

void F_ListClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Taken before the lookup, so that finding the list and emptying it happen under one lock.
    DsMutexGuard guard;
    if (CDS_List* list = DsListArg(args))
        list->Clear();
}

void F_ListCopy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Both indexes are read before the lookups. If either list is missing, the destination keeps
    // its items.
    const int32_t destinationIndex = Arg_GetInt32(args, 0);
    const int32_t sourceIndex = Arg_GetInt32(args, 1);
    CDS_List* destination = DsList(destinationIndex);
    if (!destination)
        return;
    if (CDS_List* source = DsList(sourceIndex))
        destination->Copy(source);
}

void F_ListSize(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // A missing list answers 0 here, while F_ListEmpty leaves its result unwritten in that case.
    Result_SetReal(result, 0.0);
    if (CDS_List* list = DsListArg(args))
        Result_SetReal(result, list->count);
}

void F_ListEmpty(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_List* list = DsListArg(args))
        Result_SetReal(result, list->count == 0 ? 1.0 : 0.0);
}

void F_ListAdd(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The table row accepts any number of arguments, so the minimum of a list and one value is
    // checked here, before args[0] is read.
    if (argc < 2) {
        DS_ReportMissing();
        return;
    }
    CDS_List* list = DsListArg(args);
    if (!list)
        return;
    // The values are added in argument order: with argc 4, arguments 1, 2 and 3 are added one
    // after another.
    for (int i = 1; i < argc; ++i)
        list->Add(&args[i]);
}

void F_ListInsert(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The index and position are converted before the lookup, as in the replace and delete
    // builtins below. The value is not converted; the list receives a pointer to the argument.
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t position = Arg_GetIndex(args, 1);
    if (CDS_List* list = DsList(index))
        list->Insert(position, &args[2]);
}

void F_ListReplace(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t position = Arg_GetIndex(args, 1);
    if (CDS_List* list = DsList(index))
        list->Replace(position, &args[2]);
}

void F_ListDelete(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t position = Arg_GetIndex(args, 1);
    if (CDS_List* list = DsList(index))
        list->Delete(position);
}

void F_ListFindIndex(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The position becomes the result as a real; when nothing matches, the result is whatever
    // FindIndex returns for that.
    if (CDS_List* list = DsListArg(args))
        Result_SetReal(result, list->FindIndex(&args[1]));
}

// The item at the position argument; null outside the list (or for a missing list).
RValue* DsListItemArg(RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t position = Arg_GetIndex(args, 1);
    CDS_List* list = DsList(index);
    return list ? list->Get(position) : nullptr;
}

void F_ListFindValue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (const RValue* item = DsListItemArg(args))
        DS_CopyOut(&result, item);
}

void F_ListIsMap(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The mark is a bit in the item's kind word, so the test masks it out instead of comparing the
    // whole kind. Without an item the result stays unwritten.
    if (const RValue* item = DsListItemArg(args))
        Result_SetBool(result, (item->kind & DS_MARK_MAP) != 0);
}

void F_ListIsList(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (const RValue* item = DsListItemArg(args))
        Result_SetBool(result, (item->kind & DS_MARK_LIST) != 0);
}

// Turns an existing item into a nested list or map by setting its mark, then answers with a copy
// of the marked item. A missing list leaves the result unwritten, while a position without an item
// answers -1.
void DsListMarkItem(RValue& result, RValue* args, uint32_t mark)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t position = Arg_GetIndex(args, 1);
    CDS_List* list = DsList(index);
    if (!list)
        return;
    RValue* item = list->Get(position);
    if (!item) {
        Result_SetReal(result, -1.0);
        return;
    }
    // Marking gives the list the structure, a copied item's too.
    item->kind |= mark;
    // Runs after the mark is set, so the item passed on already says which kind of structure it
    // names. The list's serial identifies the new owner.
    DsNested_Adopt(item, list->serial);
    DS_CopyOut(&result, item);
}

void F_ListMarkAsList(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsListMarkItem(result, args, DS_MARK_LIST);
}

void F_ListMarkAsMap(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsListMarkItem(result, args, DS_MARK_MAP);
}

void F_ListSort(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_List* list = DsListArg(args))
        list->Sort(Arg_GetBool(args, 1));
}

void F_ListShuffle(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_List* list = DsListArg(args))
        list->Shuffle();
}

void F_ListWrite(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_List* list = DsListArg(args))
        DS_ResultWritten(result, list);
}

void F_ListRead(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const char* text = DS_ArgText(args, argc, 1);
    const bool legacy = DS_ArgLegacy(args, argc);
    CDS_List* list = DsList(index);
    // Both the list and a text are required; without a text the list keeps its items.
    if (list && text)
        list->Read(text, legacy);
}

void F_ListSet(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t position = Arg_GetIndex(args, 1);
    CDS_List* list = DsList(index);
    if (!list)
        return;
    // A negative position is reported and nothing is stored. Other positions, those past the end
    // included, go on to Set.
    if (position < 0) {
        g_pOutputConsole->Output("LIST %d index is negative (%d)\n", index, position);
        return;
    }
    list->Set(position, &args[2], nullptr);
}

// Hands its own result to Set as the third argument, where F_ListSet and F_ListSetPre pass null
// because they want nothing back from the list.
void F_ListSetPost(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t position = Arg_GetIndex(args, 1);
    if (CDS_List* list = DsList(index))
        list->Set(position, &args[2], &result);
}

void F_ListSetPre(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t position = Arg_GetIndex(args, 1);
    CDS_List* list = DsList(index);
    if (!list)
        return;
    list->Set(position, &args[2], nullptr);
    // The result is the value passed in, copied from the argument and not read back from the list.
    DS_CopyOut(&result, &args[2]);
}

// The counts include the list index, so ds_list_set with its position and value takes 3.
// ds_list_add is the one row open to any number, and F_ListAdd checks the minimum itself.
const BuiltinRow kDataStructuresListRows[] = {
    {"ds_list_create", F_ListCreate, 0, 0},
    {"ds_list_destroy", F_ListDestroy, 1, 0},
    {"ds_list_clear", F_ListClear, 1, 0},
    {"ds_list_copy", F_ListCopy, 2, 0},
    {"ds_list_size", F_ListSize, 1, 0},
    {"ds_list_empty", F_ListEmpty, 1, 0},
    {"ds_list_add", F_ListAdd, BUILTIN_ANY_ARGUMENTS, 0},
    {"ds_list_insert", F_ListInsert, 3, 0},
    {"ds_list_replace", F_ListReplace, 3, 0},
    {"ds_list_delete", F_ListDelete, 2, 0},
    {"ds_list_find_index", F_ListFindIndex, 2, 0},
    {"ds_list_find_value", F_ListFindValue, 2, 0},
    {"ds_list_is_map", F_ListIsMap, 2, 0},
    {"ds_list_is_list", F_ListIsList, 2, 0},
    {"ds_list_mark_as_list", F_ListMarkAsList, 2, 0},
    {"ds_list_mark_as_map", F_ListMarkAsMap, 2, 0},
    {"ds_list_sort", F_ListSort, 2, 0},
    {"ds_list_shuffle", F_ListShuffle, 1, 0},
    {"ds_list_write", F_ListWrite, 1, 0},
    {"ds_list_read", F_ListRead, 2, 0},
    {"ds_list_set", F_ListSet, 3, 0},
    {"ds_list_set_post", F_ListSetPost, 3, 0},
    {"ds_list_set_pre", F_ListSetPre, 3, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_DataStructuresListRows = kDataStructuresListRows;
