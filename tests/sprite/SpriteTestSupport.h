// Shared fixtures of the sprite tests: writer-made games with sprites
// loaded as start-up loads them, and run-time sprites made from pixel rows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "tests/support/DataFileTestSupport.h"

namespace spritetest {

// Thrown where the loader would end the process.
struct LoadEnded { };

[[noreturn]] inline void ThrowInsteadOfExit(int)
{
    throw LoadEnded{};
}

constexpr uint32_t kSolid = 0xFF0000FFu;  // opaque red
constexpr uint32_t kClear = 0x00000000u;

// Pixels from rows of text: '#' opaque red, anything else clear.
inline std::vector<uint32_t> PixelRows(const std::vector<std::string>& rows)
{
    std::vector<uint32_t> pixels;
    for (const std::string& row : rows)
        for (char c : row)
            pixels.push_back(c == '#' ? kSolid : kClear);
    return pixels;
}

// A run-time sprite cut from a strip of rows, keeping the alpha.
inline std::unique_ptr<CSprite> StripSprite(const std::vector<std::string>& rows, int32_t frames = 1,
                                            int32_t xorigin = 0, int32_t yorigin = 0, bool useMask = true)
{
    auto sprite = std::make_unique<CSprite>();
    const std::vector<uint32_t> pixels = PixelRows(rows);
    sprite->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), int32_t(rows[0].size()),
                           int32_t(rows.size()), frames, useMask, true, false, xorigin, yorigin, true);
    return sprite;
}

// A game with a GEN8 of the given major version, a 2 x 2 page and the sprites.
inline lxdata::GameDataFile SpriteGame(const std::vector<std::optional<lxdata::SpriteDesc>>& sprites,
                                       int32_t majorVersion = 2)
{
    lxdata::GameHeaderDesc header;
    header.majorVersion = majorVersion;
    lxdata::GameDataFile file;
    file.Add("GEN8", lxdata::BuildGameHeader(header)).Add("OPTN", lxdata::BuildOptions({}));
    file.Add("SPRT", lxdata::BuildSprites(sprites));
    file.Add("TPAG",
             lxdata::BuildTexturePages(
                 {{"frame0", 0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0}, {"frame1", 0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0}}));
    file.AddStringTable();
    file.Add("TXTR", lxdata::BuildTextures({{0, 0, lxdata::RawImage(2, 2, 0xFFFFFFFFu)}}));
    return file;
}

class SpriteGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedVersion2 = g_GameVersion2;
        Sprite_FreeAll();
        ResetLoaderState();
        GameData_SetExitFunction(ThrowInsteadOfExit);
    }
    void TearDown() override
    {
        Sprite_FreeAll();
        GR_Texture_FreeAll();
        image.reset();
        ResetLoaderState();
        GameData_SetExitFunction(nullptr);
        g_GameVersion2 = savedVersion2;
    }

    // Loads the file; false when the load failed or ended.
    bool Load(const lxdata::GameDataFile& file)
    {
        image = std::make_unique<LoadedImage>(file.Build());
        try {
            return LoadImage(*image);
        } catch (const LoadEnded&) {
            return false;
        }
    }

    ConsoleCapture consoles;
    std::unique_ptr<LoadedImage> image;
    bool savedVersion2 = false;
};

}  // namespace spritetest
