// Outside bytes as a game data file whose first chunk is EXTN: the reader
// must end a corrupt chunk with a message, never read outside the file.
#include <cstdint>
#include <cstring>

#include "Files/Extension/Extension.h"
#include "Files/Extension/Extension_Load.h"
#include "Lumbrix/GameData.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// The chunk body after "FORM", the length, the tag and the size.
constexpr size_t kBody = 16;

struct LoadEnded { };

[[noreturn]] void ThrowInsteadOfExit(int)
{
    throw LoadEnded{};
}

void Setup()
{
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    g_pOutputConsole = &quiet;
    GameData_SetExitFunction(ThrowInsteadOfExit);
    memcpy(g_GameDataChunkTag, "EXTN", 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size < kBody || size > (1u << 20))
        return 0;
    auto* image = static_cast<uint8_t*>(LX_ALLOC(size, false));
    memcpy(image, data, size);
    GameData_SetImage(image, uint32_t(size));
    try {
        Extension_Load(image + kBody, uint32_t(size - kBody), image);
    } catch (const LoadEnded&) {
    }
    Extension_Free();
    GameData_SetImage(nullptr, 0);
    MemoryManager_Free(image);
    return 0;
}
