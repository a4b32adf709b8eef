// The background, sprite and tile element builtins through the builtin
// table: every field's value after create, set then get, the answers for
// elements of another kind and unknown ids, the count messages, and the
// conversions and look-ups of each family.
#include "Files/Code/Code_Function.h"
#include "Files/Layer/Layer.h"
#include "Files/Sprite/Sprite_Table.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

using namespace lxdata;

// The index of the first entry in startSprites, the place where StartRooms puts its sprite. Tests
// pass it to the create builtins and expect it back from the sprite getters.
constexpr int32_t kFourFrames = 0;
// StartRooms loads a single sprite, so index 9 names none. Tests use it to see what an image index
// does when there are no frames to wrap by.
constexpr int32_t kNoSprite = 9;
// This is 2^32 - 1, all 32 bits set. A double holds it exactly, so the tests can compare with
// EXPECT_EQ, and a blend read back as a signed -1 would fail.
constexpr double kWhite = 4294967295.0;

// A sprite of four frames without images.
SpriteDesc FourFrameSprite()
{
    // The number of entries in frames matters here: the wrapping tests count on four, for instance
    // when a background's index 7.9 must end up as 3.
    SpriteDesc sprite;
    sprite.name = "spr_four";
    sprite.frames = {"", "", "", ""};
    return sprite;
}

// The tests' own choice of element for Make, separate from the kind that a layer record carries.
enum class Kind { Background, Sprite, Tile };

// Tests must call StartRooms before Make, because layer stays -1 until then. The start is not in
// SetUp so that a test can pick its own sprite.
class ElementBuiltins : public InstancesTest {
protected:
    // Room 0 is the one that runs, and room 1 stays stored for the test that makes elements
    // through a target room. The layer for Make is created last, once a room is running to hold
    // it.
    void StartRooms(const SpriteDesc& sprite = FourFrameSprite())
    {
        // Start takes objects and rooms as arguments but no sprites. They reach it through this
        // member, so it has to be filled first.
        startSprites = {sprite};
        Start({ObjectNamed("none")}, {RoomWith({}), RoomWith({})});
        // With a target room left set, layer_create would put the layer in that room instead of
        // the running one; -1 means no target.
        Layer_TargetRoom = -1;
        layer = int32_t(Number(Call("layer_create", {Real(0), Str("Things")})));
        // Tests compare the error print and the console with exact text, so whatever the start and
        // layer_create wrote is dropped here.
        errors.Clear();
        consoles.debug.Clear();
    }
    void TearDown() override
    {
        // The target room is a global that outlives the fixture. A failed ASSERT in the stored
        // room test returns before its layer_reset_target_room call, so the reset has to be
        // repeated here.
        Layer_TargetRoom = -1;
        // The sprite table is shared between tests as well. It is emptied so that the next test's
        // sprite can take index 0 again.
        Sprite_FreeAll();
        InstancesTest::TearDown();
    }

    // An element of that kind on the layer: a background of the four-frame
    // sprite, a sprite element at (7, 8), a tile at (5, 6) cut at (1, 2, 3, 4).
    int32_t Make(Kind kind) const
    {
        // Elements are made through the builtin table as a game would make them, and the result is
        // the new element's id. The current value of layer decides where they go, so a test can
        // redirect Make by assigning that member.
        switch (kind) {
        case Kind::Background:
            return int32_t(Number(Call("layer_background_create", {Real(layer), Real(kFourFrames)})));
        case Kind::Sprite:
            return int32_t(Number(Call("layer_sprite_create", {Real(layer), Real(7), Real(8), Real(kFourFrames)})));
        default:
            // The numbers are all different, so a getter that reads the wrong field shows up: x is
            // 5, y is 6, and the region is 1, 2, 3, 4.
            return int32_t(
                Number(Call("layer_tile_create",
                            {Real(layer), Real(5), Real(6), Real(kFourFrames), Real(1), Real(2), Real(3), Real(4)})));
        }
    }

    // The error print's messages, each ended by a newline.
    std::string Errors() const
    {
        // The added newline marks where one message stops. A message that already ends in a
        // newline therefore shows two, as the row SpriteCreateOnAMissingLayer expects.
        std::string text;
        for (const std::string& message : errors.Messages())
            text += message + "\n";
        return text;
    }

    // Id of the layer that Make uses. The stored room test replaces it with the id of a layer in
    // room 1.
    int32_t layer = -1;
};

// One setter and its getter over one field.
struct FieldCase {
    // The kind of element both builtins belong to. The test derives the element of another kind
    // from it.
    Kind kind;
    // Also becomes the name of the test instance, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* setter;
    const char* getter;
    double afterCreate;
    double set;
    // Differs from set where the builtin converts its argument: a tile's blend set to 255.9 reads
    // back as 255.
    double readBack;
    // The getter's answer for an element of another kind and for an unknown id. It is not always
    // the value after create: a background's alpha starts at 1 but answers 0 here.
    double notFound;
    // Written out rather than built from the setter's name, because the two can differ.
    // layer_background_change reports itself as layer_background_sprite, and the tile messages put
    // the name in quotes.
    const char* setMessage;
    const char* getMessage;
    // The setter gives this same result on success, on an element of another kind and on a wrong
    // count. layer_sprite_index is the one row that overrides the default, with 0.
    double setResult = -1;
};

// Runs one test for each row of kFieldCases, on a freshly started pair of rooms.
class ElementFields : public ElementBuiltins, public ::testing::WithParamInterface<FieldCase> { };

// The order matters: the value after create is read before the set, and the calls with a wrong
// count come last, since they fill the error print that must be empty until then.
TEST_P(ElementFields, CreateSetGetAndMissAsTabled)
{
    StartRooms();
    const FieldCase& c = GetParam();
    const int32_t element = Make(c.kind);
    // A sprite element is the stranger for backgrounds and tiles, and a tile is the stranger for
    // sprite elements, so other never has the kind under test.
    const int32_t other = Make(c.kind == Kind::Sprite ? Kind::Tile : Kind::Sprite);
    EXPECT_EQ(Number(Call(c.getter, {Real(element)})), c.afterCreate);
    EXPECT_EQ(Number(Call(c.setter, {Real(element), Real(c.set)})), c.setResult);
    EXPECT_EQ(Number(Call(c.getter, {Real(element)})), c.readBack);
    EXPECT_EQ(Number(Call(c.getter, {Real(other)})), c.notFound) << "another kind";
    EXPECT_EQ(Number(Call(c.getter, {Real(12345)})), c.notFound) << "an unknown id";
    // Setting a field on the wrong kind of element gives the usual result and, as the next check
    // shows, prints nothing.
    EXPECT_EQ(Number(Call(c.setter, {Real(other), Real(c.set)})), c.setResult);
    EXPECT_EQ(Errors(), "");

    // One argument is too few for the setter, and two are too many for the getter below. The
    // getter then answers -1 even where notFound is another value, such as 1 for
    // layer_background_get_visible.
    EXPECT_EQ(Number(Call(c.setter, {Real(element)})), c.setResult);
    EXPECT_EQ(Number(Call(c.getter, {Real(element), Real(0)})), -1);
    EXPECT_EQ(Errors(), std::string(c.setMessage) + "\n" + c.getMessage + "\n");
    EXPECT_EQ(Number(Call(c.getter, {Real(element)})), c.readBack) << "a wrong count changes nothing";
}

// Values follow the order of FieldCase's members. In each row set differs from afterCreate, so a
// setter that does nothing fails the read back. Several values are out of the usual range on
// purpose to show that they are stored as given: alpha 1.5 and -0.5, angle 400, and sprite indices
// such as 77 that no loaded sprite has.
const FieldCase kFieldCases[] = {
    {Kind::Background, "layer_background_visible", "layer_background_get_visible", 1, 0, 0, 1,
     "layer_background_visible() - wrong number of arguments",
     "layer_background_get_visible() - wrong number of arguments"},
    {Kind::Background, "layer_background_htiled", "layer_background_get_htiled", 0, 1, 1, 0,
     "layer_background_htiled() - wrong number of arguments",
     "layer_background_get_htiled() - wrong number of arguments"},
    {Kind::Background, "layer_background_vtiled", "layer_background_get_vtiled", 0, 1, 1, 0,
     "layer_background_vtiled() - wrong number of arguments",
     "layer_background_get_vtiled() - wrong number of arguments"},
    {Kind::Background, "layer_background_xscale", "layer_background_get_xscale", 1, 2.5, 2.5, 1,
     "layer_background_xscale() - wrong number of arguments",
     "layer_background_get_xscale() - wrong number of arguments"},
    {Kind::Background, "layer_background_yscale", "layer_background_get_yscale", 1, -3, -3, 1,
     "layer_background_yscale() - wrong number of arguments",
     "layer_background_get_yscale() - wrong number of arguments"},
    {Kind::Background, "layer_background_stretch", "layer_background_get_stretch", 0, 1, 1, 0,
     "layer_background_stretch() - wrong number of arguments",
     "layer_background_get_stretch() - wrong number of arguments"},
    {Kind::Background, "layer_background_blend", "layer_background_get_blend", kWhite, 255, 255, 0,
     "layer_background_blend() - wrong number of arguments",
     "layer_background_get_blend() - wrong number of arguments"},
    {Kind::Background, "layer_background_alpha", "layer_background_get_alpha", 1, 1.5, 1.5, 0,
     "layer_background_alpha() - wrong number of arguments",
     "layer_background_get_alpha() - wrong number of arguments"},
    {Kind::Background, "layer_background_index", "layer_background_get_index", 0, 2, 2, -1,
     "layer_background_index() - wrong number of arguments",
     "layer_background_get_index() - wrong number of arguments"},
    {Kind::Background, "layer_background_speed", "layer_background_get_speed", 1, 0.25, 0.25, 0,
     "layer_background_speed() - wrong number of arguments",
     "layer_background_get_speed() - wrong number of arguments"},
    {Kind::Background, "layer_background_sprite", "layer_background_get_sprite", kFourFrames, 3, 3, -1,
     "layer_background_sprite() - wrong number of arguments",
     "layer_background_get_sprite() - wrong number of arguments"},
    {Kind::Background, "layer_background_change", "layer_background_get_sprite", kFourFrames, 4, 4, -1,
     "layer_background_sprite() - wrong number of arguments",
     "layer_background_get_sprite() - wrong number of arguments"},

    {Kind::Sprite, "layer_sprite_change", "layer_sprite_get_sprite", kFourFrames, 77, 77, -1,
     "layer_sprite_change() - wrong number of arguments", "layer_sprite_get_sprite() - wrong number of arguments"},
    {Kind::Sprite, "layer_sprite_index", "layer_sprite_get_index", 0, 2.5, 2.5, -1,
     "layer_sprite_index() - wrong number of arguments", "layer_sprite_get_index() - wrong number of arguments", 0},
    {Kind::Sprite, "layer_sprite_speed", "layer_sprite_get_speed", 1, 3, 3, 0,
     "layer_sprite_speed() - wrong number of arguments", "layer_sprite_get_speed() - wrong number of arguments"},
    {Kind::Sprite, "layer_sprite_xscale", "layer_sprite_get_xscale", 1, 2, 2, 1,
     "layer_sprite_xscale() - wrong number of arguments", "layer_sprite_get_xscale() - wrong number of arguments"},
    {Kind::Sprite, "layer_sprite_yscale", "layer_sprite_get_yscale", 1, 0.5, 0.5, 1,
     "layer_sprite_yscale() - wrong number of arguments", "layer_sprite_get_yscale() - wrong number of arguments"},
    {Kind::Sprite, "layer_sprite_angle", "layer_sprite_get_angle", 0, 400, 400, 0,
     "layer_sprite_angle() - wrong number of arguments", "layer_sprite_get_angle() - wrong number of arguments"},
    {Kind::Sprite, "layer_sprite_blend", "layer_sprite_get_blend", kWhite, 65280, 65280, 0,
     "layer_sprite_blend() - wrong number of arguments", "layer_sprite_get_blend() - wrong number of arguments"},
    {Kind::Sprite, "layer_sprite_alpha", "layer_sprite_get_alpha", 1, -0.5, -0.5, 0,
     "layer_sprite_alpha() - wrong number of arguments", "layer_sprite_get_alpha() - wrong number of arguments"},
    {Kind::Sprite, "layer_sprite_x", "layer_sprite_get_x", 7, -12.5, -12.5, 0,
     "layer_sprite_x() - wrong number of arguments", "layer_sprite_get_x() - wrong number of arguments"},
    {Kind::Sprite, "layer_sprite_y", "layer_sprite_get_y", 8, 30, 30, 0, "layer_sprite_y() - wrong number of arguments",
     "layer_sprite_get_y() - wrong number of arguments"},

    {Kind::Tile, "layer_tile_change", "layer_tile_get_sprite", kFourFrames, 6, 6, -1,
     "\"layer_tile_change\"() - wrong number of arguments", "\"layer_tile_get_sprite\"() - wrong number of arguments"},
    {Kind::Tile, "layer_tile_xscale", "layer_tile_get_xscale", 1, 2, 2, 1,
     "\"layer_tile_xscale\"() - wrong number of arguments", "\"layer_tile_get_xscale\"() - wrong number of arguments"},
    {Kind::Tile, "layer_tile_yscale", "layer_tile_get_yscale", 1, 3, 3, 1,
     "\"layer_tile_yscale\"() - wrong number of arguments", "\"layer_tile_get_yscale\"() - wrong number of arguments"},
    {Kind::Tile, "layer_tile_blend", "layer_tile_get_blend", kWhite, 255.9, 255, 0,
     "\"layer_tile_blend\"() - wrong number of arguments", "\"layer_tile_get_blend\"() - wrong number of arguments"},
    {Kind::Tile, "layer_tile_alpha", "layer_tile_get_alpha", 1, 0.25, 0.25, 0,
     "\"layer_tile_alpha\"() - wrong number of arguments", "\"layer_tile_get_alpha\"() - wrong number of arguments"},
    {Kind::Tile, "layer_tile_x", "layer_tile_get_x", 5, 40, 40, 0, "\"layer_tile_x\"() - wrong number of arguments",
     "\"layer_tile_get_x\"() - wrong number of arguments"},
    {Kind::Tile, "layer_tile_y", "layer_tile_get_y", 6, -2, -2, 0, "\"layer_tile_y\"() - wrong number of arguments",
     "\"layer_tile_get_y\"() - wrong number of arguments"},
    {Kind::Tile, "layer_tile_visible", "layer_tile_get_visible", 1, 0, 0, 0,
     "\"layer_tile_visible\"() - wrong number of arguments",
     "\"layer_tile_get_visible\"() - wrong number of arguments"},
};

// Named by setter because getters repeat: layer_background_get_sprite serves two rows.
INSTANTIATE_TEST_SUITE_P(Table, ElementFields, ::testing::ValuesIn(kFieldCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.setter); });

// A call's result and exactly what it wrote to the error print and the console.
struct ElementCallCase {
    // The test instance's name, so it must be unique among the rows and made of letters, digits or
    // underscores.
    const char* name;
    const char* builtin;
    // Numbers only, so calls that take a layer or element by name are tested on their own further
    // down.
    std::vector<double> args;
    double result;
    // Compared with the whole of Errors(), including the newline added to each message. An empty
    // text demands silence.
    const char* error;
    // Kept apart from error because a builtin may report to one and not the other:
    // layer_tile_create on a missing layer writes to the console and leaves the error print empty.
    const char* console;
};

// Runs one test for each row of kElementCallCases.
class ElementCalls : public ElementBuiltins, public ::testing::WithParamInterface<ElementCallCase> { };

// Both outputs are checked in every row, so a message that moves from the error print to the
// console fails twice.
TEST_P(ElementCalls, GiveTheirResultAndExactlyTheirMessages)
{
    StartRooms();
    const ElementCallCase& c = GetParam();
    std::vector<Val> args;
    for (double arg : c.args)
        args.push_back(Real(arg));
    EXPECT_EQ(Number(Call(c.builtin, args)), c.result);
    EXPECT_EQ(Errors(), c.error);
    EXPECT_EQ(consoles.debug.Text(), c.console);
}

// Layer 99 and element 12345 stand for ids that do not exist. On a wrong count the exists builtins
// answer 0 and the others here -1. layer_tile_exists accepts one or two arguments, so its rows try
// none and three.
const ElementCallCase kElementCallCases[] = {
    {"BackgroundGetIdCount",
     "layer_background_get_id",
     {},
     -1,
     "layer_background_get_id() - wrong number of arguments\n",
     ""},
    {"BackgroundExistsCount",
     "layer_background_exists",
     {1},
     0,
     "layer_background_exists() - wrong number of arguments\n",
     ""},
    {"BackgroundCreateCount",
     "layer_background_create",
     {1},
     -1,
     "layer_background_create() - wrong number of arguments\n",
     ""},
    {"BackgroundCreateOnAMissingLayer",
     "layer_background_create",
     {99, 0},
     -1,
     "layer_background_create() - could not find specified layer in current room\n",
     ""},
    {"BackgroundDestroyCount",
     "layer_background_destroy",
     {},
     -1,
     "layer_background_destroy() - wrong number of arguments\n",
     ""},
    {"BackgroundDestroyOfNothingIsSilent", "layer_background_destroy", {12345}, -1, "", ""},
    {"BackgroundExistsOnAMissingLayer", "layer_background_exists", {99, 0}, 0, "", ""},
    {"SpriteGetIdCount", "layer_sprite_get_id", {1}, -1, "layer_sprite_get_id() - wrong number of arguments\n", ""},
    {"SpriteExistsCount", "layer_sprite_exists", {}, 0, "layer_sprite_exists() - wrong number of arguments\n", ""},
    {"SpriteCreateCount",
     "layer_sprite_create",
     {1, 2, 3},
     -1,
     "layer_sprite_create() - wrong number of arguments\n",
     ""},
    {"SpriteCreateOnAMissingLayer",
     "layer_sprite_create",
     {99, 0, 0, 0},
     -1,
     "layer_sprite_create() - could not find specified layer in current room\n\n",
     ""},
    {"SpriteDestroyCount",
     "layer_sprite_destroy",
     {1, 2},
     -1,
     "layer_sprite_destroy() - wrong number of arguments\n",
     ""},
    {"SpriteIndexOfNoElementIsZero", "layer_sprite_index", {12345, 3}, 0, "", ""},
    {"TileExistsWithoutArguments",
     "layer_tile_exists",
     {},
     0,
     "layer_tile_exists() - takes one or two parameters\n",
     ""},
    {"TileExistsWithThreeArguments",
     "layer_tile_exists",
     {1, 2, 3},
     0,
     "layer_tile_exists() - takes one or two parameters\n",
     ""},
    {"TileCreateCount",
     "layer_tile_create",
     {1, 2, 3, 4, 5, 6, 7},
     -1,
     "layer_tile_create() - wrong number of arguments\n",
     ""},
    {"TileCreateOnAMissingLayer",
     "layer_tile_create",
     {99, 0, 0, 0, 0, 0, 1, 1},
     -1,
     "",
     "layer_tile_create() - could not find specified layer in current room\n"},
    {"TileDestroyCount", "layer_tile_destroy", {}, -1, "layer_tile_destroy() - wrong number of arguments\n", ""},
    {"TileRegionCount", "layer_tile_region", {1, 2}, -1, "layer_tile_region() - wrong number of arguments\n", ""},
    {"TileGetRegionCount",
     "layer_tile_get_region",
     {},
     -1,
     "layer_tile_get_region() - wrong number of arguments\n",
     ""},
    {"TileGetRegionOfNoElement", "layer_tile_get_region", {12345}, -1, "", ""},
};

// The rows need their own names because one builtin can have several, such as layer_tile_exists
// with no arguments and with three.
INSTANTIATE_TEST_SUITE_P(Table, ElementCalls, ::testing::ValuesIn(kElementCallCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The layer was created as "Things" and is addressed as "things", so the look-up by name must
// ignore case.
TEST_F(ElementBuiltins, ABackgroundOnALayerGivenByNameStartsWithTheTabledValues)
{
    StartRooms();
    const int32_t element = int32_t(Number(Call("layer_background_create", {Str("things"), Real(kFourFrames)})));
    // Stops the test on a failed create, since the last line dereferences the record found for
    // this id.
    ASSERT_GE(element, 0);
    EXPECT_EQ(Number(Call("layer_background_exists", {Str("Things"), Real(element)})), 1);
    EXPECT_EQ(Number(Call("layer_background_get_visible", {Real(element)})), 1);
    EXPECT_EQ(Number(Call("layer_background_get_xscale", {Real(element)})), 1);
    EXPECT_EQ(Number(Call("layer_background_get_blend", {Real(element)})), kWhite);
    EXPECT_EQ(Number(Call("layer_background_get_index", {Real(element)})), 0);
    // Elements made in a stored room are not ready, as the last test of the file shows.
    EXPECT_TRUE(Layer_FindElement(Room_Current, element, nullptr)->ready) << "made in the running room";
}

// The fraction is dropped first, then the frame count is added or subtracted: 7.9 becomes 7 and 7
// - 4 = 3, while -1 + 4 = 3. With kNoSprite there is no frame count, so 7.9 is stored as 7.
TEST_F(ElementBuiltins, ABackgroundIndexIsTruncatedAndWrappedOnceByTheFrames)
{
    struct Case {
        int32_t sprite;
        double index;
        double stored;
    };
    const Case cases[] = {{kFourFrames, 7.9, 3}, {kFourFrames, -1, 3}, {kFourFrames, 2.5, 2}, {kNoSprite, 7.9, 7}};
    StartRooms();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // A new background for each row, so that no stored index carries over from the row before.
        const int32_t element = int32_t(Number(Call("layer_background_create", {Real(layer), Real(c.sprite)})));
        Call("layer_background_index", {Real(element), Real(c.index)});
        EXPECT_EQ(Number(Call("layer_background_get_index", {Real(element)})), c.stored);
    }
}

// Index 2 must survive a change to a sprite that does not exist. Both names lead to the same
// function pointer, which is why the field table expects the message of layer_background_sprite
// from layer_background_change.
TEST_F(ElementBuiltins, ChangingTheSpriteKeepsTheImageIndexAndBothNamesShareOneFunction)
{
    StartRooms();
    const int32_t element = Make(Kind::Background);
    Call("layer_background_index", {Real(element), Real(2)});
    Call("layer_background_change", {Real(element), Real(kNoSprite)});
    EXPECT_EQ(Number(Call("layer_background_get_sprite", {Real(element)})), kNoSprite);
    EXPECT_EQ(Number(Call("layer_background_get_index", {Real(element)})), 2);
    // Function_Find fills in a position in g_Functions, through which the two entries are
    // compared.
    int32_t sprite = -1, change = -1;
    ASSERT_TRUE(Function_Find("layer_background_sprite", &sprite));
    ASSERT_TRUE(Function_Find("layer_background_change", &change));
    EXPECT_EQ(g_Functions[sprite].function, g_Functions[change].function);
}

// Each destroy builtin is given an element of a kind it is not named for: a sprite element, a tile
// and then a background.
TEST_F(ElementBuiltins, DestroyBuiltinsDeleteAnyKind)
{
    StartRooms();
    const int32_t sprite = Make(Kind::Sprite);
    const int32_t background = Make(Kind::Background);
    const int32_t tile = Make(Kind::Tile);
    Call("layer_background_destroy", {Real(sprite)});
    Call("layer_sprite_destroy", {Real(tile)});
    // With one argument layer_tile_exists accepts any kind, so it can also tell that the sprite
    // element is gone.
    EXPECT_EQ(Number(Call("layer_tile_exists", {Real(sprite)})), 0);
    EXPECT_EQ(Number(Call("layer_tile_exists", {Real(tile)})), 0);
    EXPECT_EQ(Number(Call("layer_background_exists", {Real(layer), Real(background)})), 1);
    Call("layer_tile_destroy", {Real(background)});
    // The count on the layer itself must fall to 0, which shows that the elements left the layer
    // and not just the look-up by id.
    EXPECT_EQ(Layer_FindByID(Room_Current, layer)->elementCount, 0);
}

// The look-up stops at the first element with a matching name and only then checks its kind. For
// backgrounds the name looked for is the layer's own, while layer_sprite_get_id takes it as an
// argument.
TEST_F(ElementBuiltins, GetIdTakesTheFirstElementOfTheNameWhateverItsKind)
{
    StartRooms();
    CLayer* things = Layer_FindByID(Room_Current, layer);
    const int32_t background = Make(Kind::Background);
    EXPECT_EQ(Number(Call("layer_background_get_id", {Real(layer)})), -1) << "made elements have no name";
    // The create builtins give no name, so the test writes it into the record. The capitals show
    // that case is ignored here too.
    Layer_FindElement(Room_Current, background, nullptr)->name = "THINGS";
    EXPECT_EQ(Number(Call("layer_background_get_id", {Str("things")})), background);
    EXPECT_EQ(Number(Call("layer_sprite_get_id", {Real(layer), Str("Things")})), -1) << "a background's name";

    // A tilemap of the layer's name now stands in front of the background.
    const int32_t tilemap = int32_t(
        Number(Call("layer_tilemap_create", {Real(layer), Real(0), Real(0), Real(0), Real(1), Real(1)})));
    // New elements go to the head of the list. This must hold before the next line, which names
    // whatever element is at the head.
    ASSERT_EQ(things->elementHead->id, tilemap);
    things->elementHead->name = "Things";
    // The background still has the name, but the tilemap is found first and is of the wrong kind,
    // so the answer is -1 rather than a further search.
    EXPECT_EQ(Number(Call("layer_background_get_id", {Real(layer)})), -1);

    const int32_t sprite = Make(Kind::Sprite);
    Layer_FindElement(Room_Current, sprite, nullptr)->name = "hero";
    EXPECT_EQ(Number(Call("layer_sprite_get_id", {Real(layer), Str("HERO")})), sprite);
    EXPECT_EQ(Number(Call("layer_sprite_get_id", {Real(layer), Str("nobody")})), -1);
}

// The two-argument form needs both the right layer and the right kind. The sprite element is
// therefore missed on the other layer, and by the background and tile builtins on its own layer.
TEST_F(ElementBuiltins, ExistsLooksOnTheGivenLayerForItsOwnKind)
{
    StartRooms();
    const int32_t other = int32_t(Number(Call("layer_create", {Real(5), Str("Other")})));
    const int32_t sprite = Make(Kind::Sprite);
    const int32_t tile = Make(Kind::Tile);
    EXPECT_EQ(Number(Call("layer_sprite_exists", {Real(layer), Real(sprite)})), 1);
    EXPECT_EQ(Number(Call("layer_sprite_exists", {Real(other), Real(sprite)})), 0);
    EXPECT_EQ(Number(Call("layer_sprite_exists", {Real(layer), Real(tile)})), 0);
    EXPECT_EQ(Number(Call("layer_background_exists", {Real(layer), Real(sprite)})), 0);
    EXPECT_EQ(Number(Call("layer_tile_exists", {Real(layer), Real(tile)})), 1);
    EXPECT_EQ(Number(Call("layer_tile_exists", {Real(sprite)})), 1) << "one argument: any kind";
    EXPECT_EQ(Number(Call("layer_tile_exists", {Real(layer), Real(sprite)})), 0);
}

// With four frames a background would store 5.75 as 1, but a sprite element keeps both the
// fraction and the excess.
TEST_F(ElementBuiltins, APlainSpritesIndexIsStoredUnwrapped)
{
    StartRooms();
    const int32_t element = Make(Kind::Sprite);
    const int32_t background = Make(Kind::Background);
    const Val result = Call("layer_sprite_index", {Real(element), Real(5.75)});
    EXPECT_EQ(Number(result), 0);
    EXPECT_EQ(Number(Call("layer_sprite_get_index", {Real(element)})), 5.75);
    // The sprite setter leaves a background alone: it gives the same 0 as on success, and the
    // background's index stays at its starting 0.
    EXPECT_EQ(Number(Call("layer_sprite_index", {Real(background), Real(1)})), 0);
    EXPECT_EQ(Number(Call("layer_background_get_index", {Real(background)})), 0);
}

// The four-frame sprite with a sequence whose leading track shows frames
// over keyframes of different lengths.
SpriteDesc FourKeySprite()
{
    // The keyframes start at 0, 2, 6 and 7 and last 2, 4, 1 and 3, so they follow one another
    // without gaps up to 10. The uneven lengths make a position in the track differ from the image
    // index.
    SpriteDesc sprite = FourFrameSprite();
    sprite.recordVersion = 2;
    SequenceTrackDesc frames;
    frames.typeName = "LXSpriteFramesTrack";
    for (const auto& [frame, length] : {std::pair{0.0f, 2.0f}, {2.0f, 4.0f}, {6.0f, 1.0f}, {7.0f, 3.0f}})
        frames.keyframes.push_back({frame, length, false, false, {{0, {0}, std::nullopt}}});
    // The sequence has to exist before its tracks can be assigned through the arrow below.
    sprite.sequence = SequenceDesc{};
    sprite.sequence->tracks = {frames};
    return sprite;
}

// The index wraps by the four keyframes and its fraction is a share of that keyframe's length.
// 5.75 - 4 = 1.75 is three quarters through keyframe 1, at 2 + 0.75 * 4 = 5. -0.5 + 4 = 3.5 is
// halfway through keyframe 3, at 7 + 0.5 * 3 = 8.5.
TEST_F(ElementBuiltins, ASpriteWithItsOwnFramesTrackWrapsByItsKeyframes)
{
    StartRooms(FourKeySprite());
    const int32_t element = Make(Kind::Sprite);
    Call("layer_sprite_index", {Real(element), Real(5.75)});
    EXPECT_EQ(Number(Call("layer_sprite_get_index", {Real(element)})), 1.75);
    // The cast is valid because Make created a sprite element. The pointer is used again after the
    // second set, which changes the record in place.
    const auto* record = static_cast<CLayerSpriteElement*>(Layer_FindElement(Room_Current, element, nullptr));
    EXPECT_EQ(record->framePosition, 2 + 0.75f * 4);
    Call("layer_sprite_index", {Real(element), Real(-0.5)});
    EXPECT_EQ(Number(Call("layer_sprite_get_index", {Real(element)})), 3.5);
    EXPECT_EQ(record->framePosition, 7 + 0.5f * 3);
}

// A tile starts visible, so it is hidden first; otherwise the 1 read after setting 0.5 would prove
// nothing. Truncating 0.5 to an integer would give 0 and fail.
TEST_F(ElementBuiltins, ATilesVisibilityIsAnythingButZeroAndItsRegionAnArray)
{
    StartRooms();
    const int32_t tile = Make(Kind::Tile);
    Call("layer_tile_visible", {Real(tile), Real(0)});
    Call("layer_tile_visible", {Real(tile), Real(0.5)});
    EXPECT_EQ(Number(Call("layer_tile_get_visible", {Real(tile)})), 1);
    const Val region = Call("layer_tile_get_region", {Real(tile)});
    // The loop below reads the array through the value's pointer, so any other kind must end the
    // test here.
    ASSERT_EQ(region.Kind(), VALUE_ARRAY);
    std::vector<double> numbers;
    for (int32_t i = 0; i < region.v.arr->length; ++i)
        numbers.push_back(RValue_GetReal(&region.v.arr->items[i]));
    EXPECT_EQ(numbers, (std::vector<double>{1, 2, 3, 4}));
    // -1 is also the result when the region was set, so success has to be read from the region
    // itself.
    EXPECT_EQ(Number(Call("layer_tile_region", {Real(tile), Real(8), Real(9), Real(10), Real(11)})), -1);
    const Val moved = Call("layer_tile_get_region", {Real(tile)});
    EXPECT_EQ(RValue_GetReal(&moved.v.arr->items[3]), 11);
    // For an element that is not a tile the result is the plain number -1, not an array.
    EXPECT_EQ(Number(Call("layer_tile_get_region", {Real(Make(Kind::Sprite))})), -1);
}

// While a target room is set, the layer and element builtins work on that room. Its elements are
// not ready, and a look-up in the running room does not find them.
TEST_F(ElementBuiltins, ElementsMadeInAStoredRoomWaitForItsStart)
{
    StartRooms();
    Call("layer_set_target_room", {Real(1)});
    // Replaces the fixture's layer, so that the Make calls below build on the stored room's layer.
    layer = int32_t(Number(Call("layer_create", {Real(0), Str("Stored")})));
    for (Kind kind : {Kind::Background, Kind::Sprite, Kind::Tile}) {
        // The record is looked up in room 1 directly, and the check below asks the running room
        // for the same id.
        const CLayerElement* record = Layer_FindElement(Room_Get(1), Make(kind), nullptr);
        ASSERT_NE(record, nullptr);
        EXPECT_FALSE(record->ready) << record->kind;
        EXPECT_EQ(Layer_FindElement(Room_Current, record->id, nullptr), nullptr);
    }
    const int32_t sprite = Make(Kind::Sprite);
    EXPECT_EQ(Number(Call("layer_sprite_get_x", {Real(sprite)})), 7);
    // After the reset the getter searches the running room again, so the same id now gives 0, its
    // answer for an unknown element, instead of 7.
    Call("layer_reset_target_room");
    EXPECT_EQ(Number(Call("layer_sprite_get_x", {Real(sprite)})), 0) << "not in the running room";
}

}  // namespace
