// The ds text format: upper-case hex of a little-endian byte stream that
// starts with a version per kind and holds values in one shared encoding.
// Readers accept the kind's three versions and a caller-chosen legacy value
// encoding, and never trust the text: the counts and sizes of a whole text,
// at every depth together, are held to what its bytes can hold, and array
// nesting is bounded.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"
#include "Files/IO/Files/MemoryStream.h"

// Value encodings: 0 current, 1 legacy (kind, double, string), 2 first
// versions (two-level arrays), 3 second versions.
enum DsValueMode : int32_t {
    DS_MODE_CURRENT = 0,
    DS_MODE_LEGACY = 1,
    DS_MODE_FIRST = 2,
    DS_MODE_SECOND = 3,
};

// First versions of each kind; the writers write first + 2.
constexpr int32_t DS_VERSION_STACK = 101;
constexpr int32_t DS_VERSION_QUEUE = 201;
constexpr int32_t DS_VERSION_LIST = 301;
constexpr int32_t DS_VERSION_MAP = 401;
constexpr int32_t DS_VERSION_PRIORITY = 501;
constexpr int32_t DS_VERSION_GRID = 601;
// Arrays nested deeper than this are written as undefined and end a read.
constexpr int32_t DS_MAX_NESTING = 128;

// A write in progress: the stream with the version already written. Once
// the text would pass the string limit nothing more is written, and the
// size it would have reached is kept for the report.
struct DsTextWriter {
    MemoryStream stream;
    uint64_t passedLimit = 0;
};
void DsTextWriter_Begin(DsTextWriter* writer, int32_t version);
void WriteValue(DsTextWriter* writer, const RValue* value);
void DsTextWriter_WriteInt32(DsTextWriter* writer, int32_t value);
// The hex text of what was written (the caller frees it); the stream is
// freed. Null after the report when the text would pass the string limit.
char* DsTextWriter_Finish(DsTextWriter* writer);

// A read in progress: the decoded bytes, freed with the reader, and the value
// mode of the version.
struct DsTextReader {
    DsTextReader() = default;
    ~DsTextReader() { MemoryStream_Free(&stream); }
    DsTextReader(const DsTextReader&) = delete;
    DsTextReader& operator=(const DsTextReader&) = delete;

    MemoryStream stream{};
    int32_t mode = DS_MODE_CURRENT;
    // The values and array rows, at every depth together, that the rest of
    // the text may still claim: no more than its bytes can hold.
    int64_t budget = 0;
};
// Decodes the text and reads the version; false when it is not one of the kind's three.
bool DsTextReader_Begin(DsTextReader* reader, const char* text, int32_t firstVersion, bool legacy);
// The int32 count read, held to 0..what is left of the text's budget in
// entries of valuesPerEntry values each, and taken from the budget.
int32_t DsTextReader_Count(DsTextReader* reader, int32_t valuesPerEntry);
// Takes that many values from the budget; false (nothing taken) when it
// holds fewer.
bool DsTextReader_Claim(DsTextReader* reader, int64_t values);
// One value that was counted, its arrays' elements taken from the budget.
void DsTextReader_ReadValue(DsTextReader* reader, RValue* out);

// The legacy map text ("f:key,value" entries of hex fields): true when the
// text has that form (second character ':').
bool DsText_IsLegacyMapText(const char* text);
// Appends the entries of a legacy map text; false when an entry is malformed
// (the entries before it stay).
class CDS_Map;
bool DsText_ReadLegacyMap(CDS_Map* map, const char* text);
// The hex pairs from the cursor up to the next ':', ',' or end, decoded into a
// new text; the cursor is left on the ending character. Null for a field that
// is not made of hex pairs.
char* DS_ReadHexField(const char** cursor);
