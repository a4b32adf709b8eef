// ds_stack: last in, first out.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"
#include "Files/Support/DS/Support_DSValues.h"

class CDS_Stack : public DsValues {
public:
    CDS_Stack() = default;
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue* value);
    // The top value moved into out; false when empty.
    bool Pop(RValue* out);
    const RValue* Top() const { return count > 0 ? &items[count - 1] : nullptr; }
    // Releases the entries and frees the array; detaches the proxy.
    void Clear();
    void Copy(const CDS_Stack* source);

    void Write(char** out) const;
    bool Read(const char* text, bool legacy);
    void MarkValues() const;

    int32_t count = 0;
};
