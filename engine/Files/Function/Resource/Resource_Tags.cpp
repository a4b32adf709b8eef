// The asset tag builtins over the tag store. An asset is a name, or an index
// with its type as the last argument; a wrong count or a missing type is
// reported and the builtin gives its default result.
#include "Files/Code/Arguments.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Function/Resource/Resource_StringList.h"
#include "Files/Tags/Asset.h"
#include "Files/Tags/TagManager.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// The messages of one builtin and the name its tag argument is reported under.
struct TagMessages {
    // Printed when argc is outside the range the builtin accepts.
    const char* count;
    // Printed when the asset is given by index and its type is left out.
    const char* type;
    // Null for the builtins that take no tag argument and so do not build a TagTexts.
    const char* list;
};

const TagMessages kAddTags = {"asset_add_tags() - wrong number of arguments",
                              "asset_add_tags() - asset type argument is required", "asset_add_tags"};
const TagMessages kRemoveTags = {"asset_remove_tags() - wrong number of arguments",
                                 "asset_remove_tags() - asset type argument is required", "asset_remove_tags"};
const TagMessages kHasTags = {"asset_has_tag() - wrong number of arguments",
                              "asset_has_tag() - asset type argument is required", "asset_has_tag"};
const TagMessages kHasAnyTag = {"asset_has_any_tag() - wrong number of arguments",
                                "asset_has_any_tag() - asset type argument is required", "asset_has_tag"};
const TagMessages kClearTags = {"asset_clear_tags() - wrong number of arguments",
                                "asset_clear_tags() - asset type argument is required", nullptr};
const TagMessages kGetTags = {"tag_get_assets() - wrong number of arguments",
                              "asset_get_tags() - asset type argument is required", nullptr};

// The list of tag texts of one argument, freed on the way out.
struct TagTexts {
    // Members are initialised in the order they are declared. Were count declared after texts, its
    // initialiser would put back 0 over the number that Arg_GetStringList had just written.
    TagTexts(const RValue* args, int index, const char* builtin)
        : texts(Arg_GetStringList(args, index, builtin, &count))
    { }
    // Frees the list of pointers and not the texts, which belong to the argument values. Copying
    // is deleted because two copies would free the same list.
    ~TagTexts() { MemoryManager_Free(texts); }
    TagTexts(const TagTexts&) = delete;
    TagTexts& operator=(const TagTexts&) = delete;

    int32_t count = 0;  // before texts, which fills it
    const char** texts;
};

// An asset as the tag store wants it: the index alone is not enough, as the type goes with it in
// every TagManager call that takes an asset.
struct AssetRef {
    int32_t index;
    int32_t type;
};

// Both bounds are inclusive. Callers test this before AssetArg or TagTexts, so the arguments those
// read are known to be there.
bool CountIn(int argc, int least, int most, const char* message)
{
    if (argc >= least && argc <= most)
        return true;
    Error_Print("%s", message);
    return false;
}

// Argument 0 as an asset; an unknown name is index -1, type -1. False after
// the type message when an index comes without its type (arguments beyond
// the builtin's fixed ones).
bool AssetArg(const RValue* args, int argc, int fixed, const char* typeMessage, AssetRef* asset)
{
    if (RValue_Kind(&args[0]) == VALUE_STRING) {
        asset->type = -1;
        // The lookup writes the type as well. It is set to -1 beforehand so that it has a defined
        // value when the name is not found.
        asset->index = Asset_FindByName(Arg_GetString(args, 0), &asset->type);
        return true;
    }
    // With asset_add_tags, fixed is 2: a call with an index and a tag has argc 2 and stops here,
    // while a third argument makes argc 3 and lets the type be read from args[2]. For a name this
    // test is not reached, and an extra argument is ignored.
    if (argc <= fixed) {
        Error_Print("%s", typeMessage);
        return false;
    }
    asset->index = Arg_GetInt32(args, 0);
    asset->type = Arg_GetInt32(args, argc - 1);
    return true;
}

// Gives the builtin an empty array as its result straight away. Callers do this before their
// checks, so each early return leaves an empty array and not an unset result.
RefDynamicArrayOfRValue* NewArrayResult(RValue& result)
{
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    Result_SetArray(result, array);
    return array;
}

using ChangeTags = bool (*)(int32_t index, int32_t type, const char** texts, int32_t count);

// The shared body of adding and removing, which differ only in the messages and the store function
// passed in. The result is 0 unless that function reports true.
void ChangeAssetTags(RValue& result, int argc, RValue* args, const TagMessages& messages, ChangeTags change)
{
    Result_SetReal(result, 0.0);
    AssetRef asset;
    // The order matters: the count is checked first, and asset is filled in only when both tests
    // pass, so it must not be used after a failure.
    if (!CountIn(argc, 2, 3, messages.count) || !AssetArg(args, argc, 2, messages.type, &asset))
        return;
    TagTexts tags(args, 1, messages.list);
    // A null list has already been reported by Arg_GetStringList. A list with count 0, from an
    // array without any strings, still goes to the store.
    if (tags.texts && change(asset.index, asset.type, tags.texts, tags.count))
        Result_SetReal(result, 1.0);
}

// Follows the same steps as ChangeAssetTags but only asks the store; the all flag is handed on to
// choose between every tag and any one of them.
void Asset_HasTags(RValue& result, int argc, RValue* args, const TagMessages& messages, bool all)
{
    Result_SetReal(result, 0.0);
    AssetRef asset;
    if (!CountIn(argc, 2, 3, messages.count) || !AssetArg(args, argc, 2, messages.type, &asset))
        return;
    TagTexts tags(args, 1, messages.list);
    if (tags.texts && TagManager_HasTags(asset.index, asset.type, tags.texts, tags.count, all))
        Result_SetReal(result, 1.0);
}

void F_TagGetAssetIds(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    RefDynamicArrayOfRValue* array = NewArrayResult(result);
    // Converting the arguments runs script code, which may collect.
    const GCHeldValues heldResult(&result, 1);
    if (!CountIn(argc, 2, 2, "tag_get_asset_ids() - wrong number of arguments"))
        return;
    // The type first: the list points at the texts of the array's items.
    const int32_t type = Arg_GetInt32(args, 1);
    // The tags are argument 0 here, as there is no asset argument. The list must stay valid until
    // the store has been asked, and it is freed when the function returns.
    TagTexts tags(args, 0, "tag_get_asset_ids");
    if (!tags.texts)
        return;
    int32_t n = 0;
    int32_t* ids = TagManager_GetAssetIds(tags.texts, tags.count, type, &n);
    // The array is sized before the loop, because Array_GetItemPtr is used to fill slots and not
    // to add them.
    Array_Resize(array, n);
    for (int32_t i = 0; i < n; ++i)
        RValue_SetReal(Array_GetItemPtr(array, i), ids[i]);
    // The ids come in a block that this function has to free once they are written to the array.
    MemoryManager_Free(ids);
}

void F_TagGetAssets(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    RefDynamicArrayOfRValue* array = NewArrayResult(result);
    // Converting the argument runs script code, which may collect.
    const GCHeldValues heldResult(&result, 1);
    if (!CountIn(argc, 1, 1, "tag_get_assets() - wrong number of arguments"))
        return;
    TagTexts tags(args, 0, "tag_get_assets");
    if (!tags.texts)
        return;
    int32_t n = 0;
    // Unlike tag_get_asset_ids, no type is passed, so the store is asked by tags alone.
    const char** names = TagManager_GetAssetNames(tags.texts, tags.count, &n);
    Array_Resize(array, n);
    for (int32_t i = 0; i < n; ++i)
        RValue_SetString(Array_GetItemPtr(array, i), names[i]);
    // Frees the block of pointers only; the names it points to are not freed here.
    MemoryManager_Free(names);
}

void F_AssetGetTags(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    RefDynamicArrayOfRValue* array = NewArrayResult(result);
    AssetRef asset;
    if (!CountIn(argc, 1, 2, kGetTags.count) || !AssetArg(args, argc, 1, kGetTags.type, &asset))
        return;
    const TagList* list = TagManager_GetTags(asset.index, asset.type);
    // An asset without a tag list and one with an empty list both leave the empty array made at
    // the top.
    if (!list || list->count == 0)
        return;
    Array_Resize(array, list->count);
    // The list belongs to the tag store, so it is only read here and not freed.
    for (int32_t i = 0; i < list->count; ++i)
        RValue_SetString(Array_GetItemPtr(array, i), list->tags[i]);
}

void F_AssetAddTags(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The handler only pairs the messages with the store function; the checks and the result are
    // in ChangeAssetTags.
    ChangeAssetTags(result, argc, args, kAddTags, TagManager_AddTags);
}

void F_AssetRemoveTags(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    ChangeAssetTags(result, argc, args, kRemoveTags, TagManager_RemoveTags);
}

void F_AssetHasTags(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Passing true asks for all the tags, where asset_has_any_tag passes false.
    Asset_HasTags(result, argc, args, kHasTags, true);
}

void F_AssetHasAnyTag(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Asset_HasTags(result, argc, args, kHasAnyTag, false);
}

void F_AssetClearTags(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, 0.0);
    AssetRef asset;
    // No tag argument here, so fixed is 1: an index needs argc 2 with the type in args[1], and a
    // name is enough by itself.
    if (!CountIn(argc, 1, 2, kClearTags.count) || !AssetArg(args, argc, 1, kClearTags.type, &asset))
        return;
    Result_SetReal(result, TagManager_ClearTags(asset.index, asset.type) ? 1.0 : 0.0);
}

}  // namespace

// The number in each row is the smallest count its handler accepts. The handlers that take an
// asset allow one more for the type and check argc themselves.
const BuiltinRow kResourceTagRows[] = {
    {"tag_get_asset_ids", F_TagGetAssetIds, 2, 0},  {"tag_get_assets", F_TagGetAssets, 1, 0},
    {"asset_get_tags", F_AssetGetTags, 1, 0},       {"asset_add_tags", F_AssetAddTags, 2, 0},
    {"asset_remove_tags", F_AssetRemoveTags, 2, 0}, {"asset_has_tags", F_AssetHasTags, 2, 0},
    {"asset_has_any_tag", F_AssetHasAnyTag, 2, 0},  {"asset_clear_tags", F_AssetClearTags, 1, 0},
};
const std::span<const BuiltinRow> g_ResourceTagRows = kResourceTagRows;
