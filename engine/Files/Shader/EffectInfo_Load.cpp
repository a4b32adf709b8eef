// Effect descriptions from the game data: the FEDS chunk's records, each a
// type name and the JSON text that describes it.
#include <cstring>

#include "Files/Code/Value/RValue.h"
#include "Files/Shader/EffectsManager.h"
#include "Files/Support/Json/Support_Json.h"
#include "Lumbrix/GameData.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// The result is a separate heap copy even when the key is missing or holds something other than a
// string, in which case it is an empty text. EffectInfo_Free can therefore release each name on
// its own, whatever the JSON held.
char* CopyString(json_value* object, const char* key)
{
    json_value* value = json_value_object_get(object, key);
    const char* text = json_value_get_type(value) == json_type_string ? json_value_get_string(value) : nullptr;
    return String_Duplicate(text ? text : "");
}

// A missing key reads as 0. For "arraysize" that means the parameter is not an array, and for
// "elements" it makes the value count 0, so ReadBlock makes no blocks.
int32_t GetInt(json_value* object, const char* key)
{
    json_value* value = json_value_object_get(object, key);
    return value ? json_value_get_int(value) : 0;
}

// The place in kTypes plus one is the EFFECT_PARAM_* constant: "bool" is at index 2 and gives 3,
// EFFECT_PARAM_BOOL. The list and the constants must keep the same order. A missing or unlisted
// type gives 0, for which EffectParam_ValueSize returns 0 and no block is made.
int32_t ParamType(json_value* object)
{
    json_value* value = json_value_object_get(object, "type");
    const char* text = json_value_get_type(value) == json_type_string ? json_value_get_string(value) : "";
    static const char* const kTypes[] = {"float", "int", "bool", "sampler"};
    for (int32_t i = 0; i < 4; ++i) {
        if (strcmp(text, kTypes[i]) == 0)
            return i + 1;
    }
    return 0;
}

// The index counts values, not bytes, since the cast gives the stride. It must lie below the count
// the block was allocated for; nothing is checked here. Sampler slots get their own copy of the
// text, which FreeBlock releases one by one, so the JSON tree can go away afterwards.
void StoreValue(void* block, int32_t type, int64_t index, json_value* value)
{
    switch (type) {
    case EFFECT_PARAM_FLOAT:
        static_cast<float*>(block)[index] = float(json_value_get_double(value));
        break;
    case EFFECT_PARAM_INT:
        static_cast<int32_t*>(block)[index] = json_value_get_int(value);
        break;
    case EFFECT_PARAM_BOOL:
        static_cast<uint8_t*>(block)[index] = json_value_get_boolean(value) ? 1 : 0;
        break;
    case EFFECT_PARAM_SAMPLER: {
        const char* text = json_value_get_string(value);
        static_cast<char**>(block)[index] = String_Duplicate(text ? text : "");
        break;
    }
    default:
        break;
    }
}

bool IsSingle(const json_value* value)
{
    const json_type type = json_value_get_type(value);
    return value && type != json_type_array && type != json_type_object && type != json_type_null;
}

// A zeroed block of count values filled from an array, or one value from a
// single value of a one-element parameter; null otherwise.
void* ReadBlock(json_value* value, const EffectParam& param, int64_t count)
{
    const uint32_t size = EffectParam_ValueSize(param.type);
    // A type of unknown size or an empty parameter has nothing to store, so the field stays null
    // rather than pointing to an empty block.
    if (!value || size == 0 || count <= 0)
        return nullptr;
    if (json_value_get_type(value) == json_type_array) {
        // The zeroed block covers an array that is too short, and values beyond the count are
        // dropped. A float parameter with 4 elements and the array [1, 0.5] gets 16 bytes holding
        // 1, 0.5, 0, 0.
        void* block = LX_ALLOC(uint64_t(count) * size, true);
        const int64_t length = json_value_array_length(value);
        for (int64_t i = 0; i < count && i < length; ++i)
            StoreValue(block, param.type, i, json_value_array_get(value, int32_t(i)));
        return block;
    }
    // A bare value is accepted for exactly one element and no array size. With 3 elements a lone
    // number gives null, it is not spread over the three; with an array size of 1 the value must
    // be written as a one-element array.
    if (param.elements != 1 || param.arraySize != 0 || !IsSingle(value))
        return nullptr;
    void* block = LX_ALLOC(size, true);
    StoreValue(block, param.type, 0, value);
    return block;
}

// The key "defaults" wins when both spellings are present.
json_value* DefaultsOf(json_value* object)
{
    json_value* defaults = json_value_object_get(object, "defaults");
    return defaults ? defaults : json_value_object_get(object, "default");
}

// Splits the text at each bar and compares whole pieces, so "repeat|filter" sets both flags.
// Spaces are not trimmed: in "repeat | filter" the first piece is 7 characters long and matches
// nothing. Unknown pieces are passed over. The type must already be set, as other types than
// samplers take no options.
void ReadOptions(EffectParam& param, json_value* object)
{
    json_value* value = json_value_object_get(object, "options");
    if (param.type != EFFECT_PARAM_SAMPLER || json_value_get_type(value) != json_type_string)
        return;
    const char* at = json_value_get_string(value);
    while (at) {
        const char* bar = strchr(at, '|');
        const size_t length = bar ? size_t(bar - at) : strlen(at);
        if (length == 6 && strncmp(at, "repeat", 6) == 0)
            param.repeat = true;
        if (length == 6 && strncmp(at, "filter", 6) == 0)
            param.filter = true;
        at = bar ? bar + 1 : nullptr;
    }
}

// False for a parameter whose value count is out of range.
bool ReadParam(EffectParam& param, json_value* object)
{
    // The count is worked out and tested before anything is allocated, so a false return leaves
    // nothing to free and the caller can simply clear the entry. An array size of 4 with 16
    // elements makes 64 values; the product is taken in 64 bits so that large inputs cannot wrap
    // into the accepted range.
    param.elements = GetInt(object, "elements");
    param.arraySize = GetInt(object, "arraysize");
    const int64_t count = EffectParam_ValueCount(param);
    if (count < 0 || count > EFFECT_PARAM_MAX_VALUES)
        return false;
    param.name = CopyString(object, "name");
    param.displayName = CopyString(object, "displayname");
    // The type has to come before the blocks and the options: it decides the size of a value and
    // how StoreValue writes it.
    param.type = ParamType(object);
    param.defaults = ReadBlock(DefaultsOf(object), param, count);
    param.min = ReadBlock(json_value_object_get(object, "min"), param, count);
    param.max = ReadBlock(json_value_object_get(object, "max"), param, count);
    ReadOptions(param, object);
    return true;
}

void ReadParams(EffectInfo* info, json_value* list)
{
    if (json_value_get_type(list) != json_type_array)
        return;
    const int32_t length = json_value_array_length(list);
    // The extra entry keeps the allocation from being zero bytes for an empty list.
    info->params = static_cast<EffectParam*>(LX_ALLOC(sizeof(EffectParam) * (uint64_t(length) + 1), true));
    for (int32_t i = 0; i < length; ++i) {
        json_value* element = json_value_array_get(list, i);
        // The slot is chosen by paramCount, which advances after a good parameter only. Of three
        // elements with a bad second one, the first and third end up at 0 and 1 and paramCount is
        // 2, so EffectInfo_Free meets no half-filled entry.
        EffectParam& param = info->params[info->paramCount];
        param = {};
        if (json_value_get_type(element) != json_type_object || !ReadParam(param, element)) {
            g_pDebugConsole->Output("Malformed parameter in filter/effect %s\n", info->name);
            param = {};
            continue;
        }
        ++info->paramCount;
    }
}

void FillInfo(EffectInfo* info, json_value* root)
{
    // The name is read first because the shader name below and the message in ReadParams both use
    // it.
    info->name = CopyString(root, "name");
    info->displayName = CopyString(root, "displayname");
    json_value* type = json_value_object_get(root, "type");
    const char* kind = json_value_get_type(type) == json_type_string ? json_value_get_string(type) : "";
    info->kind = strcmp(kind, "filter") == 0 ? EFFECT_KIND_FILTER
        : strcmp(kind, "effect") == 0        ? EFFECT_KIND_EFFECT
                                             : EFFECT_KIND_NONE;
    // A filter called "blur" gets the shader "blur_shader", while an effect keeps its own name as
    // that of its constructor script. An unrecognised kind is given the suffix too.
    info->shaderName = info->kind == EFFECT_KIND_EFFECT ? String_Duplicate(info->name)
                                                        : String_Concat(info->name, "_shader");
    ReadParams(info, json_value_object_get(root, "parameters"));
}

}  // namespace

// Text that does not parse, or whose root is not an object, leaves the info as the caller passed
// it; the second case prints nothing.
void EffectInfo_FromJson(EffectInfo* info, const char* text)
{
    int32_t error = 0;
    json_value* root = json_tokener_parse(text, &error);
    if (error != 0 || !root) {
        json_value_put(root);
        Error_Print("JSON parse error");
        return;
    }
    if (json_value_get_type(root) == json_type_object)
        FillInfo(info, root);
    // The root can be released here since the texts and values kept in the info are copies.
    json_value_put(root);
}

bool EffectsManager_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t*)
{
    const uint32_t count = GameData_ChunkU32(chunk, size, 4, "effect count");
    // The count is at byte 4 and the offsets start at byte 8, so the offset of effect 2 is read
    // from chunk + 16. The whole offset table is checked once, before the loop reads from it.
    GameData_CheckInChunk(chunk, size, chunk + 8, count, 4, "effect offsets");
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = GameData_ReadU32(chunk + 8 + 4ull * i);
        const uint8_t* record = GameData_At(offset, 8, "effect record");
        const char* name = GameData_String(GameData_ReadU32(record), "effect name");
        const char* json = GameData_String(GameData_ReadU32(record + 4), "effect description");
        // The zeroed info is registered even when the description is missing or does not parse. It
        // then has kind EFFECT_KIND_NONE and null names, and since EffectsManager_GetInfo finds
        // it, neither the "_info" global nor the default is tried for that type.
        auto* info = static_cast<EffectInfo*>(LX_ALLOC(sizeof(EffectInfo), true));
        if (json)
            EffectInfo_FromJson(info, json);
        EffectsManager_AddInfo(String_Duplicate(name ? name : ""), info);
    }
    return true;
}
