// The ds_map builtins. Each holds the DsMutex for its whole run: worker
// threads fill the maps of asynchronous events at the same time.
#include <algorithm>

#include "Files/Code/ArgumentSize.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/DataStructures/DataStructures_Args.h"
#include "Files/Function/DataStructures/DataStructures_Rows.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/DS/Support_DSNested.h"
#include "Files/Support/DS/Support_DSProxy.h"

namespace {

// The pointer is only good under the DsMutex, so callers take the guard before they call this and
// keep it until they are done with the map.
CDS_Map* DsMapArg(const RValue* args, int index = 0)
{
    return DS_ArgStructure<CDS_Map>(args, index, DS_KIND_MAP);
}

CDS_Map* DsMap(int32_t index)
{
    return DS_Structure<CDS_Map>(index, DS_KIND_MAP);
}

void F_MapCreate(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    DsMutexGuard guard;
    // Read whole, so that a count past 32 bits is capped as a large one is.
    const int64_t asked = argc == 1 ? Arg_GetSize(args, 0) : DS_MAP_DEFAULT_BUCKETS;
    // The limits are applied before the narrowing to 32 bits: -5 becomes 0, and 5000000000 becomes
    // DS_MAX_BUCKETS instead of wrapping to some other number. Any argument count other than one
    // uses the default.
    const auto buckets = int32_t(std::clamp<int64_t>(asked, 0, DS_MAX_BUCKETS));
    DS_ResultNew(result, DS_AddStructure(DS_KIND_MAP, new CDS_Map(buckets)));
}

void F_MapDestroy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMap_Destroy(Arg_GetInt32(args, 0));
}

void F_MapClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMutexGuard guard;
    if (CDS_Map* map = DsMapArg(args))
        map->Clear();
}

void F_MapCopy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The indexes are converted before the guard is taken; only the lookups and the copy need the
    // lock.
    const int32_t destinationIndex = Arg_GetInt32(args, 0);
    const int32_t sourceIndex = Arg_GetInt32(args, 1);
    DsMutexGuard guard;
    CDS_Map* destination = DsMap(destinationIndex);
    if (!destination)
        return;
    if (CDS_Map* source = DsMap(sourceIndex))
        destination->Copy(source);
}

void F_MapSize(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMutexGuard guard;
    // A missing map leaves the result unwritten, in F_MapEmpty too.
    if (CDS_Map* map = DsMapArg(args))
        Result_SetReal(result, map->Size());
}

void F_MapEmpty(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMutexGuard guard;
    if (CDS_Map* map = DsMapArg(args))
        Result_SetReal(result, map->Size() == 0 ? 1.0 : 0.0);
}

void F_MapAdd(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMutexGuard guard;
    // The result tells whether Add took the pair: 1 when it did, 0 when it did not.
    if (CDS_Map* map = DsMapArg(args))
        Result_SetReal(result, map->Add(&args[1], &args[2]) ? 1.0 : 0.0);
}

// The value of add_list and add_map: a plain real naming a live structure, with its mark.
void DsMapAddNested(RValue& result, RValue* args, int32_t kind, uint32_t mark, const char* message)
{
    DsMutexGuard guard;
    CDS_Map* map = DsMapArg(args);
    if (!map)
        return;
    const RValue* value = &args[2];
    // The whole kind word has to equal VALUE_REAL, so a real that already carries a mark is
    // refused too. A value of 2.0 is accepted only if entry 2 of that kind's table exists.
    if (value->kind != VALUE_REAL || !DsTable_Get(&g_DsTables[kind], Real_ToInt32(value->real))) {
        Error_Print("%s", message);
        return;
    }
    // The mark goes on a copy, which leaves the caller's argument a plain real.
    RValue marked = *value;
    marked.kind |= mark;
    const bool added = map->Add(&args[1], &marked);
    // Only a successful add makes this map the owner. When the add is refused, the nested
    // structure keeps the owner it had.
    if (added)
        DsNested_Adopt(&marked, map->serial);
    Result_SetReal(result, added ? 1.0 : 0.0);
}

void F_MapAddList(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMapAddNested(result, args, DS_KIND_LIST, DS_MARK_LIST, "Invalid list index for value");
}

void F_MapAddMap(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMapAddNested(result, args, DS_KIND_MAP, DS_MARK_MAP, "Invalid map index for value");
}

void F_MapSet(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMutexGuard guard;
    if (CDS_Map* map = DsMapArg(args))
        map->Set(&args[1], &args[2], nullptr);
}

void F_MapSetPre(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMutexGuard guard;
    CDS_Map* map = DsMapArg(args);
    if (!map)
        return;
    // The result is a copy of the value argument, not read back from the map. A missing map has
    // already returned, with the result unwritten.
    DS_CopyOut(&result, &args[2]);
    map->Set(&args[1], &args[2], nullptr);
}

void F_MapSetPost(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMutexGuard guard;
    // Passes the result to Set as its third argument, where F_MapSet and F_MapSetPre pass null.
    if (CDS_Map* map = DsMapArg(args))
        map->Set(&args[1], &args[2], &result);
}

void F_MapReplace(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMutexGuard guard;
    if (CDS_Map* map = DsMapArg(args))
        Result_SetReal(result, map->Replace(&args[1], &args[2]) ? 1.0 : 0.0);
}

// Replaces with the structure index of argument 2, marked; its other high kind bits dropped.
void DsMapReplaceNested(CDS_Map* map, RValue* args, uint32_t mark)
{
    RValue marked = args[2];
    // The top four bits are cleared before the mark is added, so a mark from an earlier use cannot
    // remain beside the new one. A kind word of 0x20000005 becomes 0x00000005 and then gets the
    // mark.
    marked.kind = (marked.kind & 0x0FFFFFFFu) | mark;
    map->Replace(&args[1], &marked);
    DsNested_Adopt(&marked, map->serial);
}

void F_MapReplaceList(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The map and nested indexes are converted before the guard is taken. The lookups follow under
    // it, the map first, so a missing map ends the call before the nested index is checked.
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t nested = Arg_GetInt32(args, 2);
    DsMutexGuard guard;
    CDS_Map* map = DsMap(index);
    if (!map)
        return;
    if (!DS_List(nested)) {
        Error_Print("Invalid list index for value");
        return;
    }
    DsMapReplaceNested(map, args, DS_MARK_LIST);
}

void F_MapReplaceMap(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t nested = Arg_GetInt32(args, 2);
    DsMutexGuard guard;
    CDS_Map* map = DsMap(index);
    if (!map)
        return;
    // Compared before the lookup below, which could not catch this case: the map's own index names
    // a live map and would pass. Without the test a map could become its own nested value and its
    // own owner.
    if (nested == index) {
        Error_Print("Unable to use same map for replace");
        return;
    }
    if (!DS_Map(nested)) {
        Error_Print("Invalid map index for value");
        return;
    }
    DsMapReplaceNested(map, args, DS_MARK_MAP);
}

void F_MapDelete(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMutexGuard guard;
    if (CDS_Map* map = DsMapArg(args))
        map->Delete(&args[1]);
}

void F_MapExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMutexGuard guard;
    // Only the presence of the key counts, so a key whose value is 0 still answers 1.
    if (CDS_Map* map = DsMapArg(args))
        Result_SetReal(result, map->Find(&args[1]) ? 1.0 : 0.0);
}

void F_MapFindValue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMutexGuard guard;
    CDS_Map* map = DsMapArg(args);
    // One null test covers both a missing map and a missing key; in either case the result stays
    // unwritten. The copy is made while the guard still protects the node.
    if (const DsMapNode* node = map ? map->Find(&args[1]) : nullptr)
        DS_CopyOut(&result, &node->value);
}

// Tests the mark bit on the stored value, the same bit that DsMapAddNested and DsMapReplaceNested
// set. A missing key leaves the result unwritten instead of answering false.
void DsMapMarkedAs(RValue& result, RValue* args, uint32_t mark)
{
    DsMutexGuard guard;
    CDS_Map* map = DsMapArg(args);
    if (const DsMapNode* node = map ? map->Find(&args[1]) : nullptr)
        Result_SetBool(result, (node->value.kind & mark) != 0);
}

void F_MapIsMap(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMapMarkedAs(result, args, DS_MARK_MAP);
}

void F_MapIsList(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMapMarkedAs(result, args, DS_MARK_LIST);
}

// Ends the four traversal builtins. A null key, as when there is no neighbour to return, leaves
// the result unwritten. The key is copied while the caller still holds the guard, so the caller
// must not release it first.
void DsMapCopyKey(RValue& result, const RValue* key)
{
    if (key)
        DS_CopyOut(&result, key);
}

void F_MapFindPrevious(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMutexGuard guard;
    if (CDS_Map* map = DsMapArg(args))
        DsMapCopyKey(result, map->FindPrevious(&args[1]));
}

void F_MapFindNext(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMutexGuard guard;
    if (CDS_Map* map = DsMapArg(args))
        DsMapCopyKey(result, map->FindNext(&args[1]));
}

void F_MapFindFirst(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMutexGuard guard;
    if (CDS_Map* map = DsMapArg(args))
        DsMapCopyKey(result, map->FindFirst());
}

void F_MapFindLast(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMutexGuard guard;
    if (CDS_Map* map = DsMapArg(args))
        DsMapCopyKey(result, map->FindLast());
}

// Keys or values in traversal order, appended to the array argument or to a new array.
void DsMapToArray(RValue& result, VXObjectBase* self, int argc, RValue* args, bool keys)
{
    DsMutexGuard guard;
    // These builtins accept any number of arguments, none included, so the first one is not read
    // directly from args.
    CDS_Map* map = DsMapArg(Arg_FirstOrUndefined(argc, args));
    if (!map)
        return;
    int32_t next = 0;
    if (argc > 1) {
        // Only a second argument that is an array is accepted. The kind is checked before the
        // result is assigned, so a refused call leaves the result unwritten.
        if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
            Error_Print("expected array got %s\n", RValue_KindName(&args[1]));
            return;
        }
        RValue_Assign(&result, &args[1]);
        // Writing starts after the elements already there: an array of length 3 gets its first new
        // item at index 3. A null array pointer counts as length 0.
        next = result.arr ? Array_GetLength(result.arr) : 0;
    }
    map->ForEach([&](DsMapNode* node) {
        RValue item = keys ? node->key : node->value;
        // Drops the bits outside the mask from the local copy, so the array gets the item without
        // them while the node in the map keeps its own kind word.
        item.kind &= DS_KIND_WORD_MASK;
        // The index moves on after each node, so the items land in consecutive places in the order
        // ForEach visits them.
        RValue_SetIndexed(&result, &item, self, next++);
    });
}

void F_MapKeysToArray(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    DsMapToArray(result, self, argc, args, true);
}

void F_MapValuesToArray(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    DsMapToArray(result, self, argc, args, false);
}

void F_MapWrite(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMutexGuard guard;
    if (CDS_Map* map = DsMapArg(args))
        DS_ResultWritten(result, map);
}

void F_MapRead(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    DsMutexGuard guard;
    // The text is argument 1 and is fetched only once the map has been found, with the guard
    // already held.
    if (CDS_Map* map = DsMapArg(args))
        map->Read(DS_ArgText(args, argc, 1));
}

// The two array builtins accept any number of arguments because the target array is optional;
// DsMapToArray sorts out the cases from argc. The other counts include the map index, so a key and
// a value make 3.
const BuiltinRow kDataStructuresMapRows[] = {
    {"ds_map_create", F_MapCreate, 0, 0},
    {"ds_map_destroy", F_MapDestroy, 1, 0},
    {"ds_map_clear", F_MapClear, 1, 0},
    {"ds_map_copy", F_MapCopy, 2, 0},
    {"ds_map_size", F_MapSize, 1, 0},
    {"ds_map_empty", F_MapEmpty, 1, 0},
    {"ds_map_add", F_MapAdd, 3, 0},
    {"ds_map_set", F_MapSet, 3, 0},
    {"ds_map_set_pre", F_MapSetPre, 3, 0},
    {"ds_map_set_post", F_MapSetPost, 3, 0},
    {"ds_map_add_list", F_MapAddList, 3, 0},
    {"ds_map_add_map", F_MapAddMap, 3, 0},
    {"ds_map_replace", F_MapReplace, 3, 0},
    {"ds_map_replace_list", F_MapReplaceList, 3, 0},
    {"ds_map_replace_map", F_MapReplaceMap, 3, 0},
    {"ds_map_delete", F_MapDelete, 2, 0},
    {"ds_map_exists", F_MapExists, 2, 0},
    {"ds_map_keys_to_array", F_MapKeysToArray, BUILTIN_ANY_ARGUMENTS, 0},
    {"ds_map_values_to_array", F_MapValuesToArray, BUILTIN_ANY_ARGUMENTS, 0},
    {"ds_map_find_value", F_MapFindValue, 2, 0},
    {"ds_map_is_map", F_MapIsMap, 2, 0},
    {"ds_map_is_list", F_MapIsList, 2, 0},
    {"ds_map_find_previous", F_MapFindPrevious, 2, 0},
    {"ds_map_find_next", F_MapFindNext, 2, 0},
    {"ds_map_find_first", F_MapFindFirst, 1, 0},
    {"ds_map_find_last", F_MapFindLast, 1, 0},
    {"ds_map_write", F_MapWrite, 1, 0},
    {"ds_map_read", F_MapRead, 2, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_DataStructuresMapRows = kDataStructuresMapRows;
