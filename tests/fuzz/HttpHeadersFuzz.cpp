// Outside bytes as the raw headers of an HTTP response: the parser must
// never read or write outside the text, whatever its line breaks and colons.
#include <cstdint>
#include <cstring>

#include "Files/Code/GC/GC.h"
#include "Files/IO/AsyncRequest.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

void Setup()
{
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    g_pOutputConsole = &quiet;
    GC_SetThreadedFreeing(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size > (1u << 16))
        return 0;
    auto* text = static_cast<char*>(LX_ALLOC(size + 1, true));
    memcpy(text, data, size);
    // The list owns the record; the game end deletes it with its header map.
    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, true);
    HttpRequest_ParseHeaders(record, text);
    MemoryManager_Free(text);
    Async_FreeAll();
    return 0;
}
