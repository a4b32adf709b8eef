// Conversions between JSON trees, script values and ds structures. Script
// arrays and structs nest by holding each other; ds maps and lists nest by
// the marks of their values. Every conversion that reads or builds ds
// structures holds the DsMutex. Cycles end in a missing value (null) where
// the path would repeat.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

struct json_value;
class CDS_Map;
class CDS_List;

// Script value to JSON: a new value, or a missing one. Containers nested
// deeper than the reader takes back stop the conversion: then *tooDeep is
// set and the result is missing.
json_value* Json_FromRValue(const RValue* value, bool* tooDeep);
// A new JSON object of the entries of the map at the index, in the order the
// map yields them; the same depth rule.
json_value* Json_FromDsMap(int32_t index, bool* tooDeep);
// The script error of a conversion that went too deep, naming the builtin.
void Json_ReportTooDeep(const char* function);

// When the index names a live map: frees *text and stores a new copy of the
// map's JSON text (the caller frees it with MemoryManager_Free). False, with
// *text left alone, when the map nests too deeply.
bool DsMap_ToJsonText(int32_t index, char** text);
// Parses the text: -1 on an error and for a text that is not an object.
// Otherwise a negative index makes a new map and returns its index; another
// index adds the entries to that map and returns -1.
int32_t DsMap_FromJsonText(const char* text, int32_t index);

// json_decode: a new map of the text (a leading byte-order mark skipped);
// a text that is not an object is the value of the key "default", an array
// as it is and anything else as a string. -1 when it cannot be read.
int32_t DsMap_DecodeJson(const char* text);
// A new ds_map (or ds_list) made from a JSON object (or array); its index.
int32_t DsMap_FromJson(json_value* object);
int32_t DsList_FromJson(json_value* array);
void DsMap_FillFromJson(json_value* object, CDS_Map* map);
void DsList_FillFromJson(json_value* array, CDS_List* list);
// A scalar for storing in a ds structure: numbers as reals, null as a null
// pointer, "@i64@...$i64$" strings as int64, other strings as strings.
void DsValue_FromJsonScalar(json_value* value, RValue* out);

// JSON tree to script values: objects become structs, arrays script arrays.
void RValue_FromJson(RValue* out, json_value* value);
