// Outside bytes as saved values: every value read must lie whole in the
// buffer, with its counts bounded by the bytes left, and a refused value
// must leave the cursor where it was.
#include <cstdint>
#include <cstdlib>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Buffer/RValueSerialise.h"
#include "tests/fuzz/ValueFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (valuefuzz::Setup(), true);
    (void)ready;
    if (size > (1u << 16))
        return 0;
    for (int32_t type : {BUFFER_FIXED, BUFFER_WRAP}) {
        Buffer_Standard buffer(int32_t(size), type, 4);
        IBuffer::CopyMemoryToBuffer(&buffer, data, int32_t(size), 0, -1, 0, false, false, false);
        for (int32_t values = 0; values < 1024; ++values) {
            const int32_t before = buffer.cursor;
            RValue value;
            RValue_SetUndefined(&value);
            const bool read = RValue_Deserialise(&value, &buffer);
            RValue_Free(&value);
            if (!read) {
                if (buffer.cursor != before)
                    abort();
                break;
            }
        }
    }
    valuefuzz::Collect();
    return 0;
}
