// Outside bytes as a game data file: the pre-scan and the chunk dispatcher
// must end a corrupt file with a message, never read or write outside it.
#include <cstdint>
#include <cstring>

#include "Files/Code/Code_Function.h"
#include "Files/Code/GameLink.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Function/Function_Families.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Sequence/SequenceManager.h"
#include "Lumbrix/GameData.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// Thrown where the loader would end the process.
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
    g_pGlobalContainer = new GCObjectContainer();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size > (1u << 20))
        return 0;
    auto* image = static_cast<uint8_t*>(LX_ALLOC(size + 1, false));
    memcpy(image, data, size);
    try {
        Runner_SetBuiltinRegistrar(InitLXLFunctions);
        GameData_PreScan(image, uint32_t(size));
        LoadGameData();
    } catch (const LoadEnded&) {
    }
    GameData_Free();
    Sequence_FreeAll();
    Function_FreeTable();
    g_pGlobalObject = nullptr;
    MemoryManager_Free(image);
    return 0;
}
