// Outside bytes as a code body: the checker refuses what it must and never
// reads past the body, and the inline forms of the fast loop are bound only
// over bodies it accepts; both read every instruction they bind.
#include <cstdint>
#include <cstring>

#include "Files/Code/VM/VM.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (MemoryManager_Init(), true);
    (void)ready;
    const size_t bytes = size & ~size_t(3);
    if (bytes == 0)
        return 0;
    auto* code = static_cast<uint8_t*>(LX_ALLOC(bytes, false));
    memcpy(code, data, bytes);
    auto* buffer = new VMBuffer(code, int32_t(bytes), 0, 0);
    buffer->ownsCode = true;
    {
        ErrorSuppressScope quiet;
        (void)VMBuffer_Prepare(buffer);
    }
    delete buffer;
    return 0;
}
