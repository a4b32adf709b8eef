// Outside bytes as a font-file font's size (a float, its first four bytes)
// and a text measured with the font (the rest): a size of any bits is
// refused or reaches FreeType in range, and every glyph of a font that is
// made advances by what its 16-bit record holds, never by a wrapped value.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Base/UTF8.h"
#include "Files/Font/Font.h"
#include "Files/Font/Font_Load.h"
#include "Files/Font/Font_Table.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Variable/Variable_GameState.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// Glyphs measured of one text: near the largest size each takes a large render.
constexpr int kMostCharacters = 4;

void Setup()
{
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    g_pOutputConsole = &quiet;
    MemoryManager_Init();
    Font_Init();
    g_GameState.fontTexturePageSize = 1024;
}

void MeasureText(CFontLX* font, const uint8_t* data, size_t size)
{
    char text[4 * kMostCharacters + 1] = {};
    memcpy(text, data, size < sizeof(text) - 1 ? size : sizeof(text) - 1);
    const char* cursor = text;
    for (int i = 0; i < kMostCharacters && *cursor; ++i) {
        if (font->GetAdvance(UTF8_GetChar(&cursor)) < 0)
            abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size < sizeof(float))
        return 0;
    float pointSize;
    memcpy(&pointSize, data, sizeof(pointSize));
    const int32_t index = Font_Add("DejaVuSansMono", pointSize, false, false, 32, 127);
    if (index >= 0) {
        if (!Font_SizeUsable(pointSize))
            abort();
        MeasureText(Font_Get(index), data + sizeof(float), size - sizeof(float));
    }
    Font_FreeAll();
    GR_Texture_FreeAll();
    return 0;
}
