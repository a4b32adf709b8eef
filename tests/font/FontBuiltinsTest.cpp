// The font builtins through the builtin table: the getters of unknown fonts,
// the reports of the add, replace and delete calls, and a sprite font whose
// glyphs draw the sprite's frames, read back from the application surface.
#include <cmath>

#include "Files/Font/Font.h"
#include "Files/Font/Font_Table.h"
#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Room/Room_Draw.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/DrawTestSupport.h"

namespace {

using namespace drawtest;

// The tests compare whole messages with these texts, so a change of wording in the builtins must
// be made here too.
constexpr const char* kNoSprite = "Trying to create font from non-existing sprite.";
constexpr const char* kNoFontToReplace = "Trying to replace non-existing font.";
constexpr const char* kNoReplaceSprite = "Trying to replace font from non-existing sprite.";
constexpr const char* kNoDelete = "Trying to delete non-existing font.";

// Frame i of the alphabet sprite is this colour (opaque, red in the low byte).
uint32_t FrameColour(int32_t frame)
{
    // Frame 2 has red 25 and green 190, giving 0xFF00BE19. Frame 25 reaches red 255, the most a
    // byte holds, so frames must stay within 0 to 25 or red would spill into green.
    return 0xFF000000u | uint32_t(10 * frame + 5) | uint32_t(200 - 5 * frame) << 8;
}

// Runs font builtins by name through the function table. SetUp adds only the groups that are still
// absent, and TearDown drops the fonts a test made, so each test starts from an empty font table.
class FontBuiltins : public DrawStageTest {
protected:
    void SetUp() override
    {
        DrawStageTest::SetUp();
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
        int32_t id;
        // One name stands for its whole group: if it is found, the group was registered by an
        // earlier test and is not added again. The id itself is not used.
        if (!Function_Find("string", &id))
            InitMathFunctions();
        if (!Function_Find("draw_text", &id))
            InitGraphicFunctions();
        if (!Function_Find("font_exists", &id))
            InitResourceFunctions();
    }
    void TearDown() override
    {
        Font_FreeAll();
        // The flag is global, and a test that fails halfway may leave it off.
        Font_SetAddAntialias(true);
        DrawStageTest::TearDown();
    }

    // Clears the error list first, so the returned messages belong to this call alone. A wrong
    // result is noted without stopping, and the messages are still returned for comparison.
    std::vector<std::string> Reports(const char* name, std::initializer_list<Val> args, double expected)
    {
        errors.Clear();
        EXPECT_EQ(Number(Call(name, args)), expected) << name;
        return errors.Messages();
    }
};

TEST_F(FontBuiltins, AnUnknownFontReadsAsTheDefaults)
{
    StartGame(HeaderOfSize(16, 16), {ObjectNamed("plain")}, {RoomWith({})});
    const std::pair<const char*, double> numbers[] = {{"font_exists", 0},     {"font_get_size", 0},
                                                      {"font_get_bold", 0},   {"font_get_italic", 0},
                                                      {"font_get_first", -1}, {"font_get_last", -1}};
    for (const auto& [name, expected] : numbers)
        EXPECT_EQ(Number(Call(name, {Real(3)})), expected) << name;
    EXPECT_EQ(Text(Call("font_get_fontname", {Real(3)})), "");
    // The two names differ for an unknown font: the face name is empty, the resource name is a
    // marker text.
    EXPECT_EQ(Text(Call("font_get_name", {Real(3)})), "<undefined>");
    EXPECT_EQ(Number(Call("font_set_cache_size", {Real(3), Real(100)})), 0);
    // Asking about an unknown font is not an error, so none of the calls above may leave a
    // message.
    EXPECT_TRUE(errors.Messages().empty());

    Call("font_add_enable_aa", {Bool(false)});
    EXPECT_EQ(Number(Call("font_add_get_enable_aa")), 0);
    Call("font_add_enable_aa", {Bool(true)});
    EXPECT_EQ(Number(Call("font_add_get_enable_aa")), 1);
}

TEST_F(FontBuiltins, CallsOnMissingFontsAndSpritesReportAndFail)
{
    StartGame(HeaderOfSize(16, 16), {ObjectNamed("plain")}, {RoomWith({})});
    using Messages = std::vector<std::string>;
    // The game was started without sprites, so 9 does not exist. A failed add gives -1, as 0 would
    // be a valid font index; a failed replace or delete gives 0.
    EXPECT_EQ(Reports("font_add_sprite", {Real(9), Real(65), Bool(false), Real(0)}, -1), Messages{kNoSprite});
    EXPECT_EQ(Reports("font_add_sprite_ext", {Real(9), Str("AB"), Bool(false), Real(0)}, -1), Messages{kNoSprite});
    // The font and the sprite are both missing, and both are reported, the font first; the call
    // does not stop at the first problem.
    EXPECT_EQ(Reports("font_replace_sprite", {Real(0), Real(9), Real(65), Bool(false), Real(0)}, 0),
              (Messages{kNoFontToReplace, kNoReplaceSprite}));
    EXPECT_EQ(Reports("font_replace_sprite_ext", {Real(0), Real(9), Str("AB"), Bool(false), Real(0)}, 0),
              (Messages{kNoFontToReplace, kNoReplaceSprite}));
    EXPECT_EQ(Reports("font_delete", {Real(7)}, 0), Messages{kNoDelete});
}

// A font file that exists, at sizes that are not numbers or that no glyph
// record could hold.
TEST_F(FontBuiltins, FontAddRefusesSizesPastTheBound)
{
    StartGame(HeaderOfSize(16, 16), {ObjectNamed("plain")}, {RoomWith({})});
    // NaN compares false with everything, so a simple "larger than the bound" check would let it
    // through. The negative values show that the bound covers both directions.
    const std::pair<double, const char*> sizes[] = {
        {std::nan(""), "nan"}, {INFINITY, "inf"}, {-INFINITY, "-inf"}, {1e6, "1e+06"}, {-1e30, "-1e+30"},
    };
    for (const auto& [size, shown] : sizes) {
        const std::string message = std::string("Trying to create font of size ") + shown +
            ": a size is finite and at most 6143.25 points.";
        EXPECT_EQ(
            Reports("font_add", {Str("DejaVuSansMono"), Real(size), Bool(false), Bool(false), Real(32), Real(127)}, -1),
            std::vector<std::string>{message});
    }
    // A refused font must not use up a slot.
    EXPECT_EQ(Font_SlotCount(), 0);
}

// 26 frames from "A": "C" draws frame 2. The font is then replaced into its
// own slot, refused outside the table, and deleted twice.
TEST_F(FontBuiltins, ASpriteFontDrawsTheFrameOfEachCharacter)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    SolidSprite alphabet;
    for (int32_t i = 0; i < 26; ++i)
        alphabet.frames.push_back(FrameColour(i));
    // The draw event is built before the font exists, so it captures this variable by reference.
    // The index is filled in after StartGame and read when DrawRoom runs the event; a copy would
    // stay at -1.
    int32_t font = -1;
    lxdata::ObjectDesc writer = ObjectNamed("writer", {On(EVENT_DRAW, 0, [&font](CInstance*, VXObjectBase*) {
                                                Call("draw_set_colour", {Real(0xFFFFFF)});
                                                Call("draw_set_font", {Real(font)});
                                                Call("draw_text", {Real(4), Real(6), Str("C")});
                                            })});
    lxdata::RoomDesc room = RoomWith({Placed(0, 100001)});
    room.width = room.height = 16;
    room.colour = 0;
    StartGame(HeaderOfSize(16, 16), {writer}, {room}, {alphabet});

    // The alphabet is the only sprite and so has index 0. Character 65 is "A", which makes "C",
    // 67, frame 2.
    font = int32_t(Number(Call("font_add_sprite", {Real(0), Real(65), Bool(false), Real(0)})));
    ASSERT_GE(font, 0);
    EXPECT_EQ(Number(Call("font_get_first", {Real(font)})), Font_Get(font)->first);
    DrawRoom();
    // Rows 2 on: the text draw also leaves a grey line on the top row,
    // which is not the font's doing.
    Pixels pixels = ApplicationSurface();
    // The row arithmetic below assumes 16 pixels to a row, so another width must stop the test.
    ASSERT_EQ(pixels.width, 16);
    // Drops two rows of 16 pixels. What was drawn at y = 6 is now found at y = 4.
    pixels.data.erase(pixels.data.begin(), pixels.data.begin() + 2 * 16);
    pixels.height -= 2;
    // Both corners belong to the box: 4 to 7 is four pixels each way, one whole frame.
    const Expected expected{Rgba(0, 0, 0), {{4, 4, 7, 7, FrameColour(2)}}};
    EXPECT_EQ(Differences(pixels, expected), "");

    using Messages = std::vector<std::string>;
    EXPECT_EQ(Reports("font_replace_sprite", {Real(font), Real(0), Real(97), Bool(true), Real(1)}, 1), Messages{});
    // Sprite 0 does exist, so only the font is reported.
    EXPECT_EQ(Reports("font_replace_sprite", {Real(font + 40), Real(0), Real(65), Bool(false), Real(0)}, 0),
              Messages{kNoFontToReplace});
    EXPECT_EQ(Reports("font_delete", {Real(font)}, 1), Messages{});
    // The first delete emptied the slot, so the same index now counts as missing.
    EXPECT_EQ(Reports("font_delete", {Real(font)}, 0), Messages{kNoDelete});
}

// First characters whose last would lie past U+10FFFF are refused with a
// console line, from the end of the int32 range down; four frames from "A"
// draw and measure "ABCD".
TEST_F(FontBuiltins, ConsecutiveCharactersPastTheLastCodePointAreRefused)
{
    if (!OpenDevice(24, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    SolidSprite letters;
    for (int32_t i = 0; i < 4; ++i)
        letters.frames.push_back(FrameColour(i));
    int32_t font = -1;
    lxdata::ObjectDesc writer = ObjectNamed("writer", {On(EVENT_DRAW, 0, [&font](CInstance*, VXObjectBase*) {
                                                Call("draw_set_colour", {Real(0xFFFFFF)});
                                                Call("draw_set_font", {Real(font)});
                                                Call("draw_text", {Real(2), Real(6), Str("ABCD")});
                                            })});
    lxdata::RoomDesc room = RoomWith({Placed(0, 100001)});
    room.width = 24;
    room.height = 16;
    room.colour = 0;
    StartGame(HeaderOfSize(24, 16), {writer}, {room}, {letters});

    // Four frames end at first + 3. From 1114109 that is 1114112, one past U+10FFFF, which makes
    // it the lowest refused start. From the two largest values the sum does not fit in an int32
    // and would wrap to a negative number unless computed wider.
    for (const double first : {2147483647.0, 2147483646.0, 1114110.0, 1114109.0}) {
        consoles.debug.Clear();
        // The refusal goes to the debug console and not to the error list, so the result is -1
        // while the reports stay empty.
        EXPECT_EQ(Reports("font_add_sprite", {Real(0), Real(first), Bool(false), Real(0)}, -1),
                  std::vector<std::string>{});
        // The cast makes to_string print a whole number; a double would come out with six
        // decimals.
        EXPECT_EQ(consoles.debug.Text(),
                  "font_add_sprite: 4 frames from character " + std::to_string(int64_t(first)) +
                      " reach past U+10FFFF\n");
    }
    EXPECT_EQ(Font_SlotCount(), 0);

    font = int32_t(Number(Call("font_add_sprite", {Real(0), Real(65), Bool(false), Real(0)})));
    ASSERT_GE(font, 0);
    // Reports clears only the error list, so the console has to be cleared here.
    consoles.debug.Clear();
    // A refused replace must leave the old font as it was; the measuring and drawing below still
    // use it.
    EXPECT_EQ(Reports("font_replace_sprite", {Real(font), Real(0), Real(2147483647), Bool(false), Real(0)}, 0),
              std::vector<std::string>{});
    EXPECT_EQ(consoles.debug.Text(), "font_replace_sprite: 4 frames from character 2147483647 reach past U+10FFFF\n");
    // string_width measures with the selected font, and the draw event that selects it has not run
    // yet. Four glyphs of 4 pixels make 16.
    Call("draw_set_font", {Real(font)});
    EXPECT_EQ(Number(Call("string_width", {Str("ABCD")})), 16);
    DrawRoom();
    Pixels pixels = ApplicationSurface();
    ASSERT_EQ(pixels.width, 24);
    pixels.data.erase(pixels.data.begin(), pixels.data.begin() + 2 * 24);
    pixels.height -= 2;
    Expected expected{Rgba(0, 0, 0), {}};
    // Each letter starts 4 pixels after the one before: "B" covers x from 6 to 9 in the colour of
    // frame 1.
    for (int32_t i = 0; i < 4; ++i)
        expected.boxes.push_back({2 + 4 * i, 4, 5 + 4 * i, 7, FrameColour(i)});
    EXPECT_EQ(Differences(pixels, expected), "");
}

// A glyph holds 16 bits of its character: characters past U+FFFF get no
// glyph, so a font from U+10041 draws nothing for "A", and the frames of a
// map keep their order around such a character.
TEST_F(FontBuiltins, CharactersPastU_FFFFGetNoGlyph)
{
    SolidSprite letters;
    for (int32_t i = 0; i < 4; ++i)
        letters.frames.push_back(FrameColour(i));
    StartGame(HeaderOfSize(16, 16), {ObjectNamed("plain")}, {RoomWith({})}, {letters});
    // The low 16 bits of 0x10041 are 0x41, the letter "A". If the character were cut to 16 bits,
    // "ABCD" would find four glyphs; a width of 0 shows that it is not.
    const int32_t astral = int32_t(Number(Call("font_add_sprite", {Real(0), Real(0x10041), Bool(false), Real(0)})));
    ASSERT_GE(astral, 0);
    Call("draw_set_font", {Real(astral)});
    EXPECT_EQ(Number(Call("string_width", {Str("ABCD")})), 0);
    // The four escaped bytes are U+1F600 in UTF-8. The literal is split after them because B and C
    // are hex digits and would be read as part of the last escape.
    const int32_t mixed = int32_t(Number(Call("font_add_sprite_ext",
                                              {Real(0),
                                               Str("A\xF0\x9F\x98\x80"
                                                   "BC"),
                                               Bool(false), Real(0)})));
    ASSERT_GE(mixed, 0);
    CFontLX* font = Font_Get(mixed);
    ASSERT_NE(font, nullptr);
    // 0xF600 is what U+1F600 would become if cut to 16 bits.
    EXPECT_EQ(font->GetGlyph(0xF600), nullptr);
    // The character without a glyph still uses up frame 1, so "B" has frame 2 and "C" frame 3.
    const struct {
        uint32_t character;
        int16_t frame;
    } glyphs[] = {{'A', 0}, {'B', 2}, {'C', 3}};
    for (const auto& g : glyphs) {
        const FontGlyph* glyph = font->GetGlyph(g.character);
        ASSERT_NE(glyph, nullptr) << g.character;
        // In a sprite font's glyph the width field holds the frame number, not a size in pixels.
        EXPECT_EQ(glyph->width, g.frame) << "the frame of " << char(g.character);
    }
}

}  // namespace
