// Outside bytes as a game data file whose first chunk is EXTN: the reader
// must end a corrupt chunk with a message, never read outside the file. A
// chunk that loads goes through the start-up, whose function index must hold
// every id of its library functions at a cost the file's functions bound.
#include <cstdint>
#include <cstring>

#include "Files/Extension/Extension.h"
#include "Files/Extension/Extension_Load.h"
#include "Files/Extension/Extension_Start.h"
#include "Files/Support/Win32/DLL_Function.h"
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

// Every library function with an id of 0 or more has its id in the index.
void CheckIndex()
{
    for (int32_t p = 0; p < g_ExtensionPackages.count; ++p) {
        const CExtensionPackage* package = g_ExtensionPackages.packages[p];
        if (!package || (package->label && strcmp(package->label, EXTENSION_LABEL_BUILTIN) == 0))
            continue;
        for (int32_t f = 0; f < package->files.count; ++f) {
            const CExtensionFile* file = package->files.items[f];
            const char* dot = file->fileName ? strrchr(file->fileName, '.') : nullptr;
            if (dot && strncmp(dot + 1, "lxl", 3) == 0)
                continue;
            for (int32_t i = 0; i < file->functions.count; ++i) {
                const int32_t id = file->functions.items[i]->id;
                if (id >= 0 && !Extension_FindIndexEntry(id))
                    __builtin_trap();
            }
        }
    }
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
        Extension_Prepare();
        CheckIndex();
    } catch (const LoadEnded&) {
    }
    Extension_Free();
    DLL_FreeTable();
    GameData_SetImage(nullptr, 0);
    MemoryManager_Free(image);
    return 0;
}
