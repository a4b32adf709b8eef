// What the skeleton JSON reader's parts share: the reader's state, the place
// of a value for error texts, and checked reads of one key each. Every read
// answers false after writing an error text that names the key.
#pragma once

#include <cstdint>

#include "Files/Animation/SkeletonColour.h"

struct AttachmentLoader;
struct NameIndex;
struct SkeletonData;
struct json_value;

struct SkeletonJsonReader {
    AttachmentLoader* loader;
    SkeletonData* data;
};

// A value's place in the text: a key of an object or an index of an array.
struct JsonPlace {
    const JsonPlace* parent;
    const char* key;
    int32_t index;

    JsonPlace Key(const char* name) const { return {this, name, -1}; }
    JsonPlace At(int32_t at) const { return {this, nullptr, at}; }
};

bool SkeletonJson_Fail(const JsonPlace& place, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Absent keys keep the default (or null); a value of another kind fails.
bool SkeletonJson_Object(const json_value* object, const JsonPlace& place, const char* key, json_value** out);
bool SkeletonJson_Array(const json_value* object, const JsonPlace& place, const char* key, json_value** out);
bool SkeletonJson_Text(const json_value* object, const JsonPlace& place, const char* key, const char** out);
// A name that must be there.
bool SkeletonJson_Name(const json_value* object, const JsonPlace& place, const char** out);
bool SkeletonJson_Float(const json_value* object, const JsonPlace& place, const char* key, float fallback, float* out);
bool SkeletonJson_Int(const json_value* object, const JsonPlace& place, const char* key, int32_t fallback,
                      int32_t* out);
// Channels from 0 to 1: red, green, blue, alpha under these four keys.
bool SkeletonJson_Colour(const json_value* object, const JsonPlace& place, const char* const keys[4],
                         SkeletonColour fallback, SkeletonColour* out);
// True when the object has any of the keys.
bool SkeletonJson_HasAny(const json_value* object, const char* const keys[4]);
// An array element that must be an object.
bool SkeletonJson_Element(const json_value* array, const JsonPlace& place, int32_t index, json_value** out);
// A whole array of finite numbers into a new array (null for an empty one).
bool SkeletonJson_Floats(const json_value* array, const JsonPlace& place, float** out, int32_t* count);

extern const char* const kColourKeys[4];
extern const char* const kDarkColourKeys[4];
constexpr SkeletonColour kNoDarkColour = {0.0f, 0.0f, 0.0f, 1.0f};

// Keeps the name in the index under `at`; a second one of the name fails.
bool SkeletonJson_Register(NameIndex* index, const JsonPlace& place, const char* what, const char* name, int32_t at);

bool SkeletonJson_ReadAttachment(SkeletonJsonReader& reader, const json_value* value, const JsonPlace& place,
                                 const char* name, struct Attachment** out);
bool SkeletonJson_ReadAnimation(SkeletonJsonReader& reader, const json_value* value, const JsonPlace& place,
                                int32_t index);
