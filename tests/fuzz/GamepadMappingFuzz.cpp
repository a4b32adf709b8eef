// Outside text as hardware mapping lines: the parser must never read past a
// value or a line, and whatever it makes must write back.
#include <cstdint>
#include <cstring>

#include "Files/Input/GamepadMapping.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

void Setup()
{
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    g_pOutputConsole = &quiet;
}

void ParseAndWrite(const char* line)
{
    GamepadMapping* mapping = GamepadMapping_Parse(line);
    if (!mapping)
        return;
    char* written = mapping->ToString();
    GamepadMapping* again = GamepadMapping_Parse(written);
    MemoryManager_Free(written);
    GamepadMapping_Free(again);
    GamepadMapping_Free(mapping);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size > (1u << 16))
        return 0;
    // Each line on its own, in an allocation of exactly its length.
    size_t start = 0;
    while (start <= size) {
        size_t end = start;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        auto* line = static_cast<char*>(LX_ALLOC(end - start + 1, false));
        memcpy(line, data + start, end - start);
        line[end - start] = '\0';
        ParseAndWrite(line);
        MemoryManager_Free(line);
        start = end + 1;
    }
    return 0;
}
