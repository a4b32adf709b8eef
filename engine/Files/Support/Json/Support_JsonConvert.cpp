#include "Files/Support/Json/Support_JsonConvert.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSHold.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/DS/Support_DSNested.h"
#include "Files/Support/Json/Support_Json.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kInt64Prefix = "@i64@";
constexpr const char* kInt64Suffix = "$i64$";

// One conversion from script values: how many containers enclose the value
// being converted, and whether one lay deeper than the limit.
struct Conversion {
    int32_t depth;
    bool tooDeep;
};

// Text nested deeper than the reader takes back is not made: the native
// stack would otherwise grow with the nesting of the value.
constexpr int32_t kMaxDepth = JSON_TOKENER_MAX_DEPTH - 1;

// A container on the path of a conversion: in the visited list and counted
// in the depth while its children are converted.
class JsonConvertVisitScope {
public:
    JsonConvertVisitScope(const void* object, Conversion* conversion)
        : m_object(object), m_position(StructVisit_Add(object)), m_conversion(conversion)
    {
        ++conversion->depth;
    }
    ~JsonConvertVisitScope()
    {
        --m_conversion->depth;
        StructVisit_Remove(m_position, m_object);
    }
    JsonConvertVisitScope(const JsonConvertVisitScope&) = delete;
    JsonConvertVisitScope& operator=(const JsonConvertVisitScope&) = delete;

private:
    const void* m_object;
    int m_position;
    Conversion* m_conversion;
};

// A container being filled: released when a script exception leaves the
// conversion, handed on otherwise.
class JsonBeingFilled {
public:
    explicit JsonBeingFilled(json_value* json) : m_json(json) { }
    ~JsonBeingFilled()
    {
        if (m_json)
            json_value_put(m_json);
    }
    JsonBeingFilled(const JsonBeingFilled&) = delete;
    JsonBeingFilled& operator=(const JsonBeingFilled&) = delete;

    json_value* Get() const { return m_json; }
    json_value* Release() { return std::exchange(m_json, nullptr); }

private:
    json_value* m_json;
};

// Key texts made while a map is converted keep the visited list of the
// conversion alive between them.
struct JsonKeyTextDepth {
    JsonKeyTextDepth() { ++g_RValueToStringDepth; }
    ~JsonKeyTextDepth() { --g_RValueToStringDepth; }
    JsonKeyTextDepth(const JsonKeyTextDepth&) = delete;
    JsonKeyTextDepth& operator=(const JsonKeyTextDepth&) = delete;
};

// False, marking the conversion, when one more container would pass the limit.
bool MayNest(Conversion* conversion)
{
    if (conversion->depth >= kMaxDepth)
        conversion->tooDeep = true;
    return !conversion->tooDeep;
}

json_value* FromValue(const RValue* value, Conversion* conversion);

json_value* FromInt64(int64_t n)
{
    if (n >= -2147483647 && n <= 2147483646)
        return json_value_new_int(int32_t(n));
    // Exactly representable: a double. The range test keeps the conversion back
    // defined; -2^63 itself converts back.
    const double d = double(n);
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && int64_t(d) == n)
        return json_value_new_double(d);
    char text[48];
    snprintf(text, sizeof(text), "@i64@%" PRIx64 "$i64$", uint64_t(n));
    return json_value_new_string(text);
}

json_value* FromPointer(const RValue* value)
{
    if (!value->ptr)
        return json_value_new_null();
    char text[19];
    snprintf(text, sizeof(text), "%p", value->ptr);
    return json_value_new_string(text);
}

json_value* FromArray(RefDynamicArrayOfRValue* array, Conversion* conversion)
{
    if (!array || StructVisit_Contains(array) || !MayNest(conversion))
        return nullptr;
    JsonConvertVisitScope visit(array, conversion);
    json_value* json = json_value_new_array();
    if (!json)
        return nullptr;
    for (int32_t i = 0; i < array->length && !conversion->tooDeep; ++i)
        json_value_array_add(json, FromValue(&array->items[i], conversion));
    return json;
}

// A map key's conversion runs its "toString", which may change any list or
// map on the path: the walk holds the list and reads its count again after
// each item.
json_value* FromDsList(int32_t index, Conversion* conversion)
{
    const DsHold hold(DS_KIND_LIST, index);
    const auto* list = static_cast<const CDS_List*>(hold.Get());
    if (!list || StructVisit_Contains(list) || !MayNest(conversion))
        return nullptr;
    JsonConvertVisitScope visit(list, conversion);
    JsonBeingFilled json(json_value_new_array());
    if (!json.Get())
        return nullptr;
    for (int32_t i = 0; !conversion->tooDeep; ++i) {
        list = static_cast<const CDS_List*>(hold.Get());
        if (!list || i >= list->count)
            break;
        const RValue item = list->items[i];
        const GCHeldValues held(&item, 1);
        json_value_array_add(json.Get(), FromValue(&item, conversion));
    }
    return json.Release();
}

// A JSON object of the struct's set members that are not methods.
json_value* FromStruct(VXObjectBase* object, Conversion* conversion)
{
    if (!MayNest(conversion))
        return nullptr;
    json_value* json = json_value_new_object();
    if (!json || !object->members)
        return json;
    JsonConvertVisitScope visit(object, conversion);
    for (auto& entry : *object->members) {
        if (conversion->tooDeep)
            break;
        const RValue* member = entry.value;
        if (RValue_Kind(member) == VALUE_UNSET)
            continue;
        if (RValue_Kind(member) == VALUE_OBJECT && member->obj && member->obj->IsMethod())
            continue;
        json_value_object_add(json, Variable_GetName(0, entry.key), FromValue(member, conversion));
    }
    return json;
}

// A new text of a key; a struct's runs its "toString".
char* KeyText(const RValue* key)
{
    if (RValue_Kind(key) == VALUE_STRING) {
        const char* text = RValue_Text(key);
        return String_Duplicate(text ? text : "");
    }
    return RValue_ToNewString(key);
}

// A key's "toString" may delete entries, add them or destroy the map (or a
// structure holding it): the walk goes through the keys the map had when it
// began, skips those deleted meanwhile, takes each value after its key's
// text, and ends when the map is destroyed.
json_value* FromDsMap(int32_t index, Conversion* conversion)
{
    DsMutexGuard guard;
    const DsHold hold(DS_KIND_MAP, index);
    const auto* map = static_cast<const CDS_Map*>(hold.Get());
    if (!map || StructVisit_Contains(map) || !MayNest(conversion))
        return nullptr;
    JsonBeingFilled json(json_value_new_object());
    if (!json.Get())
        return nullptr;
    JsonConvertVisitScope visit(map, conversion);
    const DsMapKeys keys(map);
    const JsonKeyTextDepth depth;
    for (const RValue& key : keys.Keys()) {
        if (conversion->tooDeep)
            break;
        map = static_cast<const CDS_Map*>(hold.Get());
        if (!map)
            break;
        if (!map->Find(&key))
            continue;
        ScopedText text(KeyText(&key));
        map = static_cast<const CDS_Map*>(hold.Get());
        if (!map)
            break;
        const DsMapNode* node = map->Find(&key);
        if (!node)
            continue;
        const RValue value = node->value;
        const GCHeldValues heldValue(&value, 1);
        json_value_object_add(json.Get(), text.text ? text.text : "", FromValue(&value, conversion));
    }
    return json.Release();
}

json_value* FromValue(const RValue* value, Conversion* conversion)
{
    if (value->kind & DS_MARK_MAP)
        return FromDsMap(DS_IndexOf(value), conversion);
    if (value->kind & DS_MARK_LIST) {
        DsMutexGuard guard;
        return FromDsList(DS_IndexOf(value), conversion);
    }
    switch (RValue_Kind(value)) {
    case VALUE_INT32:
    case VALUE_REF:
        return json_value_new_int(value->v32);
    case VALUE_REAL:
        return json_value_new_double(value->real);
    case VALUE_STRING:
        return json_value_new_string(RValue_Text(value));
    case VALUE_ARRAY:
        return FromArray(value->arr, conversion);
    case VALUE_PTR:
        return FromPointer(value);
    case VALUE_UNDEFINED:
        return json_value_new_null();
    case VALUE_OBJECT:
        if (!value->obj || StructVisit_Contains(value->obj))
            return nullptr;
        return FromStruct(value->obj, conversion);
    case VALUE_INT64:
        return FromInt64(value->v64);
    case VALUE_BOOL:
        return json_value_new_boolean(value->real != 0.0);
    default:
        return nullptr;
    }
}

// The tree of a finished conversion; null, with the tree put, when it went too deep.
json_value* Finished(json_value* json, const Conversion& conversion, bool* tooDeep)
{
    *tooDeep = conversion.tooDeep;
    if (!conversion.tooDeep)
        return json;
    json_value_put(json);
    return nullptr;
}

bool IsInt64Text(const char* text)
{
    const size_t length = strlen(text);
    return length > 10 && strncmp(text, kInt64Prefix, 5) == 0 && strcmp(text + length - 5, kInt64Suffix) == 0;
}

int64_t Int64FromText(const char* text)
{
    unsigned long long bits = 0;
    sscanf(text, "@i64@%llx", &bits);
    return int64_t(bits);
}

void JsonConvert_SetInt64(RValue* out, int64_t n)
{
    out->v64 = n;
    out->flags = 0;
    out->kind = VALUE_INT64;
}

void SetNullPointer(RValue* out)
{
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_PTR;
}

void SetMarkedIndex(RValue* out, int32_t index, uint32_t mark)
{
    RValue_SetReal(out, double(index));
    out->kind |= mark;
}

// A nested structure for an object or array value, marked; false for other values.
bool NestedFromJson(json_value* value, RValue* out)
{
    if (json_value_get_type(value) == json_type_object) {
        SetMarkedIndex(out, DsMap_FromJson(value), DS_MARK_MAP);
        return true;
    }
    if (json_value_get_type(value) == json_type_array) {
        SetMarkedIndex(out, DsList_FromJson(value), DS_MARK_LIST);
        return true;
    }
    return false;
}

void DestroyNested(const RValue* value)
{
    if (value->kind & DS_MARK_MAP)
        DS_DestroyIndex(DS_KIND_MAP, DS_IndexOf(value));
    else if (value->kind & DS_MARK_LIST)
        DS_DestroyIndex(DS_KIND_LIST, DS_IndexOf(value));
}

void StructFromJson(RValue* out, json_value* value)
{
    VXObjectBase* object = VXObjectBase_Alloc(g_VarInstanceCount, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->SetupAsStruct();
    object->className = "___struct___";
    out->obj = object;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
    for (lh_entry* entry = value->o.object->head; entry; entry = entry->next) {
        RValue member;
        RValue_FromJson(&member, static_cast<json_value*>(const_cast<void*>(entry->value)));
        object->AddRValue(static_cast<const char*>(entry->key), &member, 0);
        RValue_Free(&member);
    }
}

void ArrayFromJson(RValue* out, json_value* value)
{
    out->arr = Array_Create();
    out->flags = 0;
    out->kind = VALUE_ARRAY;
    // The last element first, so the array is sized by its first write.
    for (int32_t i = json_value_array_length(value) - 1; i >= 0; --i) {
        RValue element;
        RValue_FromJson(&element, json_value_array_get(value, i));
        Array_SetElement(out, &element, nullptr, i);
        RValue_Free(&element);
    }
}

}  // namespace

json_value* Json_FromRValue(const RValue* value, bool* tooDeep)
{
    Conversion conversion{};
    return Finished(FromValue(value, &conversion), conversion, tooDeep);
}

json_value* Json_FromDsMap(int32_t index, bool* tooDeep)
{
    Conversion conversion{};
    return Finished(FromDsMap(index, &conversion), conversion, tooDeep);
}

void Json_ReportTooDeep(const char* function)
{
    Error_Print("%s :: the value nests deeper than %d levels", function, kMaxDepth);
}

bool DsMap_ToJsonText(int32_t index, char** text)
{
    DsMutexGuard guard;
    if (!DS_Map(index))
        return true;
    bool tooDeep = false;
    json_value* json = Json_FromDsMap(index, &tooDeep);
    if (tooDeep)
        return false;
    const char* written = json_value_to_text(json);
    if (written) {
        MemoryManager_Free(*text);
        *text = String_Duplicate(written);
    }
    json_value_put(json);
    return true;
}

int32_t DsMap_FromJsonText(const char* text, int32_t index)
{
    int32_t error = 0;
    json_value* json = json_tokener_parse(text, &error);
    if (error != 0)
        return -1;
    // Only an object is a map's saved text; anything else makes no map.
    if (json_value_get_type(json) != json_type_object) {
        json_value_put(json);
        return -1;
    }
    int32_t result = -1;
    {
        DsMutexGuard guard;
        if (index < 0) {
            result = DsMap_FromJson(json);
        } else if (CDS_Map* map = DS_Map(index)) {
            DsMap_FillFromJson(json, map);
        }
    }
    json_value_put(json);
    return result;
}

int32_t DsMap_FromJson(json_value* object)
{
    DsMutexGuard guard;
    auto* map = new CDS_Map();
    DsMap_FillFromJson(object, map);
    const int32_t index = DsMap_NewIndex();
    if (index < 0) {
        delete map;
        return -1;
    }
    g_DsTables[DS_KIND_MAP].slots[index] = map;
    return index;
}

int32_t DsList_FromJson(json_value* array)
{
    DsMutexGuard guard;
    auto* list = new CDS_List();
    DsList_FillFromJson(array, list);
    const int32_t index = DsList_NewIndex();
    if (index < 0) {
        delete list;
        return -1;
    }
    g_DsTables[DS_KIND_LIST].slots[index] = list;
    return index;
}

void DsMap_FillFromJson(json_value* object, CDS_Map* map)
{
    const lh_table* table = json_value_get_object(object);
    if (!table)
        return;
    DsMutexGuard guard;
    // The object's keys are distinct: into an empty map each goes without a
    // search of the map's chains, which grow long with many keys.
    const bool empty = map->Size() == 0;
    for (lh_entry* entry = table->head; entry; entry = entry->next) {
        auto* value = static_cast<json_value*>(const_cast<void*>(entry->value));
        RValue key;
        RValue_SetUndefined(&key);
        RValue_SetString(&key, static_cast<const char*>(entry->key));
        RValue converted;
        if (json_value_get_type(value) == json_type_null)
            SetNullPointer(&converted);
        else if (!NestedFromJson(value, &converted))
            DsValue_FromJsonScalar(value, &converted);
        // A key the map holds already keeps its value; a structure made for
        // the refused one would be left in its table for good.
        bool added = true;
        if (empty)
            map->AddAbsent(&key, &converted);
        else
            added = map->Add(&key, &converted);
        if (added)
            DsNested_Adopt(&converted, map->serial);
        else
            DestroyNested(&converted);
        RValue_Free(&key);
        RValue_Free(&converted);
    }
}

void DsList_FillFromJson(json_value* array, CDS_List* list)
{
    DsMutexGuard guard;
    const int32_t length = json_value_array_length(array);
    for (int32_t i = 0; i < length; ++i) {
        json_value* element = json_value_array_get(array, i);
        RValue converted;
        if (!element)
            RValue_SetUndefined(&converted);
        else if (!NestedFromJson(element, &converted))
            DsValue_FromJsonScalar(element, &converted);
        list->Add(&converted);
        DsNested_Adopt(&converted, list->serial);
        RValue_Free(&converted);
    }
}

void DsValue_FromJsonScalar(json_value* value, RValue* out)
{
    switch (json_value_get_type(value)) {
    case json_type_boolean:
        RValue_SetReal(out, value->o.boolean ? 1.0 : 0.0);
        return;
    case json_type_double:
        RValue_SetReal(out, value->o.number);
        return;
    case json_type_int:
        RValue_SetReal(out, double(value->o.integer));
        return;
    case json_type_string:
        if (IsInt64Text(value->o.string)) {
            JsonConvert_SetInt64(out, Int64FromText(value->o.string));
            return;
        }
        RValue_SetUndefined(out);
        RValue_SetString(out, value->o.string);
        return;
    default:
        SetNullPointer(out);
        return;
    }
}

void RValue_FromJson(RValue* out, json_value* value)
{
    switch (json_value_get_type(value)) {
    case json_type_object:
        StructFromJson(out, value);
        return;
    case json_type_array:
        ArrayFromJson(out, value);
        return;
    default:
        // Booleans become the reals 1 and 0, null a null pointer.
        DsValue_FromJsonScalar(value, out);
        return;
    }
}
