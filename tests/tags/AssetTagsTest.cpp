// Asset lookup by name and the asset tag builtins on a writer-made game with
// one resource of each loaded kind.
#include <algorithm>

#include "Files/Sprite/Sprite_Table.h"
#include "Files/Tags/Asset.h"
#include "Files/Tags/TagManager.h"
#include "Files/TimeLine/TimeLine_Load.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

// Body of both scripts in the test game. The tests only look scripts up and tag them, so it is
// never run; it hands back the result it was given, untouched.
RValue& NoScript(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    return result;
}

// The texts of an array value; "<not a string>" for other elements.
std::vector<std::string> Texts(const Val& value)
{
    std::vector<std::string> texts;
    // A value that is no array gives one odd text instead of an empty list, so comparing with an
    // empty list also proves that an array came back.
    if (value.Kind() != VALUE_ARRAY)
        return {"<not an array>"};
    for (int32_t i = 0; i < Array_GetLength(value.v.arr); ++i) {
        const char* text = RValue_Text(Array_GetItemPtr(value.v.arr, i));
        texts.push_back(text ? text : "<not a string>");
    }
    return texts;
}

// Reads each item's real field without checking its kind, so it suits arrays of numbers only.
// Unlike Texts, a value that is no array gives an empty list; the callers here expect one item, so
// that still fails.
std::vector<double> Reals(const Val& value)
{
    std::vector<double> reals;
    for (int32_t i = 0; value.Kind() == VALUE_ARRAY && i < Array_GetLength(value.v.arr); ++i)
        reals.push_back(Array_GetItemPtr(value.v.arr, i)->real);
    return reals;
}

class AssetTagsTest : public InstancesTest {
protected:
    // Fills the start lists before Start, which builds the game from them. Position gives the
    // index: obj_b is object 1 and room_b is room 1. The first object and the first room are both
    // called "shared", so a lookup of that name has two candidates.
    void StartGame(int32_t majorVersion)
    {
        lxdata::SpriteDesc sprite;
        sprite.name = "spr";
        startSprites = {sprite};
        lxdata::BackgroundDesc background;
        background.name = "bg";
        startBackgrounds = {background};
        // One name has the lxl_Script_ prefix and one has not. The first script is index 100000
        // and answers to "scr" as well as to its full name; the second is 100001.
        startScripts = {{"lxl_Script_scr", NoScript}, {"plain", NoScript}};
        lxdata::RoomDesc other = RoomWith({});
        other.name = "room_b";
        lxdata::RoomDesc shared = RoomWith({});
        shared.name = "shared";
        Start({ObjectNamed("shared"), ObjectNamed("obj_b")}, {shared, other}, majorVersion);
        // Drops what starting the game printed, since tests compare the console's whole text with
        // the lines of their own calls.
        consoles.debug.Clear();
    }

    // Tags, timelines and sprites go before the base tears the game down. Tests count on starting
    // without leftovers: one expects its added timeline at index 0, another that sprite 0 has no
    // tags.
    void TearDown() override
    {
        TagManager_Free();
        TimeLine_FreeAll();
        Sprite_FreeAll();
        InstancesTest::TearDown();
    }
};

TEST_F(AssetTagsTest, NamesGiveTheFirstKindThatKnowsThem)
{
    StartGame(2);
    // The game data has no timeline, so one is made at run time; it takes index 0 and the name
    // __newtimeline0.
    Call("timeline_add");
    struct Case {
        const char* name;
        double index;
        double type;
    };
    // Each row is name, index, type. Object and room "shared" both have index 0, so only type 0
    // shows that the object won over the room (type 3). "SPR" finds nothing because case counts,
    // and an unknown name gives -1 for both answers.
    const Case cases[] = {
        {"shared", 0, 0},
        {"obj_b", 1, 0},
        {"spr", 0, 1},
        {"room_b", 1, 3},
        {"bg", 0, 9},
        {"scr", 100000, 6},
        {"lxl_Script_scr", 100000, 6},
        {"plain", 100001, 6},
        {"__newtimeline0", 0, 8},
        {"nothing", -1, -1},
        {"SPR", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Number(Call("asset_get_index", {Str(c.name)})), c.index) << c.name;
        EXPECT_EQ(Number(Call("asset_get_type", {Str(c.name)})), c.type) << c.name;
    }
    const std::pair<int32_t, int32_t> named[] = {{0, ASSET_OBJECT},  {0, ASSET_SPRITE},      {1, ASSET_ROOM},
                                                 {0, ASSET_TILESET}, {100001, ASSET_SCRIPT}, {0, ASSET_TIMELINE}};
    for (const auto& [index, type] : named)
        EXPECT_NE(Asset_GetName(index, type), nullptr) << type;
    // {5, 0} and {2, 3} are indexes past the two objects and the two rooms; the other pairs are
    // types under which index 0 has no name.
    for (const auto& [index, type] : {std::pair{0, 13}, {0, -1}, {5, 0}, {2, 3}, {0, 2}, {0, 11}, {0, 12}})
        EXPECT_EQ(Asset_GetName(index, type), nullptr) << type;
    // Going from index to name gives the short form, though the script was registered with its
    // prefix.
    EXPECT_STREQ(Asset_GetName(100000, ASSET_SCRIPT), "scr");
    EXPECT_EQ(Text(Call("tileset_get_name", {Real(0)})), "bg");
    EXPECT_EQ(Text(Call("tileset_get_name", {Real(1)})), "<undefined>");
}

TEST_F(AssetTagsTest, OlderGameDataNamesBackgroundsAsType4)
{
    // The major version alone changes the answer: the same background is type 4 here and type 9
    // under version 2, with index 0 in both.
    StartGame(1);
    EXPECT_EQ(Number(Call("asset_get_type", {Str("bg")})), 4);
    EXPECT_EQ(Number(Call("asset_get_index", {Str("bg")})), 0);
}

TEST_F(AssetTagsTest, TagsAreAddedOnceAskedForAndCleared)
{
    StartGame(2);
    EXPECT_EQ(Number(Call("asset_add_tags", {Str("spr"), Str("red")})), 1);
    // The answer tells whether anything changed: "spr" already has "red", and repeating it inside
    // the array adds nothing, so this is 0.
    EXPECT_EQ(Number(Call("asset_add_tags", {Str("spr"), ArrayOf({Str("red"), Str("red")})})), 0);
    // An asset given by number needs its type as third argument, here 6 for a script. The number
    // among the tags is skipped and the two texts around it are still added.
    EXPECT_EQ(Number(Call("asset_add_tags", {Real(100000), ArrayOf({Str("red"), Real(3), Str("big")}), Real(6)})), 1);
    EXPECT_EQ(Texts(Call("asset_get_tags", {Str("spr")})), (std::vector<std::string>{"red"}));
    EXPECT_EQ(Texts(Call("asset_get_tags", {Real(0), Real(1)})), (std::vector<std::string>{"red"}));
    EXPECT_EQ(Texts(Call("asset_get_tags", {Str("scr")})), (std::vector<std::string>{"red", "big"}));

    // asset_has_tags wants every listed tag and asset_has_any_tag just one, so "spr", holding only
    // "red", fails the first and passes the second.
    EXPECT_EQ(Number(Call("asset_has_tags", {Str("scr"), ArrayOf({Str("red"), Str("big")})})), 1);
    EXPECT_EQ(Number(Call("asset_has_tags", {Str("spr"), ArrayOf({Str("red"), Str("big")})})), 0);
    EXPECT_EQ(Number(Call("asset_has_any_tag", {Str("spr"), ArrayOf({Str("big"), Str("red")})})), 1);
    // A tag no asset ever carried.
    EXPECT_EQ(Number(Call("asset_has_tags", {Str("scr"), ArrayOf({Str("red"), Str("never")})})), 0);
    EXPECT_EQ(Number(Call("asset_has_any_tag", {Str("obj_b"), Str("red")})), 0);

    // "scr" carries "red" too, but the type argument keeps only sprites. With -1 below, any type
    // matches, and the id returned is the plain index.
    EXPECT_EQ(Reals(Call("tag_get_asset_ids", {Str("red"), Real(ASSET_SPRITE)})), (std::vector<double>{0}));
    EXPECT_EQ(Reals(Call("tag_get_asset_ids", {Str("big"), Real(-1)})), (std::vector<double>{100000}));
    // An asset with either tag counts, and "scr", which has both, is listed once. Sorting keeps
    // the check free of the order in which assets come back.
    std::vector<std::string> names = Texts(Call("tag_get_assets", {ArrayOf({Str("red"), Str("big")})}));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"scr", "spr"}));

    EXPECT_EQ(Number(Call("asset_remove_tags", {Str("scr"), Str("red")})), 1);
    EXPECT_EQ(Number(Call("asset_remove_tags", {Str("scr"), Str("red")})), 0);
    // Still 1 because "big" was left after "red" went; clearing a name that no asset has gives 0
    // without an error.
    EXPECT_EQ(Number(Call("asset_clear_tags", {Str("scr")})), 1);
    EXPECT_EQ(Texts(Call("asset_get_tags", {Str("scr")})), (std::vector<std::string>{}));
    EXPECT_EQ(Number(Call("asset_clear_tags", {Str("nothing")})), 0);
    EXPECT_TRUE(errors.Messages().empty());
    EXPECT_EQ(consoles.debug.Text(), "");
}

TEST_F(AssetTagsTest, ADeletedAssetIsLeftOutOfTheNames)
{
    StartGame(2);
    Call("asset_add_tags", {Str("spr"), Str("red")});
    Call("asset_add_tags", {Str("shared"), Str("red")});
    Call("sprite_delete", {Real(0)});
    // Makes sure the sprite is really gone, so that its missing name below comes from the
    // deletion.
    ASSERT_FALSE(Sprite_Exists(0));
    EXPECT_EQ(Texts(Call("tag_get_assets", {Str("red")})), (std::vector<std::string>{"shared"}));
}

// One faulty call. The message is matched as a whole, and the builtin it names is not always the
// one called; arrayResult picks an empty array over 0 as the expected default.
struct MisuseCase {
    const char* builtin;
    std::vector<Val> args;
    const char* message;
    bool arrayResult;
};

TEST_F(AssetTagsTest, WrongCountsAndMissingTypesAreReportedWithTheDefaultResult)
{
    StartGame(2);
    // A text leads to its asset and type by itself, but Real(0) could be an object, a sprite or a
    // room, so leaving out the type is an error of its own.
    const MisuseCase cases[] = {
        {"asset_add_tags", {Str("spr")}, "asset_add_tags() - wrong number of arguments", false},
        {"asset_add_tags", {Real(0), Str("red")}, "asset_add_tags() - asset type argument is required", false},
        {"asset_remove_tags", {Str("spr")}, "asset_remove_tags() - wrong number of arguments", false},
        {"asset_remove_tags", {Real(0), Str("red")}, "asset_remove_tags() - asset type argument is required", false},
        {"asset_has_tags", {Str("spr")}, "asset_has_tag() - wrong number of arguments", false},
        {"asset_has_tags", {Real(0), Str("red")}, "asset_has_tag() - asset type argument is required", false},
        {"asset_has_any_tag", {Str("spr")}, "asset_has_any_tag() - wrong number of arguments", false},
        {"asset_has_any_tag", {Real(0), Str("a")}, "asset_has_any_tag() - asset type argument is required", false},
        {"asset_clear_tags", {}, "asset_clear_tags() - wrong number of arguments", false},
        {"asset_clear_tags", {Real(0)}, "asset_clear_tags() - asset type argument is required", false},
        {"asset_get_tags", {Str("spr"), Real(1), Real(1)}, "tag_get_assets() - wrong number of arguments", true},
        {"asset_get_tags", {Real(0)}, "asset_get_tags() - asset type argument is required", true},
        {"tag_get_asset_ids", {Str("red")}, "tag_get_asset_ids() - wrong number of arguments", true},
        {"tag_get_assets", {Str("red"), Real(1)}, "tag_get_assets() - wrong number of arguments", true},
    };
    for (const MisuseCase& c : cases) {
        // Without this, a call that reported nothing could pass on the message of the row before.
        errors.Clear();
        const Val result = Call(c.builtin, c.args);
        EXPECT_EQ(errors.Last(), c.message) << c.builtin;
        if (c.arrayResult) {
            EXPECT_EQ(Texts(result), (std::vector<std::string>{})) << c.builtin;
        } else {
            EXPECT_EQ(Number(result), 0) << c.builtin;
        }
    }
    EXPECT_EQ(TagManager_GetTags(0, ASSET_SPRITE), nullptr) << "nothing was added";
}

TEST_F(AssetTagsTest, BadTagArgumentsPrintTheirLineAndGiveTheDefault)
{
    StartGame(2);
    // Gives "spr" a real tag first, so that the zeros below come from the bad argument and not
    // from an asset without tags.
    Call("asset_add_tags", {Str("spr"), Str("red")});
    EXPECT_EQ(Number(Call("asset_has_tags", {Str("spr"), ArrayOf({})})), 0);
    EXPECT_EQ(Number(Call("asset_has_any_tag", {Str("spr"), Real(5)})), 0);
    EXPECT_EQ(Number(Call("asset_add_tags", {Str("spr"), Real(5)})), 0);
    EXPECT_EQ(Texts(Call("tag_get_assets", {ArrayOf({})})), (std::vector<std::string>{}));
    // One line per call, in call order: an empty array is called invalid, a number is asked to be
    // text. These go to the console only, and the error list stays empty.
    EXPECT_EQ(consoles.debug.Text(),
              "asset_has_tag: array parameter 2 invalid\n"
              "asset_has_tag: parameter 2 should be string or array of strings\n"
              "asset_add_tags: parameter 2 should be string or array of strings\n"
              "tag_get_assets: array parameter 1 invalid\n");
    EXPECT_TRUE(errors.Messages().empty());
}

}  // namespace
