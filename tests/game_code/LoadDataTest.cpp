// LoadData in process: a press on the Load button, the dialogs answered by a
// fake that records what they showed, and the file the scan wrote.
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Input/IO_State.h"
#include "Files/Object/Instance.h"
#include "Files/Sprite/Sprite_Table.h"
#include "game/GameCode.h"
#include "game/data/Layout.h"
#include "tests/game_code/GameCodeTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/TempGameFolder.h"

namespace {

using namespace zandrel;
namespace fs = std::filesystem;

class LoadData : public gametest::GameCodeTest {
protected:
    // The folder is made before the device and goes after it, so that its
    // changes to the environment never meet the driver's shader-compiling
    // thread; it names the game after the load and forgets the name before
    // the loader frees the header.
    void SetUp() override
    {
        // shown is shared by the tests of this class, so records of an earlier test are dropped
        // first.
        shown.clear();
        area.emplace();
        gametest::GameCodeTest::SetUp();
        area->NameGame("GraphicsTest");
    }
    void TearDown() override
    {
        area->ForgetGameName();
        gametest::GameCodeTest::TearDown();
        area.reset();
    }

    // Chooses the mode with its button, then presses Load with the dialogs
    // answered from the list.
    void Run(int32_t mode, std::vector<std::string> answers)
    {
        // Mode 1 picks Hmp; any other value picks Dist.
        const Placement& button = mode == 1 ? kModeHmp : kModeDist;
        Pointer(CentreX(button), CentreY(button), true);
        // Both step events run as they would in a frame, but the press lands on one button, so
        // that one sets the mode.
        lxl_Object_bModeDist_Step_1(Instance(kModeDist), Instance(kModeDist));
        lxl_Object_bModeHmp_Step_1(Instance(kModeHmp), Instance(kModeHmp));
        ASSERT_EQ(Own(kController, g_Var_Mode), mode);
        // Each run gets a new provider, so its answers count from the first again. shown is not
        // cleared here: a test that runs twice and checks indexes clears it itself.
        host::Dialogs_SetProvider(std::make_unique<gametest::FakeDialogs>(std::move(answers), &shown));
        // Taken before the frame that may add a sprite, as the baseline for ExpectCleanedUp.
        spritesBefore = Sprite_CountUsed();
        Pointer(CentreX(kLoad), CentreY(kLoad), true);
        Frame();
    }

    // The controller's draw-begin event, where LoadData runs every frame.
    static void Frame()
    {
        CInstance* controller = Instance(kController);
        lxl_Object_objController_Draw_72(controller, controller);
    }

    // Writes a PNG into the test's folder with the listed (x, y) pixels opaque and the rest clear,
    // and returns its path.
    fs::path Image(const std::string& name, int32_t width, int32_t height,
                   const std::vector<std::pair<int, int>>& solid)
    {
        // All pixels are white and differ in alpha alone, so what the scan calls solid can't come
        // from the colour.
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), gfxtest::Rgba(255, 255, 255, 0));
        for (const auto& [x, y] : solid)
            pixels[size_t(y) * size_t(width) + size_t(x)] = gfxtest::Rgba(255, 255, 255);
        const fs::path path = area->root / name;
        const std::vector<uint8_t> bytes = gfxtest::MakeRGBAPNG(width, height, pixels);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the path is handed out.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    // Asks the builtin variable for the directory, the value the dialogs are expected to start in.
    static std::string WorkingDirectory()
    {
        RValue value;
        Variable_BuiltIn_Get(nullptr, g_Var_working_directory.id, ARRAY_INDEX_NO_INDEX, &value);
        // The text is copied into a string before the value that holds it is freed. A value
        // without text gives an empty string.
        std::string text = RValue_Text(&value) ? RValue_Text(&value) : "";
        RValue_Free(&value);
        return text;
    }

    // The added sprite is gone and the controller shows its resting sprite.
    void ExpectCleanedUp()
    {
        EXPECT_EQ(Sprite_CountUsed(), spritesBefore);
        EXPECT_EQ(Instance(kController)->spriteIndex, kSprController);
    }

    // Optional, so that SetUp and TearDown decide when the folder exists and not the fixture's
    // constructor and destructor.
    std::optional<TempGameFolder> area;
    // Outlives the fixture with the provider that writes it.
    static inline std::vector<gametest::Shown> shown;
    int32_t spritesBefore = 0;
};

// A column's number is the image height minus the row of its topmost solid pixel. With height 4,
// column 0 is solid at row 1 and gives 4 - 1 = 3, column 1 has none and gives 0, and column 2 is
// solid at row 3 and gives 4 - 3 = 1.
TEST_F(LoadData, HmpWritesTheHeightOfEachColumnsHighestSolidPixel)
{
    const fs::path input = Image("in.png", 3, 4, {{0, 1}, {2, 3}});
    const fs::path output = area->root / "CollisionMask.txt";
    Run(1, {input.string(), output.string()});
    // The bytes are compared exactly, so a space or a final line break in the file would fail.
    EXPECT_EQ(gfxtest::ReadBytes(output), (std::vector<uint8_t>{'[', '3', ',', '0', ',', '1', ']'}));
    // One open dialog and one save dialog, in that order, and no message.
    ASSERT_EQ(shown.size(), 2u);
    const std::string directory = WorkingDirectory();
    EXPECT_EQ(shown[0].kind, "open");
    EXPECT_EQ(shown[0].title, "Open an image");
    EXPECT_EQ(shown[0].filter, "Image File|*.png");
    EXPECT_EQ(shown[0].defaultName, "");
    EXPECT_EQ(shown[0].directory, directory);
    EXPECT_EQ(shown[1].kind, "save");
    EXPECT_EQ(shown[1].title, "Save a file here");
    EXPECT_EQ(shown[1].filter, "Text File|*.txt");
    EXPECT_EQ(shown[1].defaultName, "CollisionMask.txt");
    EXPECT_EQ(shown[1].directory, directory);
    ExpectCleanedUp();
}

TEST_F(LoadData, DistWritesTheBalanceOfEachRowUnderAHeaderOfTheHeight)
{
    // Rows: two solid on the left, one more on the right than the left, even.
    const fs::path input = Image("in.png", 4, 3, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}, {0, 2}, {3, 2}});
    const fs::path output = area->root / "wave_mask.png";
    Run(0, {input.string(), output.string()});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].title, "Save an image here");
    EXPECT_EQ(shown[1].filter, "Image File|*.png");
    EXPECT_EQ(shown[1].defaultName, "wave_mask.png");
    const std::vector<uint8_t> bytes = gfxtest::ReadBytes(output);
    ASSERT_FALSE(bytes.empty());
    int32_t width = 0, height = 0;
    // The decoder keeps its state between calls, so it is released before the load. The pixels are
    // copied into a vector for comparison before it is released again.
    PNG_FreeDecoder();
    const uint8_t* pixels = PNG_Load(bytes.data(), uint32_t(bytes.size()), false, &width, &height);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(width, 1);
    // One header pixel plus one pixel for each of the three rows.
    ASSERT_EQ(height, 4);
    // Four pixels of four bytes. The header's 3 is the height. Row 0 has 2 solid on the left and 0
    // on the right, giving 2 with a third byte of 3; row 1 has 1 against 2, giving 1 with a third
    // byte of 1; row 2 is even and gives zeros. So the first byte is the size of the difference
    // and the third tells the side.
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 16),
              (std::vector<uint8_t>{3, 0, 0, 255, 2, 0, 3, 255, 1, 0, 1, 255, 0, 0, 0, 255}));
    PNG_FreeDecoder();
    ExpectCleanedUp();
}

TEST_F(LoadData, DistUsesTheTop4096RowsAndHmpTheWholeHeight)
{
    // The one solid pixel is in the last row, 4099, below the part Dist reads and inside the part
    // Hmp reads.
    const fs::path input = Image("tall.png", 2, 4100, {{0, 4099}});
    const fs::path dist = area->root / "tall.png.out.png";
    Run(0, {input.string(), dist.string()});
    const std::vector<uint8_t> bytes = gfxtest::ReadBytes(dist);
    int32_t width = 0, height = 0;
    PNG_FreeDecoder();
    const uint8_t* pixels = PNG_Load(bytes.data(), uint32_t(bytes.size()), false, &width, &height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 1);
    // 4096 rows and the header pixel.
    EXPECT_EQ(height, 4097);
    // The header holds the limited height and not 4100, split over two bytes: 40 * 100 + 96 =
    // 4096.
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 4), (std::vector<uint8_t>{96, 40, 0, 255}));
    PNG_FreeDecoder();

    const fs::path hmp = area->root / "tall.txt";
    Run(1, {input.string(), hmp.string()});
    // Hmp counts from the real bottom: 4100 - 4099 = 1 for column 0, and 0 for the empty column 1.
    EXPECT_EQ(gfxtest::ReadBytes(hmp), (std::vector<uint8_t>{'[', '1', ',', '0', ']'}));
    ExpectCleanedUp();
}

// One refused input. The width is used only when image is true, because otherwise a text file
// takes the picture's place.
struct Refusal {
    const char* name;
    int32_t mode;
    int32_t width;
    bool image;  // false: the file is not an image
    const char* message;
};

TEST_F(LoadData, ImagesOfAWrongSizeAreRefusedWithAMessageAndNoFile)
{
    const Refusal cases[] = {
        {"odd width in Dist", 0, 3, true, "Wrong image size\nIt must be a multiple of two"},
        {"not an image in Dist", 0, 2, false, "Wrong image size\nIt must be a multiple of two"},
        {"not an image in Hmp", 1, 2, false, "Wrong image size"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so that the indexes below start at the open dialog again.
        shown.clear();
        fs::path input = area->root / "not.png";
        if (c.image)
            input = Image("in.png", c.width, 2, {{0, 0}});
        else
            std::ofstream(input) << "not an image";
        const fs::path output = area->root / "out";
        Run(c.mode, {input.string(), output.string()});
        // The open dialog and the message: the save dialog never comes up, so the second answer
        // stays unused.
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1].kind, "message");
        EXPECT_EQ(shown[1].title, c.message);
        EXPECT_FALSE(fs::exists(output));
        ExpectCleanedUp();
    }
}

TEST_F(LoadData, CancelledDialogsWriteNothing)
{
    const fs::path input = Image("in.png", 2, 2, {{0, 0}});
    const fs::path output = area->root / "out.png";
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        shown.clear();
        // Cancelling the open dialog ends the run at once, so no save dialog is recorded and no
        // sprite was added.
        Run(mode, {""});
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(Sprite_CountUsed(), spritesBefore);
        shown.clear();
        // Here the image has been chosen before the save dialog is cancelled, so the clean-up has
        // to happen on this path too.
        Run(mode, {input.string(), ""});
        EXPECT_EQ(shown.size(), 2u);
        EXPECT_FALSE(fs::exists(output));
        ExpectCleanedUp();
    }
}

TEST_F(LoadData, OnlyAPressOnTheLoadButtonAsksForAnImage)
{
    // Run would press Load, so the provider is installed directly. It has no answers and would
    // still record any dialog.
    host::Dialogs_SetProvider(std::make_unique<gametest::FakeDialogs>(std::vector<std::string>{}, &shown));
    // Hovering without a press comes first, then a press elsewhere; neither condition is enough
    // alone.
    Pointer(CentreX(kLoad), CentreY(kLoad), false);
    Frame();
    Pointer(CentreX(kModeDist), CentreY(kModeDist), true);
    Frame();
    EXPECT_TRUE(shown.empty());
}

}  // namespace
