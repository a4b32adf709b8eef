// Outside bytes as a game data file whose SHDR chunk is read on its own,
// without a device: the shader records and their precompiled records must
// end a corrupt file with a message or leave the shader invalid, never read
// outside the file.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Files/Shader/Shader.h"
#include "Files/Shader/Shader_Load.h"
#include "Lumbrix/GameData.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

struct LoadEnded { };

[[noreturn]] void ThrowInsteadOfExit(int)
{
    throw LoadEnded{};
}

void Setup()
{
    MemoryManager_Init();
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    g_pOutputConsole = &quiet;
    GameData_SetExitFunction(ThrowInsteadOfExit);
}

uint32_t Word(const uint8_t* image, uint32_t at)
{
    uint32_t value;
    memcpy(&value, image + at, 4);
    return value;
}

// The first SHDR chunk's header, or 0.
uint32_t ShaderChunk(const uint8_t* image, uint32_t size)
{
    for (uint64_t at = 8; at + 8 <= size; at += 8ull + Word(image, uint32_t(at + 4))) {
        if (memcmp(image + at, "SHDR", 4) == 0)
            return uint32_t(at);
    }
    return 0;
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
    const uint32_t chunk = ShaderChunk(image, uint32_t(size));
    const uint32_t body = chunk ? chunk + 8 : 0;
    if (chunk) {
        GameData_SetImage(image, uint32_t(size));
        const uint32_t bodySize = uint32_t(std::min<uint64_t>(Word(image, chunk + 4), size - body));
        try {
            Shader_LoadChunk(image + body, bodySize, image);
            for (int32_t i = 0; i < g_ShaderCount; ++i)
                (void)Shader_GetName(i);
        } catch (const LoadEnded&) {
        }
        Shader_FreeAll();
        GameData_SetImage(nullptr, 0);
    }
    MemoryManager_Free(image);
    return 0;
}
