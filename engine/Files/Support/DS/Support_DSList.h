// ds_list: a growable array of script values. An item may be marked as the
// index of a nested map or list, which the list may own (Support_DSNested.h).
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSValues.h"

class CDS_List : public DsValues {
public:
    CDS_List() = default;
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    void Add(const RValue* value);
    // Before position, 0 <= position <= count; other positions do nothing.
    void Insert(int32_t position, const RValue* value);
    void Delete(int32_t position);
    void Replace(int32_t position, const RValue* value);
    // Overwrites, extending the list; out (when given) gets what the slot held.
    // False, reported, for a negative position or one past the largest list.
    bool Set(int32_t position, const RValue* value, RValue* out);
    RValue* Get(int32_t position) const;
    int32_t Size() const { return count; }
    int32_t FindIndex(const RValue* value) const;
    void Sort(bool ascending);
    void Shuffle();
    // Under the DsMutex: destroys marked nested structures, frees the items
    // (left undefined), keeps the storage, detaches the proxy.
    void Clear();
    // An independent copy of the source, marks included (a marked structure
    // stays its owner's); null clears, itself does nothing.
    void Copy(const CDS_List* source);

    void Write(char** out) const;
    bool Read(const char* text, bool legacy);

    void MarkValues() const;

    int32_t count = 0;
    // Differs from that of every other map or list made in the run.
    const uint64_t serial = DS_NewSerial();
};

// Appends the index of a map or list with its mark (DS_MARK_MAP or
// DS_MARK_LIST), the list owning the structure.
void DsList_AddNested(CDS_List* list, int32_t index, uint32_t mark);

// The list at a list-table index; reports "Data structure with index does not exist." when there is none.
CDS_List* DsList_Get(int32_t index);

// Services for extension DLLs.
int32_t DsList_Create();
void DsList_AddInt64(int32_t list, int64_t value);
void DsList_AddMap(int32_t list, int32_t map);
void DsList_Clear(int32_t list);
