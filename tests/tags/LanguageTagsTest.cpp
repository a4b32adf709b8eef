// The language table (LANG) and the asset tags (TAGS) with their run-time changes.
#include "Files/Language/Language_Manager.h"
#include "Files/Tags/TagManager.h"
#include "tests/support/DataFileTestSupport.h"

namespace {

using namespace lxdata;

class LanguageTags : public ::testing::Test {
protected:
    // The loaded tables are global, so they are reset on both sides of a test.
    void SetUp() override { ResetLoaderState(); }
    void TearDown() override { ResetLoaderState(); }

    void Load(GameDataFile file)
    {
        m_image = std::make_unique<LoadedImage>(file.Build());
        ASSERT_TRUE(LoadImage(*m_image));
    }
    ConsoleCapture consoles;
    // Keeps the file's bytes alive for the whole test, since the language keys point into them.
    // TearDown runs before members are destroyed, so the reset comes while the image still exists.
    std::unique_ptr<LoadedImage> m_image;
};

TEST_F(LanguageTags, LanguagesPointIntoTheFileAndMissingTextsAreNull)
{
    GameDataFile file = GameWith();
    // "Brief" has one text for two keys, so its second text is the null checked below.
    file.Add("LANG", BuildLanguages({{"yes", "no"}, {{"English", "GB", {"Yes", "No"}}, {"Brief", "XX", {"Y"}}}}));
    Load(std::move(file));
    ASSERT_EQ(g_Languages.languageCount, 2);
    ASSERT_EQ(g_Languages.entryCount, 2);
    EXPECT_EQ(g_Languages.current, 0);
    EXPECT_STREQ(g_Languages.keys[1], "no");
    EXPECT_STREQ(g_Languages.languages[0].region, "GB");
    EXPECT_STREQ(g_Languages.languages[0].texts[1], "No");
    EXPECT_EQ(g_Languages.languages[1].texts[1], nullptr);
    EXPECT_TRUE(GameData_Contains(reinterpret_cast<const uint8_t*>(g_Languages.keys[0]), 1));
}

TEST_F(LanguageTags, LanguagesWithoutEntriesLeaveAnEmptyTable)
{
    GameDataFile file = GameWith();
    // A language is present but there are no keys, and the table then counts no languages and has
    // no current one.
    file.Add("LANG", BuildLanguages({{}, {{"English", "GB", {}}}}));
    Load(std::move(file));
    EXPECT_EQ(g_Languages.current, -1);
    EXPECT_EQ(g_Languages.languageCount, 0);
}

TEST_F(LanguageTags, TagsOfTheFileAndOfRunTimeShareOnePointerPerText)
{
    GameDataFile file = GameWith();
    // A record's id holds the type above bit 24 and the index below: (1 << 24) | 5 is asset 5 of
    // type 1.
    file.Add("TAGS", BuildTags({1, {"red", "blue"}, {{(1 << 24) | 5, {"red"}}, {(1 << 24) | 5, {"blue", "red"}}}}));
    Load(std::move(file));

    const TagList* tags = TagManager_GetTags(5, 1);
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->count, 2) << "a later record of the same asset replaces the earlier one";

    // Of these four, the second "green" and the empty text are dropped, leaving "green" and "red".
    const char* add[] = {"green", "green", "", "red"};
    EXPECT_TRUE(TagManager_AddTags(7, 1, add, 4));
    const TagList* added = TagManager_GetTags(7, 1);
    ASSERT_EQ(added->count, 2);
    // Compares pointers, not letters: "red" added at run time is the same pointer as "red" from
    // the file.
    EXPECT_EQ(added->tags[1], tags->tags[1]);

    const char* mixed[] = {"red", "unknown"};
    // The last argument chooses between all tags (true) and any one of them (false).
    EXPECT_FALSE(TagManager_HasTags(7, 1, mixed, 2, true));
    const char* mixedAny[] = {"red", "unknown"};
    EXPECT_TRUE(TagManager_HasTags(7, 1, mixedAny, 2, false));
    const char* unknown[] = {"unknown"};
    EXPECT_FALSE(TagManager_HasTags(7, 1, unknown, 1, false));

    const char* blue[] = {"blue"};
    EXPECT_TRUE(TagManager_RemoveTags(5, 1, blue, 1));
    // The list fetched earlier is changed in place: "blue" goes and "red" moves to the front.
    EXPECT_EQ(tags->count, 1);
    EXPECT_STREQ(tags->tags[0], "red");
    EXPECT_FALSE(TagManager_ClearTags(9, 1));

    const char* red[] = {"red"};
    int32_t n = 0;
    int32_t* ids = TagManager_GetAssetIds(red, 1, 1, &n);
    ASSERT_EQ(n, 2);
    // Assets 5 and 7 hold "red"; the sum 12 checks both without relying on their order. The caller
    // frees the array.
    EXPECT_EQ(ids[0] + ids[1], 12);
    MemoryManager_Free(ids);
}

}  // namespace
