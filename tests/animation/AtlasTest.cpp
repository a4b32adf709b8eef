// Atlas text into pages and regions, the page hooks, and pages and regions
// made by hand.
#include <cmath>
#include <string>

#include "Files/Animation/Atlas.h"
#include "tests/animation/AnimationTestSupport.h"

namespace animationtest {
namespace {

// Parses atlas text, or builds an atlas by hand, and checks the pages, regions and uvs that
// result. Recording hooks stand in for a renderer: one logs the path of a made page and numbers
// its texture, the other logs the name of a disposed page. The hooks and their log are global, so
// SetUp empties the log and installs the hooks before a test parses anything, and TearDown removes
// them. Each test disposes its own atlas, since the fixture holds none.
class Atlases : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Pages = {};
        Atlas_SetPageHooks(RecordPage, RecordDisposal);
    }
    void TearDown() override { Atlas_SetPageHooks(nullptr, nullptr); }
};

TEST_F(Atlases, PagesAndRegionsComeFromTheTextWithTheirUvs)
{
    // The directory goes in front of the path the hook is given, while the page keeps its bare
    // name.
    Atlas* atlas = ParseAtlas(lxdata::SkeletonAtlasText(lxdata::SkeletonSample()), "art/");
    ASSERT_NE(atlas, nullptr) << Skeleton_LastErrorText();
    ASSERT_EQ(atlas->pageCount, 1);
    const AtlasPage* page = atlas->pages[0];
    EXPECT_STREQ(page->name, "hero.png");
    EXPECT_EQ(page->width, 64);
    EXPECT_EQ(page->height, 32);
    EXPECT_EQ(g_Pages.made, std::vector<std::string>{"art/hero.png"});
    EXPECT_EQ(page->rendererObject, 1) << "the hook's texture";

    ASSERT_EQ(atlas->regionCount, 3);
    const AtlasRegion* torso = Atlas_FindRegion(atlas, "torso");
    ASSERT_NE(torso, nullptr);
    EXPECT_EQ(torso->page, page);
    // A rotated region reports its size upright, 16 x 8, but its uvs span the turned rectangle: 8
    // / 64 = 0.125 across and 16 / 32 = 0.5 down.
    EXPECT_TRUE(torso->rotated);
    EXPECT_EQ(torso->width, 16) << "the size as shown";
    EXPECT_EQ(torso->height, 8);
    EXPECT_EQ(torso->fullWidth, 16);
    // Turned, it covers 8 x 16 pixels of the 64 x 32 page.
    EXPECT_FLOAT_EQ(torso->u2, 0.125f);
    EXPECT_FLOAT_EQ(torso->v2, 0.5f);
    const AtlasRegion* armour = Atlas_FindRegion(atlas, "armour");
    // On the 64 pixel wide page this is x from 8 to 24, starting where the turned torso ends.
    EXPECT_FLOAT_EQ(armour->u, 0.125f);
    EXPECT_FLOAT_EQ(armour->u2, 0.375f);
    EXPECT_FLOAT_EQ(armour->v2, 0.25f);
    EXPECT_EQ(Atlas_FindRegion(atlas, "missing"), nullptr);

    Atlas_Dispose(atlas);
    EXPECT_EQ(g_Pages.disposed, std::vector<std::string>{"hero.png"});
}

TEST_F(Atlases, TrimmedRegionsKeepTheirFullSizeAndOffsetAndLineEndsMayCarryReturns)
{
    // Besides the returns, the text mixes tab and space indents and has a key the parser does not
    // know, which it must skip without failing.
    const std::string text =
        "a.png\r\nsize: 32, 32\r\nface\r\n\tposition: 4,6\r\n  size: 10,12\r\n  full_size: 16,16\r\n"
        "  offset: 3,2\r\n  future: ignored\r\n";
    Atlas* atlas = ParseAtlas(text);
    ASSERT_NE(atlas, nullptr) << Skeleton_LastErrorText();
    const AtlasRegion* face = Atlas_FindRegion(atlas, "face");
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->x, 4);
    EXPECT_EQ(face->y, 6);
    EXPECT_EQ(face->fullWidth, 16);
    EXPECT_EQ(face->fullHeight, 16);
    EXPECT_EQ(face->offsetX, 3);
    EXPECT_EQ(face->offsetY, 2);
    EXPECT_FALSE(face->rotated);
    // The uvs cover the trimmed image and not the full size: (4 + 10) / 32 and (6 + 12) / 32.
    EXPECT_FLOAT_EQ(face->u2, 14.0f / 32.0f);
    EXPECT_FLOAT_EQ(face->v2, 18.0f / 32.0f);
    Atlas_Dispose(atlas);
}

TEST_F(Atlases, AFailureLaterOnDisposesThePagesMadeBeforeItAndMakesNoMore)
{
    const std::string text = "a.png\nsize: 8,8\nok\n  position: 0,0\n  size: 8,8\n\nb.png\nsize: 8,8\nbig\n"
                             "  position: 4,4\n  size: 8,8\n";
    EXPECT_EQ(ParseAtlas(text), nullptr);
    EXPECT_STREQ(Skeleton_LastErrorText(), "atlas line 7: region \"big\" lies outside page \"b.png\"");
    // Only a.png reached the hook: b.png's regions are checked before its page is made. The
    // finished page is disposed again, so a failed parse leaves no texture behind.
    EXPECT_EQ(g_Pages.made, std::vector<std::string>{"a.png"});
    EXPECT_EQ(g_Pages.disposed, std::vector<std::string>{"a.png"});
}

TEST_F(Atlases, PagesAndRegionsMadeByHandAreFoundAndDisposedLikeReadOnes)
{
    Atlas* atlas = Atlas_Create();
    AtlasPage* page = Atlas_AddPage(atlas, "spr_sword", 128, 64, 42);
    // The pixel position follows from the uvs and the page size: x is 0.25 x 128 = 32 and y is 0.5
    // x 64 = 32.
    AtlasRegion* region = Atlas_AddRegion(atlas, page, "sword", 0.25f, 0.5f, 0.75f, 1.0f, 64, 32);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(Atlas_FindRegion(atlas, "sword"), region);
    EXPECT_EQ(region->page->rendererObject, 42);
    EXPECT_EQ(region->fullWidth, 64);
    EXPECT_EQ(region->fullHeight, 32);
    EXPECT_EQ(region->x, 32);
    EXPECT_EQ(region->y, 32);
    EXPECT_FALSE(region->rotated);
    EXPECT_TRUE(g_Pages.made.empty()) << "a page made by hand has its texture already";
    Atlas_Dispose(atlas);
    // The disposal hook does run for a page made by hand, although the making hook did not.
    EXPECT_EQ(g_Pages.disposed, std::vector<std::string>{"spr_sword"});
}

// Regions are found through a name index: every one of many, the first of a
// name given twice, and none for a name that is absent or null.
TEST_F(Atlases, RegionsAreFoundByNameTheFirstOfARepeatedName)
{
    std::string text = "a.png\nsize: 256,256\n";
    // One-pixel regions fill rows of 256, so r17 lies at (17, 0) and the last, r4999, at (135,
    // 19), inside the page.
    for (int32_t i = 0; i < 5000; ++i)
        text += "r" + std::to_string(i) + "\n  position: " + std::to_string(i % 256) + "," + std::to_string(i / 256) +
            "\n  size: 1,1\n";
    // The repeat lies at x 200, so the x found below tells which of the two was returned.
    text += "r17\n  position: 200,200\n  size: 2,2\n";
    Atlas* atlas = ParseAtlas(text);
    ASSERT_NE(atlas, nullptr) << Skeleton_LastErrorText();
    ASSERT_EQ(atlas->regionCount, 5001);
    // Compares pointers, so a lookup that gave another region would fail. ASSERT stops at the
    // first miss instead of reporting thousands.
    for (int32_t i = 0; i < 5000; ++i)
        ASSERT_EQ(Atlas_FindRegion(atlas, atlas->regions[i]->name), atlas->regions[i]) << i;
    EXPECT_EQ(Atlas_FindRegion(atlas, "r17")->x, 17) << "the first region of the name";
    EXPECT_EQ(Atlas_FindRegion(atlas, "r5000"), nullptr);
    EXPECT_EQ(Atlas_FindRegion(atlas, nullptr), nullptr);
    // Added after the lookups above, so the index must also take in regions that arrive once it
    // has been used.
    AtlasRegion* made = Atlas_AddRegion(atlas, atlas->pages[0], "by hand", 0, 0, 1, 1, 4, 4);
    EXPECT_EQ(Atlas_FindRegion(atlas, "by hand"), made);
    EXPECT_EQ(Atlas_FindRegion(nullptr, "r0"), nullptr);
    Atlas_Dispose(atlas);
}

}  // namespace
}  // namespace animationtest
