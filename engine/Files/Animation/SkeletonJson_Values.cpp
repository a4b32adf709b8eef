/*
 * Fetches single values from the parsed JSON tree and checks their type and range for the readers
 * of bones, slots, attachments and animations. The getters share one pattern: they return true
 * with the value, a fallback or null, or return false through SkeletonJson_Fail. That function
 * writes the last error, with a path that WritePlace builds from the chain of JsonPlace records.
 * Places point at their parents, so a parent must outlive the places made from it.
 */
#include "Files/Animation/SkeletonJson_Values.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Animation/Skeleton_Error.h"
#include "Files/Animation/Skeleton_Memory.h"
#include "Files/Animation/Skeleton_NameIndex.h"
#include "Files/Support/Json/Support_Json.h"

// The order must stay red, green, blue, alpha, since SkeletonJson_Colour matches keys and channels
// by position.
const char* const kColourKeys[4] = {"red", "green", "blue", "alpha"};
const char* const kDarkColourKeys[4] = {"dark_red", "dark_green", "dark_blue", "dark_alpha"};

namespace {

// Goes up to the root first and appends on the way back, so key "skins", index 0 and key
// "attachments" give skins[0].attachments. The buffer must start as an empty string, and a path
// too long for it is cut off.
void WritePlace(const JsonPlace* place, char* out, size_t size)
{
    if (!place || size == 0)
        return;
    WritePlace(place->parent, out, size);
    const size_t used = strlen(out);
    if (place->key)
        snprintf(out + used, size - used, "%s%s", used > 0 ? "." : "", place->key);
    else if (place->index >= 0)
        snprintf(out + used, size - used, "[%d]", place->index);
}

bool IsNumber(const json_value* value)
{
    const json_type type = json_value_get_type(value);
    return type == json_type_int || type == json_type_double;
}

bool Kind(const json_value* object, const JsonPlace& place, const char* key, json_type type, const char* what,
          json_value** out)
{
    // json-c gives a null pointer both for an absent key and for a JSON null, so either counts as
    // absent: the call succeeds with *out null, which callers must allow for.
    json_value* value = json_value_object_get(object, key);
    if (value && json_value_get_type(value) != type)
        return SkeletonJson_Fail(place.Key(key), "must be %s", what);
    *out = value;
    return true;
}

}  // namespace

bool SkeletonJson_Fail(const JsonPlace& place, const char* format, ...)
{
    char where[384] = "";
    WritePlace(&place, where, sizeof(where));
    char message[512];
    va_list args;
    va_start(args, format);
    // Formatted into a local buffer first, because an argument may be the last-error text itself,
    // which the call below overwrites.
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    Skeleton_FormatLastError("%s: %s", where[0] ? where : "skeleton", message);
    return false;
}

bool SkeletonJson_Object(const json_value* object, const JsonPlace& place, const char* key, json_value** out)
{
    return Kind(object, place, key, json_type_object, "an object", out);
}

bool SkeletonJson_Array(const json_value* object, const JsonPlace& place, const char* key, json_value** out)
{
    return Kind(object, place, key, json_type_array, "an array", out);
}

// The text belongs to the JSON tree and goes with it, so whoever keeps it must copy it.
bool SkeletonJson_Text(const json_value* object, const JsonPlace& place, const char* key, const char** out)
{
    json_value* value = nullptr;
    if (!Kind(object, place, key, json_type_string, "a string", &value))
        return false;
    *out = value ? json_value_get_string(value) : nullptr;
    return true;
}

bool SkeletonJson_Name(const json_value* object, const JsonPlace& place, const char** out)
{
    if (!SkeletonJson_Text(object, place, "name", out))
        return false;
    return *out ? true : SkeletonJson_Fail(place.Key("name"), "is missing");
}

bool SkeletonJson_Float(const json_value* object, const JsonPlace& place, const char* key, float fallback, float* out)
{
    const json_value* value = json_value_object_get(object, key);
    if (!value) {
        *out = fallback;
        return true;
    }
    if (!IsNumber(value))
        return SkeletonJson_Fail(place.Key(key), "must be a number");
    const float number = float(json_value_get_double(value));
    // Tested after the narrowing to float: 1e39 is finite as a double but too large for a float,
    // so it is refused.
    if (!std::isfinite(number))
        return SkeletonJson_Fail(place.Key(key), "must be a finite number");
    *out = number;
    return true;
}

bool SkeletonJson_Int(const json_value* object, const JsonPlace& place, const char* key, int32_t fallback, int32_t* out)
{
    const json_value* value = json_value_object_get(object, key);
    if (!value) {
        *out = fallback;
        return true;
    }
    if (!IsNumber(value))
        return SkeletonJson_Fail(place.Key(key), "must be a number");
    const double number = json_value_get_double(value);
    // 3.0 passes and 3.5 does not. The range is tested before the cast, which is undefined outside
    // it, so 2147483648 is refused here.
    if (number != std::floor(number) || number < -2147483648.0 || number > 2147483647.0)
        return SkeletonJson_Fail(place.Key(key), "must be a whole number of 32 bits");
    *out = int32_t(number);
    return true;
}

bool SkeletonJson_Colour(const json_value* object, const JsonPlace& place, const char* const keys[4],
                         SkeletonColour fallback, SkeletonColour* out)
{
    float* channels[4] = {&out->r, &out->g, &out->b, &out->a};
    const float defaults[4] = {fallback.r, fallback.g, fallback.b, fallback.a};
    for (int32_t i = 0; i < 4; ++i) {
        if (!SkeletonJson_Float(object, place, keys[i], defaults[i], channels[i]))
            return false;
        // Both ends are allowed. The value is already in *out, so after a failure the colour may
        // be part new and part old.
        if (*channels[i] < 0.0f || *channels[i] > 1.0f)
            return SkeletonJson_Fail(place.Key(keys[i]), "must lie from 0 to 1");
    }
    return true;
}

bool SkeletonJson_HasAny(const json_value* object, const char* const keys[4])
{
    for (int32_t i = 0; i < 4; ++i) {
        if (json_value_object_get(object, keys[i]))
            return true;
    }
    return false;
}

bool SkeletonJson_Element(const json_value* array, const JsonPlace& place, int32_t index, json_value** out)
{
    json_value* element = json_value_array_get(array, index);
    if (json_value_get_type(element) != json_type_object)
        return SkeletonJson_Fail(place.At(index), "must be an object");
    *out = element;
    return true;
}

// On a bad number the array is freed and *out stays null, but *count keeps the length, so callers
// must go by the result.
bool SkeletonJson_Floats(const json_value* array, const JsonPlace& place, float** out, int32_t* count)
{
    const int32_t length = json_value_array_length(array);
    *out = nullptr;
    *count = length;
    if (length == 0)
        return true;
    float* numbers = SKELETON_NEW_ARRAY(float, length);
    if (!numbers)
        return SkeletonJson_Fail(place, "out of memory");
    for (int32_t i = 0; i < length; ++i) {
        const json_value* value = json_value_array_get(array, i);
        // NaN stands in for a value that is not a number, so one test covers wrong types and
        // numbers too large for a float.
        const float number = IsNumber(value) ? float(json_value_get_double(value)) : NAN;
        if (!std::isfinite(number)) {
            MemoryManager_Free(numbers);
            return SkeletonJson_Fail(place.At(i), "must be a finite number");
        }
        numbers[i] = number;
    }
    *out = numbers;
    return true;
}

// Keeps names unique within one index and ties each to its position in the table. The indexes are
// separate, so a bone and a slot may share a name.
bool SkeletonJson_Register(NameIndex* index, const JsonPlace& place, const char* what, const char* name, int32_t at)
{
    if (NameIndex_Find(index, name) >= 0)
        return SkeletonJson_Fail(place.Key("name"), "a second %s named \"%s\"", what, name);
    return NameIndex_Add(index, name, at) ? true : SkeletonJson_Fail(place, "out of memory");
}
