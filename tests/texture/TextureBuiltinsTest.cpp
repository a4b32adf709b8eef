// The sprite, tile-set and texture information builtins and the texture-group
// builtins through the builtin table, on a writer-made game with texture
// groups: sprite descriptions, texture coordinates of every kind of texture
// value, the global texture scale, pages set up and released by page and by
// group, and the console lines about texture traffic.
#include "Files/Code/Code_Function.h"
#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Function/Layer/Layer_Register.h"
#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics/Texture/Graphics_TextureLog.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Object/Instance.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Lumbrix/GameHeader.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/DrawTestSupport.h"

namespace {

using namespace drawtest;

// The eight numbers are left, top, right and bottom as fractions of the texture, then the trim
// offsets in pixels, then the kept share of the frame's width and height. This value is an
// untrimmed image that fills its texture.
constexpr const char* kWhole = "[ 0,0,1,1,0,0,1,1 ]";

class TextureBuiltins : public DrawStageTest {
protected:
    void TearDown() override
    {
        // The debug level and the scale are globals that tests here change through the builtins.
        // Without the reset, a scale of 4 or a level of 2 would carry over into the next test of
        // the same process.
        g_TextureDebugLevel = 0;
        g_TextureGlobalScale = 1;
        DrawStageTest::TearDown();
    }

    // Texture 0 (64 x 32) holds the entry "page" at (16, 8); texture 1
    // (16 x 4) the three frames of sprite 0, the last one trimmed; texture 2
    // (8 x 8) the tile set 0. Sprite 1 has no frames, tile set 1 is an empty
    // slot. Groups: "Default" with texture 0, sprite 0 and tile set 0;
    // "Level" with texture 1 and font 3. Texture 2 is in no group. With a
    // device the pages come after the device's own, so tests ask for them.
    void Load()
    {
        // The major version has to be set before the file is read, since the builtin rows that
        // Register adds depend on it.
        lxdata::GameHeaderDesc header;
        header.majorVersion = 2;
        lxdata::GameDataFile file = GameWith(header);
        // After the name come the position and size on the page, the trim offset and trimmed size,
        // the full frame size and the texture record. So "f2" is a 3 x 4 cut at (8, 0), placed one
        // column into a frame 6 wide.
        file.Add("TPAG",
                 lxdata::BuildTexturePages({{"page", 16, 8, 32, 16, 0, 0, 32, 16, 32, 16, 0},
                                            {"f0", 0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 1},
                                            {"f1", 4, 0, 4, 4, 0, 0, 4, 4, 4, 4, 1},
                                            {"f2", 8, 0, 3, 4, 1, 0, 3, 4, 6, 4, 1},
                                            {"ts", 0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 2}}));
        // The lists after each name are textures, sprites, one left empty here, fonts and tile
        // sets. Load adds no font, so font 3 is just a number in the list.
        file.Add("TGIN",
                 lxdata::BuildTextureGroups({{"Default", {0}, {0}, {}, {}, {0}}, {"Level", {1}, {}, {}, {3}, {}}}));
        // The image sizes matter to the tests: 16 x 4 turns the frame positions into fractions,
        // and 8 x 8 lets the tile set entry cover its texture completely.
        file.Add("TXTR",
                 lxdata::BuildTextures({{0, 0, lxdata::RawImage(64, 32, 0xFFFFFFFF)},
                                        {0, 0, lxdata::RawImage(16, 4, 0xFF0000FF)},
                                        {0, 0, lxdata::RawImage(8, 8, 0xFF00FF00)}}));
        lxdata::SpriteDesc three;
        three.name = "spr_three";
        three.width = 6;
        three.height = 4;
        three.frames = {"f0", "f1", "f2"};
        lxdata::SpriteDesc empty;
        empty.name = "spr_empty";
        // Frames name their page entries, so these strings must match the names given to TPAG
        // above.
        file.Add("SPRT", lxdata::BuildSprites({three, empty}));
        lxdata::BackgroundDesc tiles;
        tiles.name = "ts_ground";
        tiles.entry = "ts";
        file.Add("BGND", lxdata::BuildBackgrounds({tiles, std::nullopt}));
        // The loaded image is kept in a fixture member and not in a local, because page entries,
        // whose addresses the builtins hand out, are used after Load returns.
        image = std::make_unique<LoadedImage>(file.Build());
        ASSERT_TRUE(LoadImage(*image)) << consoles.error.Text();
        Register();
    }

    // After the header is read, so that the rows of version 2 data are there.
    static void Register()
    {
        // The container and the builtin table outlive a single test, so each step asks first
        // whether its work was done before. One known name stands for a whole set of builtins, and
        // the id found is not used.
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
        int32_t id;
        if (!Function_Find("string", &id))
            InitMathFunctions();
        if (!Function_Find("texture_get_uvs", &id))
            InitGraphicFunctions();
        if (!Function_Find("object_exists", &id))
            InitResourceFunctions();
        // The texture-group rows have a check of their own: "object_exists" can be in the table
        // already while these rows are not, and then InitResourceFunctions would not be called
        // again.
        if (!Function_Find("texture_is_ready", &id))
            Function_AddRows(g_ResourceTextureGroupRows);
        if (!Function_Find("tileset_get_uvs", &id))
            LayerFunctions_Init();
    }

    // Makes a pointer value from any number, so that tests can pass texture values that no builtin
    // handed out, such as -1 or the address of an unrelated variable.
    static Val Pointer(int64_t value) { return Typed(VALUE_PTR, value); }

    // The pages of "Level" and of the tile set.
    static int32_t LevelPage()
    {
        // The page number is asked for and not written as 1, because with a device open the file's
        // pages are numbered after the device's own.
        const Val pages = Call("texturegroup_get_textures", {Str("Level")});
        return int32_t(RValue_GetReal(Array_GetItemPtr(pages.v.arr, 0)));
    }
    static int32_t TileSetPage()
    {
        // The builtin's pointer value is the address of the page entry itself, so the page number
        // can be read from its texture field.
        const Val texture = Call("tileset_get_texture", {Real(0)});
        return reinterpret_cast<const TexturePageEntry*>(uintptr_t(texture.v.v64))->texture;
    }

    std::vector<std::string> Reports(const char* name, std::initializer_list<Val> args, const char* shown)
    {
        errors.Clear();
        EXPECT_EQ(Show(Call(name, args)), shown) << name;
        return errors.Messages();
    }
};

// Gives null both for a value that is not an object and for a missing member. Asking HasMember
// first separates a missing member from one that is there but holds undefined, as "nineslice"
// does.
const RValue* MemberOf(const Val& value, const char* name)
{
    if (value.Kind() != VALUE_OBJECT || !value.v.obj->HasMember(name))
        return nullptr;
    return VXObjectBase_FindMemberByName(value.v.obj, name);
}

// Returns a copy made with RValue_Copy, so the result does not point into the object. A missing
// member leaves the value as it was constructed; where presence matters, check with MemberOf.
Val MemberVal(const Val& value, const char* name)
{
    Val copy;
    if (const RValue* member = MemberOf(value, name))
        RValue_Copy(&copy.v, member);
    return copy;
}

TEST_F(TextureBuiltins, SpriteInfoDescribesTheSpriteAndEachFramesEntry)
{
    Load();
    const Val info = Call("sprite_get_info", {Real(0)});
    ASSERT_EQ(info.Kind(), VALUE_OBJECT);
    // Only presence is checked in this loop; chosen values follow below.
    for (const char* name :
         {"width",       "height",     "xoffset",  "yoffset",    "transparent", "smooth",   "preload",
          "type",        "bbox_left",  "bbox_top", "bbox_right", "bbox_bottom", "name",     "num_subimages",
          "frame_speed", "frame_type", "use_mask", "num_masks",  "frames",      "nineslice"})
        EXPECT_NE(MemberOf(info, name), nullptr) << name;
    // These members must be missing altogether, not present with an undefined value, which is why
    // the pointer is compared and not the kind.
    for (const char* name : {"messages", "frame_info", "num_atlas"})
        EXPECT_EQ(MemberOf(info, name), nullptr) << name;
    EXPECT_EQ(Text(MemberVal(info, "name")), "spr_three");
    EXPECT_EQ(Number(MemberVal(info, "num_subimages")), 3);
    // The sprite description in Load sets neither a speed nor a speed type, and both then read as
    // -1.
    EXPECT_EQ(Number(MemberVal(info, "frame_speed")), -1);
    EXPECT_EQ(Number(MemberVal(info, "frame_type")), -1);
    // The loop above has shown that the member exists, so undefined is its stored value here.
    EXPECT_EQ(MemberVal(info, "nineslice").Kind(), VALUE_UNDEFINED);
    const Val frames = MemberVal(info, "frames");
    ASSERT_EQ(frames.Kind(), VALUE_ARRAY);
    ASSERT_EQ(Array_GetLength(frames.v.arr), 3);
    struct Field {
        const char* name;
        double value;
    };
    // These are the numbers Load wrote for "f2": a 3 x 4 cut at x 8, one column into a 6 x 4
    // frame. Texture is the plain record number 1, as no device is open to take page numbers
    // first.
    const Field last[] = {{"x", 8},
                          {"y", 0},
                          {"w", 3},
                          {"h", 4},
                          {"x_offset", 1},
                          {"y_offset", 0},
                          {"crop_width", 3},
                          {"crop_height", 4},
                          {"original_width", 6},
                          {"original_height", 4},
                          {"texture", 1}};
    Val frame;
    RValue_Copy(&frame.v, Array_GetItemPtr(frames.v.arr, 2));
    for (const Field& field : last)
        EXPECT_EQ(Number(MemberVal(frame, field.name)), field.value) << field.name;
    // Frame 1 starts at x 4, which shows that the items follow the sprite's frame order and are
    // not one entry repeated.
    RValue_Copy(&frame.v, Array_GetItemPtr(frames.v.arr, 1));
    EXPECT_EQ(Number(MemberVal(frame, "x")), 4);

    // A missing sprite gives undefined without an error message, unlike sprite_get_uvs and
    // sprite_get_texture, which report it.
    EXPECT_EQ(Call("sprite_get_info", {Real(9)}).Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(TextureBuiltins, EveryKindOfTextureValueHasItsCoordinates)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    Load();
    // Frame 2 lies at x 8 to 11 of 16, so left is 8/16 = 0.50 and right 11/16 = 0.6875, shown as
    // 0.69. It is trimmed by one column, and 3 of its 6 columns are kept, which gives 1 and 0.50
    // further on.
    const char* lastFrame = "[ 0.50,0,0.69,1,1,0,0.50,1 ]";
    const Val entry = Call("sprite_get_texture", {Real(0), Real(2)});
    EXPECT_EQ(entry.Kind(), VALUE_PTR);
    EXPECT_EQ(Show(Call("texture_get_uvs", {entry})), lastFrame);
    EXPECT_EQ(Show(Call("sprite_get_uvs", {Real(0), Real(2)})), lastFrame);
    // A frame number past the end wraps around: 3 modulo 3 frames is frame 0, so both calls must
    // agree.
    EXPECT_EQ(Show(Call("sprite_get_uvs", {Real(0), Real(3)})), Show(Call("sprite_get_uvs", {Real(0), Real(0)})));
    // Frame 0 takes 4 of the 16 columns, hence 0.25, and is untrimmed.
    EXPECT_EQ(Show(Call("sprite_get_uvs", {Real(0), Real(0)})), "[ 0,0,0.25,1,0,0,1,1 ]");
    EXPECT_EQ(Show(Call("sprite_get_uvs", {Real(1), Real(0)})), kWhole) << "a sprite without frames";
    // The width is 1 although the entry covers 3 of 16 columns, so this builtin does not measure
    // the entry's own rectangle.
    EXPECT_EQ(Number(Call("texture_get_width", {entry})), 1);

    const Val surface = Call("surface_create", {Real(8), Real(8)});
    const Val surfaceTexture = Call("surface_get_texture", {surface});
    // A value no page entry has, as made with ptr(), is never read.
    const int64_t forged = int64_t(reinterpret_cast<uintptr_t>(&g_TextureDebugLevel));
    // None of the three is the address of a page entry: a plain -1, a surface's texture and the
    // address of an int. All fall back to the whole texture, without an error.
    for (const Val& value : {Pointer(-1), surfaceTexture, Pointer(forged)})
        EXPECT_EQ(Show(Call("texture_get_uvs", {value})), kWhole);
    EXPECT_EQ(Number(Call("texture_get_width", {Pointer(forged)})), 1);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(TextureBuiltins, ANegativeFrameIsTheCallersImageIndex)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::ObjectDesc holder = ObjectNamed("holder");
    StartGame(HeaderOfSize(16, 16), {holder}, {RoomWith({Placed(0, 100001)})}, {SolidSprite{{1, 2, 3}}});
    // This test starts its game through StartGame and not through Load, so the builtins have to be
    // registered here, again after the header is known.
    Register();
    CInstance* instance = Instance_FindById(100001);
    instance->SetSpriteIndex(0);
    // The fraction is cut off, not rounded: 2.7 has to select frame 2.
    instance->imageIndex = 2.7f;
    // The instance is passed as the caller, because the frame number -1 is replaced by the
    // caller's image index.
    const Val result = CallOn(instance, nullptr, "sprite_get_uvs", {Real(0), Real(-1)});
    const Val frame2 = Call("sprite_get_texture", {Real(0), Real(2)});
    EXPECT_EQ(Show(result), Show(Call("texture_get_uvs", {frame2})));
    // Frames 1 and 2 must hand out different entries; otherwise frame 2 would be no distinct
    // choice.
    EXPECT_NE(Show(Call("sprite_get_texture", {Real(0), Real(1)})), Show(frame2));
}

// A copied sprite's frames are entries of its own: read while it lives.
TEST_F(TextureBuiltins, EntriesTheRuntimeMadeAreKnownUntilFreed)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    Load();
    const auto copy = int32_t(Number(Call("sprite_duplicate", {Real(0)})));
    ASSERT_GE(copy, 0);
    const CSprite* sprite = Sprite_Get(copy);
    // The copy has to own its frames, or the entry checked below would be the original sprite's,
    // which comes from the file.
    ASSERT_TRUE(sprite->owns_frames);
    const TexturePageEntry* last = sprite->frames[2];
    EXPECT_TRUE(GR_TPE_IsKnown(last));
    const Val texture = Call("sprite_get_texture", {Real(copy), Real(2)});
    EXPECT_EQ(texture.v.v64, int64_t(reinterpret_cast<uintptr_t>(last)));
    // The expected right edge is worked out in float and widened afterwards, because the
    // comparison below is exact and a division in double could differ in the last digits.
    const double right = double(float(last->x + last->crop_width) / float(GR_Texture_Get(last->texture)->width));
    EXPECT_EQ(Number(Call("array_get", {Call("texture_get_uvs", {texture}), Real(2)})), right);
    // Entries from the file are known in the same way as those made at run time.
    EXPECT_TRUE(GR_TPE_IsKnown(Sprite_Get(0)->frames[2]));
    Call("sprite_delete", {Real(copy)});
    // After the delete the pointer must not be read any more. Only its address is asked about, and
    // it has to be gone from the known entries.
    EXPECT_FALSE(GR_TPE_IsKnown(last));
}

TEST_F(TextureBuiltins, TileSetsHandOutTheirEntryAndReportAnEmptySlot)
{
    Load();
    const Val texture = Call("tileset_get_texture", {Real(0)});
    EXPECT_EQ(texture.Kind(), VALUE_PTR);
    // The entry is 8 x 8 at (0, 0) of an 8 x 8 texture, so the direct call and the way through the
    // texture value both give the whole.
    EXPECT_EQ(Show(Call("tileset_get_uvs", {Real(0)})), kWhole);
    EXPECT_EQ(Show(Call("texture_get_uvs", {texture})), kWhole);
    const char* message = "Trying to get texture from non-existing background.";
    for (const char* name : {"tileset_get_texture", "tileset_get_uvs"}) {
        // Clearing inside the loop makes each call answer for exactly one message.
        errors.Clear();
        EXPECT_EQ(Call(name, {Real(1)}).Kind(), VALUE_UNDEFINED) << name;
        EXPECT_EQ(errors.Messages(), std::vector<std::string>{message}) << name;
    }
    errors.Clear();
    // Sprite 9 does not exist. Each of the two calls must report it once, so the same text is
    // expected twice.
    Call("sprite_get_uvs", {Real(9), Real(0)});
    Call("sprite_get_texture", {Real(9), Real(0)});
    EXPECT_EQ(errors.Messages(),
              (std::vector<std::string>{"Trying to get texture from non-existing sprite.",
                                        "Trying to get texture from non-existing sprite."}));
}

TEST_F(TextureBuiltins, OnlyAPositivePowerOfTwoBecomesTheGlobalScale)
{
    Load();
    const char* message = "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)";
    // A scale other than the default 1 is set first, so that the loop can tell a refused value
    // from one that resets the scale.
    Call("texture_global_scale", {Real(4)});
    EXPECT_EQ(g_TextureGlobalScale, 4);
    // 3 is positive but no power of two, while 0 and -2 are not positive. Each gives one message
    // and leaves the 4 in place.
    for (double refused : {3.0, 0.0, -2.0}) {
        errors.Clear();
        Call("texture_global_scale", {Real(refused)});
        EXPECT_EQ(errors.Messages(), std::vector<std::string>{message}) << refused;
        EXPECT_EQ(g_TextureGlobalScale, 4) << refused;
    }
}

TEST_F(TextureBuiltins, GroupsAreSetUpReleasedAndAskedAboutPageByPage)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    Load();
    // texture_prefetch returns -1 here and also for an unknown group further down, so the result
    // says nothing about success; texture_is_ready has to be asked.
    EXPECT_EQ(Number(Call("texture_prefetch", {Str("Default")})), -1);
    EXPECT_EQ(Number(Call("texture_prefetch", {Str("Level")})), -1);
    EXPECT_EQ(Number(Call("texture_is_ready", {Str("Level")})), 1);
    const int32_t level = LevelPage();
    EXPECT_EQ(Number(Call("texture_is_ready", {Real(level)})), 1);
    // "Level" has a single page, so releasing that page by number makes the whole group not ready,
    // while "Default" keeps its page.
    EXPECT_EQ(Number(Call("texture_flush", {Real(level)})), -1);
    EXPECT_EQ(Number(Call("texture_is_ready", {Str("Level")})), 0);
    EXPECT_EQ(Number(Call("texture_is_ready", {Str("Default")})), 1);
    Call("texture_prefetch", {Str("Level")});
    EXPECT_EQ(Number(Call("texture_is_ready", {Str("Level")})), 1);
    EXPECT_EQ(Number(Call("texture_is_ready", {Real(70)})), 0) << "no such page";

    // Unknown groups are named on the debug console, one line for each call in call order, so it
    // is emptied just before the three calls.
    consoles.debug.Clear();
    EXPECT_EQ(Number(Call("texture_is_ready", {Str("Nope")})), 0);
    EXPECT_EQ(Number(Call("texture_prefetch", {Str("Nope")})), -1);
    EXPECT_EQ(Number(Call("texture_flush", {Str("Nope")})), -1);
    EXPECT_EQ(consoles.debug.Text(),
              "texture_is_ready(): Texture group Nope not found\n"
              "texture_prefetch(): Texture group Nope not found\n"
              "texture_flush(): Texture group Nope not found\n");
}

TEST_F(TextureBuiltins, DebugLevelsNameGroupPagesFromOneAndEveryPageFromTwo)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    Load();
    const int32_t level = LevelPage();
    const int32_t loose = TileSetPage();
    // Both pages are set up while the level is still 0, so that the flushes below have something
    // to release and the setup itself prints nothing.
    Call("texture_prefetch", {Real(level)});
    Call("texture_prefetch", {Real(loose)});
    consoles.output.Clear();
    EXPECT_EQ(Number(Call("texture_debug_messages", {Real(1)})), -1);
    // The tile set's page belongs to no group. At level 1 its release stays silent, and just the
    // line for "Level" is expected.
    Call("texture_flush", {Real(loose)});
    Call("texture_flush", {Real(level)});
    EXPECT_EQ(consoles.output.Text(),
              "Texture flushed - Group: \"Level\", Texture ID: " + std::to_string(level) + ", Width: 16, Height 4\n");

    consoles.output.Clear();
    Call("texture_debug_messages", {Real(2)});
    // The page was released above, so this call really unpacks it again and prints a line; at
    // level 2 a page without a group is shown with "None".
    Call("texture_prefetch", {Real(loose)});
    Call("texture_flush", {Real(loose)});
    const std::string id = std::to_string(loose);
    EXPECT_EQ(consoles.output.Text(),
              "Texture unpacked - Group: None, Texture ID: " + id + ", Width: 8, Height 8\n" +
                  "Texture flushed - Group: None, Texture ID: " + id + ", Width: 8, Height 8\n");

    consoles.output.Clear();
    Call("texture_debug_messages", {Real(0)});
    // The page of "Level" was released earlier, so there is work to report, and the silence comes
    // from level 0 alone.
    Call("texture_prefetch", {Real(level)});
    EXPECT_EQ(consoles.output.Text(), "");
}

TEST_F(TextureBuiltins, GroupListsInTheirOrderAndAnUnknownGroupsEmptyList)
{
    Load();
    EXPECT_EQ(Show(Call("texturegroup_get_textures", {Str("Level")})), "[ 1 ]");
    EXPECT_EQ(Show(Call("texturegroup_get_sprites", {Str("Default")})), "[ 0 ]");
    EXPECT_EQ(Show(Call("texturegroup_get_fonts", {Str("Level")})), "[ 3 ]");
    EXPECT_EQ(Show(Call("texturegroup_get_tilesets", {Str("Default")})), "[ 0 ]");
    // An unknown group gives an empty array, which Show prints with two spaces between the
    // brackets.
    EXPECT_EQ(Show(Call("texturegroup_get_sprites", {Str("Nope")})), "[  ]");
    errors.Clear();
    // Leaving out the name is an error with the result -1, unlike a name that is not found.
    EXPECT_EQ(Number(Call("texturegroup_get_fonts", {})), -1);
    EXPECT_EQ(errors.Messages(),
              std::vector<std::string>{"texturegroup_get_fonts() - needs the name of the texture group"});
}

}  // namespace
