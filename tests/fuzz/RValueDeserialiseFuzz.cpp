// Outside bytes as saved values: every value read must lie whole in the
// buffer, with its counts bounded by the bytes left, and a refused value
// must leave the cursor where it was.
#include <cstdint>
#include <cstdlib>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Buffer/RValueSerialise.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Variable/Variable_Global.h"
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
    // The engine's roots (the struct prototypes) live in the global
    // container; as the loader does, the global object is made in the load
    // generation and remembered there, so that collections keep it.
    g_GC.allocationGeneration = GC_LOAD_GENERATION;
    GCGen_Remember(&g_GC.generations[GC_LOAD_GENERATION], Variable_CreateGlobalObject(0));
    g_GC.allocationGeneration = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (Setup(), true);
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
    // The arrays the reads made and nothing holds any more.
    GC_Collect(GC_GENERATIONS - 1);
    GC_WaitForThread();
    return 0;
}
