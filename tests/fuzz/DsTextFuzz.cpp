// Outside text as the ds text format of every kind, in every value mode, and
// as the legacy map text: a reader must never read or write outside what it
// was given, nor allocate beyond what the text can hold.
#include <cstdint>
#include <cstring>

#include "Files/Code/GC/GC.h"
#include "Files/Support/DS/Support_DSGrid.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/DS/Support_DSPriority.h"
#include "Files/Support/DS/Support_DSQueue.h"
#include "Files/Support/DS/Support_DSStack.h"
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

// Reads the text, then writes the structure back.
template <typename T, typename... Make>
void ReadAndWrite(const char* text, bool legacy, Make... size)
{
    T structure{size...};
    structure.Read(text, legacy);
    char* written;
    structure.Write(&written);
    MemoryManager_Free(written);
}

void ReadEveryKind(const char* text)
{
    for (bool legacy : {false, true}) {
        ReadAndWrite<CDS_List>(text, legacy);
        ReadAndWrite<CDS_Stack>(text, legacy);
        ReadAndWrite<CDS_Queue>(text, legacy);
        ReadAndWrite<CDS_Priority>(text, legacy);
        ReadAndWrite<CDS_Grid>(text, legacy, 1, 1);
    }
    CDS_Map map;
    map.Read(text);
    char* written;
    map.Write(&written);
    MemoryManager_Free(written);
}

char* HexOf(const uint8_t* data, size_t size)
{
    static const char kDigits[] = "0123456789ABCDEF";
    auto* text = static_cast<char*>(LX_ALLOC(2 * size + 1, true));
    for (size_t i = 0; i < size; ++i) {
        text[2 * i] = kDigits[data[i] >> 4];
        text[2 * i + 1] = kDigits[data[i] & 15];
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size > (1u << 16))
        return 0;
    // The bytes as the text itself, and as the stream behind a text.
    auto* text = static_cast<char*>(LX_ALLOC(size + 1, true));
    memcpy(text, data, size);
    ReadEveryKind(text);
    MemoryManager_Free(text);
    char* hex = HexOf(data, size);
    ReadEveryKind(hex);
    MemoryManager_Free(hex);
    // What the reads made and nothing holds any more.
    GC_Collect(GC_GENERATIONS - 1);
    GC_WaitForThread();
    return 0;
}
