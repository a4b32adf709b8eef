// Skeleton sprites from writer-made SPRT records and from files: both data
// layouts with their page images, the save area before the program's files,
// the payloads and texts that fail with the skeleton report, the atlas
// textures and the start-up error that counts the failures.
#include <cstring>
#include <fstream>

#include "Files/Sprite/Sprite_Add.h"
#include "Files/Sprite/Sprite_Skeleton.h"
#include "tests/animation/SkeletonSpriteTestSupport.h"
#include "tests/sprite/SpriteTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/TempGameFolder.h"

namespace {

using namespace skeletontest;
using spritetest::SpriteGame;
using spritetest::SpriteGameTest;

using SkeletonSprites = SpriteGameTest;

// Null means either that no sprite has this index or that the sprite there has no skeleton, so a
// caller that needs to tell the two apart must look at Sprite_Get itself.
const SkeletonSprite* SkeletonOf(int32_t index)
{
    // The sprite keeps ownership of the skeleton; the pointer is borrowed and must not be used
    // after Sprite_FreeAll.
    const CSprite* sprite = Sprite_Get(index);
    return sprite ? sprite->skeleton : nullptr;
}

// The size of the texture page behind an atlas page.
std::pair<int32_t, int32_t> TextureSize(const SkeletonSprite* skeleton, int32_t page)
{
    // An atlas page without a texture page gives {0, 0}, so a missing texture shows up as a wrong
    // size in the comparison instead of a null dereference.
    const TexturePage* texture = GR_Texture_GetPage(SkeletonSprite_GetAtlasTexture(skeleton, page));
    return texture ? std::pair<int32_t, int32_t>{texture->width, texture->height} : std::pair<int32_t, int32_t>{};
}

// Both layouts go through one load, so a reader that kept something from the first record's layout
// would spoil the second. Sprite indices follow the order of the records: 0 is the version 3
// payload with two pages, 1 the version 1 payload with one.
TEST_F(SkeletonSprites, VersionOneAndThreePayloadsLoadTheirPagesInOrder)
{
    lxdata::SkeletonDesc single = lxdata::SkeletonSample();
    ASSERT_TRUE(Load(SpriteGame(
        {SkeletonRecord("spr_pages", Payload(TwoPageSample(), 3)), SkeletonRecord("spr_single", Payload(single, 1))})));
    EXPECT_EQ(consoles.error.Text(), "");

    const SkeletonSprite* pages = SkeletonOf(0);
    ASSERT_TRUE(SkeletonSprite_IsLoaded(pages));
    EXPECT_EQ(Sprite_Get(0)->type, SPRITE_TYPE_SKELETON);
    // The frame number is a fixed constant for skeleton sprites and does not follow from the
    // number of atlas pages.
    EXPECT_EQ(Sprite_Get(0)->num_subimages, SPRITE_SKELETON_FRAMES);
    EXPECT_EQ(SkeletonSprite_GetAtlasPageCount(pages), 2);
    // The two pages differ in size on purpose: 64 x 32 from the sample and 16 x 8 from the added
    // "badge.png". If the images were attached in the wrong order, the first check would see 16 x
    // 8.
    EXPECT_EQ(TextureSize(pages, 0), (std::pair<int32_t, int32_t>{64, 32}));
    EXPECT_EQ(TextureSize(pages, 1), (std::pair<int32_t, int32_t>{16, 8}));
    EXPECT_EQ(pages->atlas->pages[1]->width, 16);
    EXPECT_EQ(pages->data->animationCount, 2);
    EXPECT_FALSE(SkeletonSprite_IsPremultiplied(pages));

    const SkeletonSprite* one = SkeletonOf(1);
    ASSERT_TRUE(SkeletonSprite_IsLoaded(one));
    EXPECT_EQ(SkeletonSprite_GetAtlasPageCount(one), 1);
    EXPECT_EQ(TextureSize(one, 0), (std::pair<int32_t, int32_t>{64, 32}));
    EXPECT_EQ(Skeleton_LoadErrorCount(), 0);
}

// An index outside the atlas falls back to page 0, while a null skeleton gives -1. The two pages
// must have different textures, or the fallback could not be told from a correct lookup.
TEST_F(SkeletonSprites, AtlasTexturesFallBackToTheFirstPage)
{
    ASSERT_TRUE(Load(SpriteGame({SkeletonRecord("spr_pages", Payload(TwoPageSample()))})));
    const SkeletonSprite* skeleton = SkeletonOf(0);
    const int32_t first = SkeletonSprite_GetAtlasTexture(skeleton, 0);
    const int32_t second = SkeletonSprite_GetAtlasTexture(skeleton, 1);
    EXPECT_GE(first, 0);
    EXPECT_NE(first, second);
    // With two pages the valid indices are 0 and 1, so 2 is the first one past the end and -1 the
    // first one below.
    for (int32_t n : {-1, 2, 100})
        EXPECT_EQ(SkeletonSprite_GetAtlasTexture(skeleton, n), first) << n;
    EXPECT_EQ(SkeletonSprite_GetAtlasTexture(nullptr, 0), -1);
}

// Each failure leaves the sprite a skeleton sprite without data, logs the
// report naming the sprite and counts it; loading goes on.
TEST_F(SkeletonSprites, BrokenPayloadsAndTextsFailWithTheReport)
{
    // The payloads start from the same sound two-page skeleton and differ from it in one thing, so
    // the reason found in the report belongs to that change.
    lxdata::SkeletonPayloadDesc version4 = lxdata::SkeletonPayloadOf(TwoPageSample());
    version4.version = 4;
    lxdata::SkeletonPayloadDesc shortText = lxdata::SkeletonPayloadOf(TwoPageSample());
    // 1 << 30 is 1073741824 bytes, far more than the payload holds, so reading the JSON text would
    // run past its end.
    shortText.jsonLength = 1 << 30;
    lxdata::SkeletonPayloadDesc shortImage = lxdata::SkeletonPayloadOf(TwoPageSample());
    // Emptying the last page's image makes the payload end with that image's four-byte length,
    // which is the word overwritten further down.
    shortImage.pages[1].bytes.clear();
    lxdata::SkeletonPayloadDesc brokenJson = lxdata::SkeletonPayloadOf(TwoPageSample());
    // The text stops inside an open array, so its length is right but its content does not parse.
    brokenJson.json = "{\"bones\": [";
    lxdata::SkeletonDesc climbing = TwoPageSample();
    // A page name that climbs out of its folder is refused even though the page's image travels in
    // the payload. The report is expected to quote the name.
    climbing.pages[1].name = "../p.png";
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        const char* reason;
    };
    // The reason is text that must follow the report's opening. It is empty for the broken JSON,
    // where just the opening is checked. The payload of "spr_image" is filled in below through
    // cases[2], so a case inserted before it must move that index too.
    std::vector<Case> cases = {{"spr_version4", lxdata::BuildSkeletonPayload(version4), "version 4"},
                               {"spr_short", lxdata::BuildSkeletonPayload(shortText), "past the end"},
                               {"spr_image", {}, "past the end"},
                               {"spr_json", lxdata::BuildSkeletonPayload(brokenJson), ""},
                               {"spr_climbing", Payload(climbing), "../p.png"}};
    // The last page record claims more bytes than the file holds.
    cases[2].payload = lxdata::BuildSkeletonPayload(shortImage);
    const uint32_t huge = 1u << 30;
    // The length is the last word of the payload, hence size() - 4. Going through memcpy avoids
    // writing a 32-bit value through a byte pointer that may not be aligned for it.
    memcpy(cases[2].payload.data() + cases[2].payload.size() - 4, &huge, 4);
    for (const Case& c : cases) {
        consoles.error.Clear();
        // Counted before the load, so the difference taken at the end of the pass covers the
        // game's own texture as well as those of both skeletons.
        const int32_t textures = TexturesInUse();
        // The sound record comes after the broken one, so its being loaded shows that the failure
        // did not stop the reading of later sprites.
        ASSERT_TRUE(
            Load(SpriteGame({SkeletonRecord(c.name, c.payload), SkeletonRecord("spr_good", Payload(TwoPageSample()))})))
            << c.name;
        EXPECT_EQ(Sprite_Get(0)->type, SPRITE_TYPE_SKELETON) << c.name;
        EXPECT_FALSE(SkeletonSprite_IsLoaded(SkeletonOf(0))) << c.name;
        EXPECT_TRUE(SkeletonSprite_IsLoaded(SkeletonOf(1))) << c.name;
        const std::string report = "Skeleton Error Detected: " + std::string(c.name) + " - ";
        const std::string text = consoles.error.Text();
        EXPECT_NE(text.find(report), std::string::npos) << c.name << ": " << text;
        // The search starts where the report was found, so a reason printed earlier does not
        // count. If the report is missing, the start is npos and the search fails too, even for
        // the empty reason.
        EXPECT_NE(text.find(c.reason, text.find(report)), std::string::npos) << c.name << ": " << text;
        // The count is 1 in each of the five passes, so it has to start again with a new load and
        // not add up across them.
        EXPECT_EQ(Skeleton_LoadErrorCount(), 1) << c.name;
        // Freeing the sprites must also release textures made for a skeleton that failed halfway,
        // such as the first page of "spr_image". Anything left behind would raise the count above
        // textures + 1.
        Sprite_FreeAll();
        EXPECT_EQ(TexturesInUse(), textures + 1) << c.name << ": only the game's own texture is left";
        // Textures read their images from the game data: they go before it does.
        GR_Texture_FreeAll();
    }
}

// Two of three sprites fail for the same reason but under different names, so the message shows
// which error was kept: it has to name "spr_third", the later one.
TEST_F(SkeletonSprites, StartUpReportsTheCountAndTheLastError)
{
    lxdata::SkeletonPayloadDesc version9 = lxdata::SkeletonPayloadOf(TwoPageSample());
    version9.version = 9;
    ASSERT_TRUE(Load(SpriteGame({SkeletonRecord("spr_first", Payload(TwoPageSample())),
                                 SkeletonRecord("spr_second", lxdata::BuildSkeletonPayload(version9)),
                                 SkeletonRecord("spr_third", lxdata::BuildSkeletonPayload(version9))})));
    ErrorCapture errors;
    Skeleton_ReportLoadErrors();
    // Both failures are gathered into a single message; the details of the earlier one are left to
    // the console.
    ASSERT_EQ(errors.Messages().size(), 1u);
    // rfind with position 0 can match just at the start of the string, so a result of 0 means the
    // message begins with this text.
    EXPECT_EQ(errors.Last().rfind("Skeleton Errors Detected: 2 errors found - last error:\n"
                                  "Skeleton Error Detected: spr_third - skeleton data version 9 is not known\n",
                                  0),
              0u)
        << errors.Last();
    EXPECT_NE(errors.Last().find("\n see console output for further errors"), std::string::npos);

    // Sprites go first and textures second, before another game is loaded, because the textures
    // still read from the data of the first one.
    Sprite_FreeAll();
    GR_Texture_FreeAll();
    ASSERT_TRUE(Load(SpriteGame({SkeletonRecord("spr_first", Payload(TwoPageSample()))})));
    // Without this the message of the first load would still be in the capture and the check for
    // none would fail.
    errors.Clear();
    Skeleton_ReportLoadErrors();
    EXPECT_TRUE(errors.Messages().empty()) << "a load without failures reports nothing";
}

// Files of a skeleton added at run time, in the folder "sk" of the save area
// and of the program's files.
class SkeletonFiles : public ::testing::Test {
protected:
    // An ofstream does not create folders, so both must exist before Write is called.
    void SetUp() override
    {
        std::filesystem::create_directories(area.program / "sk");
        std::filesystem::create_directories(area.save / "sk");
    }
    // gtest calls this before the fixture's members are destroyed, so sprites and textures are
    // gone while the folder and the consoles still exist.
    void TearDown() override
    {
        Sprite_FreeAll();
        GR_Texture_FreeAll();
    }

    // Binary mode matters for the PNG: in text mode Windows would put a carriage return before
    // each byte 0x0A and spoil the image.
    static void Write(const std::filesystem::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    // Writes the skeleton's texts under the name "hero" and one page image beside them. The page
    // width serves as a mark: a test that gives each folder another width can read from the loaded
    // page which image was used.
    static void WriteSkeleton(const std::filesystem::path& folder, const lxdata::SkeletonDesc& skeleton,
                              int32_t pageWidth)
    {
        for (const auto& [name, text] : lxdata::SkeletonFiles(skeleton, "hero"))
            Write(folder / name, text);
        // The image is two rows high, so it needs pageWidth * 2 pixels, 16 for a width of 8. Their
        // values are zero because the tests look at the size and not at the colours.
        const std::vector<uint8_t> png = gfxtest::MakeRGBAPNG(pageWidth, 2,
                                                              std::vector<uint32_t>(size_t(pageWidth) * 2));
        Write(folder / "hero.png", std::string(png.begin(), png.end()));
    }

    TempGameFolder area{"SkeletonFilesTest"};
    ConsoleCapture consoles;
};

TEST_F(SkeletonFiles, TheSaveAreaComesBeforeTheProgramsFiles)
{
    lxdata::SkeletonDesc saved = lxdata::SkeletonSample();
    // The saved copy has one animation and the program's copy two, so the animation count tells
    // which JSON was read, as the page width 4 or 8 does for the image.
    saved.animations.pop_back();
    WriteSkeleton(area.program / "sk", lxdata::SkeletonSample(), 8);
    WriteSkeleton(area.save / "sk", saved, 4);

    CSprite sprite;
    ASSERT_TRUE(sprite.LoadFromFile("sk/hero.json", 1, false, true, false, 0, 0, false));
    EXPECT_EQ(sprite.type, SPRITE_TYPE_SKELETON);
    EXPECT_EQ(sprite.num_subimages, SPRITE_SKELETON_FRAMES);
    ASSERT_TRUE(SkeletonSprite_IsLoaded(sprite.skeleton));
    EXPECT_EQ(sprite.skeleton->data->animationCount, 1);
    EXPECT_EQ(sprite.skeleton->atlas->pages[0]->width, 4) << "the page takes its decoded image's size";
    for (const char* line : {"First region name: torso, x: 0, y: 0\n", "First page name: hero.png, size: 4, 2\n",
                             "Default skin name: default\n"})
        EXPECT_TRUE(consoles.debug.Has(line)) << line << consoles.debug.Text();

    // The save area keeps its other "hero" files, so the set there is now incomplete. The two
    // animations show that the skeleton text then comes from the program's folder.
    std::filesystem::remove(area.save / "sk" / "hero.json");
    CSprite bundled;
    ASSERT_TRUE(bundled.LoadFromFile("sk/hero.json", 1, false, true, false, 0, 0, false));
    EXPECT_EQ(bundled.skeleton->data->animationCount, 2) << "both texts from the program's files";
}

// Pages naming one image, as written or spelled another way, share its one
// texture, which goes once with the sprite.
TEST_F(SkeletonFiles, PagesNamingOneImageShareOneTexture)
{
    lxdata::SkeletonDesc skeleton = lxdata::SkeletonSample();
    lxdata::SkeletonRegionDesc badge;
    badge.name = "badge";
    // The atlas text states 16 x 8 for this page, while the image on disk is 8 pixels wide; the
    // width check below depends on that difference.
    skeleton.pages.push_back({"hero.png", 16, 8, {badge}});
    badge.name = "shield";
    // Another spelling of the same file. Comparing the names as plain strings would miss it and
    // make a second texture.
    skeleton.pages.push_back({"./hero.png", 16, 8, {badge}});
    WriteSkeleton(area.program / "sk", skeleton, 8);
    // The baseline is taken before the load: three pages may add one texture to it, and freeing
    // the skeleton must bring the count back to it.
    const int32_t textures = TexturesInUse();

    CSprite sprite;
    ASSERT_TRUE(sprite.LoadFromFile("sk/hero.json", 1, false, true, false, 0, 0, false));
    const Atlas* atlas = sprite.skeleton->atlas;
    ASSERT_EQ(atlas->pageCount, 3);
    EXPECT_EQ(TexturesInUse(), textures + 1);
    for (int32_t page = 1; page < 3; ++page) {
        EXPECT_EQ(atlas->pages[page]->rendererObject, atlas->pages[0]->rendererObject) << page;
        EXPECT_EQ(atlas->pages[page]->width, 8) << "the shared image's size";
    }
    SkeletonSprite_Free(sprite.skeleton);
    EXPECT_EQ(TexturesInUse(), textures);
}

TEST_F(SkeletonFiles, TextsThatDoNotReadLeaveAnImageLoadThatFails)
{
    // Provides a complete "hero" set, so "hero.png" is there for the sound "broken.atlas" and the
    // cut JSON is what makes that load fail. "missing.json" has no file at all.
    WriteSkeleton(area.program / "sk", lxdata::SkeletonSample(), 8);
    Write(area.program / "sk" / "broken.atlas", lxdata::SkeletonAtlasText(lxdata::SkeletonSample()));
    Write(area.program / "sk" / "broken.json", "{\"bones\": [");
    for (const char* path : {"sk/broken.json", "sk/missing.json"}) {
        consoles.debug.Clear();
        CSprite sprite;
        // Unlike a broken payload in the game data, which leaves a skeleton sprite without data, a
        // failed file load leaves a bitmap sprite with no skeleton.
        EXPECT_FALSE(sprite.LoadFromFile(path, 1, false, true, false, 0, 0, false)) << path;
        EXPECT_EQ(sprite.skeleton, nullptr) << path;
        EXPECT_EQ(sprite.type, SPRITE_TYPE_BITMAP) << path;
    }
    // The loop clears the console before each path and ends with the missing file, so the broken
    // one is loaded again to look at its own log. Its result was already checked in the loop.
    CSprite broken;
    broken.LoadFromFile("sk/broken.json", 1, false, true, false, 0, 0, false);
    EXPECT_TRUE(consoles.debug.Has("Error: ")) << consoles.debug.Text();
}

// The name is found before it is loaded, so a pair beside the game file
// comes with the folder its atlas is read from.
TEST_F(SkeletonFiles, APairAddedByItsBareNameLoads)
{
    // Written straight into the program's folder and not into "sk", so the name passed to
    // Sprite_Add has no folder part from which the atlas could be located.
    WriteSkeleton(area.program, lxdata::SkeletonSample(), 8);
    const int32_t index = Sprite_Add("hero.json", 1, false, true, false, 0, 0);
    ASSERT_GE(index, 0);
    EXPECT_EQ(Sprite_Get(index)->type, SPRITE_TYPE_SKELETON);
    EXPECT_TRUE(SkeletonSprite_IsLoaded(SkeletonOf(index)));
    EXPECT_EQ(SkeletonOf(index)->atlas->pages[0]->width, 8) << "its page image read beside it";
    // The replacement has to resolve the bare name in the same way and keep the sprite at its
    // index.
    EXPECT_TRUE(Sprite_Replace(index, "hero.json", 1, true, true, false, 0, 0));
    EXPECT_EQ(Sprite_Get(index)->type, SPRITE_TYPE_SKELETON);
}

}  // namespace
