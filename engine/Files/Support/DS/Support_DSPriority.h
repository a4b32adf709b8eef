// ds_priority: pairs of value and priority in storage order; the lowest or
// highest priority is found by a scan in which the earliest entry wins ties.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

class DS_GCProxy;

class CDS_Priority {
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue* value, const RValue* priority);
    // The first entry whose value equals the value; -1 when none.
    int32_t FindValue(const RValue* value) const;
    // The entry with the lowest (or highest) priority, earliest on ties; -1 when empty.
    int32_t FindExtreme(bool highest) const;
    // Releases the entry (its value moved into out when given) and moves the last entry into its place.
    void RemoveAt(int32_t index, RValue* out);
    void SetPriority(int32_t index, const RValue* priority);
    void Clear();
    void Copy(const CDS_Priority* source);
    bool Reserve(int32_t newCapacity);

    void Write(char** out) const;
    bool Read(const char* text, bool legacy);
    void MarkValues() const;

    int32_t count = 0;
    int32_t capacity = 0;
    RValue* values = nullptr;
    RValue* priorities = nullptr;
    DS_GCProxy* proxy = nullptr;
};
