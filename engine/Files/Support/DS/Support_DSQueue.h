// ds_queue: first in, first out, over one array read from head to end.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"
#include "Files/Support/DS/Support_DSValues.h"

class CDS_Queue : public DsValues {
public:
    CDS_Queue() = default;
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue* value);
    // The head value moved into out; false when empty. Compacts the array
    // when the head has passed both 16 and half the end.
    bool Dequeue(RValue* out);
    int32_t Size() const { return end - head; }
    const RValue* Head() const { return end > head ? &items[head] : nullptr; }
    const RValue* Tail() const { return end > head ? &items[end - 1] : nullptr; }
    void Clear();
    void Copy(const CDS_Queue* source);

    void Write(char** out) const;
    bool Read(const char* text, bool legacy);
    void MarkValues() const;

    int32_t end = 0;
    int32_t head = 0;
};
