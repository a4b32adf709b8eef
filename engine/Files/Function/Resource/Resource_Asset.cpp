// Asset lookup by name: the index and the type of the first resource of a name.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Tags/Asset.h"

namespace {

void F_AssetGetIndex(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    int32_t type = -1;
    Result_SetReal(result, Asset_FindByName(Arg_GetString(args, 0), &type));
}

void F_AssetGetType(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    int32_t type = -1;
    Asset_FindByName(Arg_GetString(args, 0), &type);
    Result_SetReal(result, type);
}

}  // namespace

const BuiltinRow kResourceAssetRows[] = {
    {"asset_get_index", F_AssetGetIndex, 1, 0},
    {"asset_get_type", F_AssetGetType, 1, 0},
};
const std::span<const BuiltinRow> g_ResourceAssetRows = kResourceAssetRows;
