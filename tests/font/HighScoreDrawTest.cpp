// draw_highscore offscreen: each name at x1 and each score ending at x2, one
// row every (y2 - y1) / 10 pixels, in the current font, colour and alignment;
// compared pixel for pixel with the texts drawn where they belong.
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Font/Font.h"
#include "Files/Font/Font_Load.h"
#include "Files/Font/Font_Table.h"
#include "Files/Font/Text.h"
#include "Files/Function/Interaction/Interaction_Register.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Run/Run_Score.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/TempGameFolder.h"
#include "tests/support/TestValues.h"

namespace {

constexpr int32_t kWidth = 220;
constexpr int32_t kHeight = 100;

class HighScoreDraw : public gfxtest::DeviceTest {
protected:
    void SetUp() override
    {
        gfxtest::DeviceTest::SetUp();
        if (IsSkipped())
            return;
        Font_Init();
        GR_Text_Reset();
        Font_SetAddAntialias(false);
        const int32_t font = Font_Add("DejaVuSansMono", 8.0f, false, false, 32, 127);
        ASSERT_GE(font, 0);
        GR_Text_SetFont(font);
        advance = Font_Get(font)->GetGlyph('0')->advance;
        int32_t id;
        if (!Function_Find("draw_highscore", &id))
            InitInteractionFunctions();
        HighScore_Init();
        HighScore_Add("ann", 50);
        HighScore_Add("bo", 7);
    }
    void TearDown() override
    {
        HighScore_Init();
        GR_Text_Shutdown();
        Font_FreeAll();
        Font_SetAddAntialias(true);
        gfxtest::DeviceTest::TearDown();
    }

    // The pixels of what draw runs on a cleared surface.
    template <typename Draw>
    std::vector<uint32_t> Pixels(Draw draw)
    {
        const int32_t surface = Surface_Create(kWidth, kHeight, -1);
        EXPECT_TRUE(Surface_SetTarget(0, surface));
        GR_Draw_ClearAlpha(0, 0.0f);
        GR_Draw_SetColour(0xFFFFFF);
        draw();
        EXPECT_TRUE(Surface_ResetTarget());
        return SurfacePixels(surface);
    }

    static void DrawHighScore(double x1, double y1, double x2, double y2) { Call("draw_highscore", {x1, y1, x2, y2}); }

    // The rows as they should lie: names at x 2, scores ending at x 210.
    void DrawExpectedRows(int32_t step) const
    {
        const std::string scores[HIGHSCORE_ENTRIES] = {"50", "7", "0", "0", "0", "0", "0", "0", "0", "0"};
        for (int32_t row = 0; row < HIGHSCORE_ENTRIES; ++row) {
            const float y = float(3 + row * step);
            const std::string name = row == 0 ? "ann" : row == 1 ? "bo" : "<nobody>";
            GR_Text_Draw(2, y, name.c_str(), -1, -1);
            const int32_t width = advance * int32_t(scores[row].size());
            GR_Text_Draw(float(210 - width), y, scores[row].c_str(), -1, -1);
        }
    }

    // Made before the device and gone after it: its changes to the
    // environment must not meet the driver's shader-compiling thread.
    TempGameFolder area{"GraphicsTest"};
    int32_t advance = 0;
};

TEST_F(HighScoreDraw, RowsStepByATenthOfTheHeightWithScoresEndingAtTheRightEdge)
{
    const std::vector<uint32_t> drawn = Pixels([] { DrawHighScore(2, 3, 210, 98); });
    const std::vector<uint32_t> expected = Pixels([this] { DrawExpectedRows(9); });
    int32_t lit = 0;
    for (uint32_t pixel : drawn)
        lit += pixel ? 1 : 0;
    EXPECT_GT(lit, 100);
    EXPECT_EQ(drawn, expected) << "95 div 10: rows 9 pixels apart";
}

// Corners at the ends of the int32 range place rows off the target without
// overflowing the step or the score's left edge.
TEST_F(HighScoreDraw, CornersAtTheEndsOfTheRangeDrawNothingInView)
{
    const std::vector<uint32_t> drawn = Pixels([] {
        DrawHighScore(-2147483648.0, 2147483647.0, -2147483648.0, -2147483648.0);
        DrawHighScore(2147483647.0, -2147483648.0, 2147483647.0, 2147483647.0);
    });
    for (uint32_t pixel : drawn)
        ASSERT_EQ(pixel, 0u);
}

TEST_F(HighScoreDraw, TheTextAlignmentAppliesToNamesAndScores)
{
    GR_Text_SetHAlign(2);
    const std::vector<uint32_t> drawn = Pixels([] { DrawHighScore(2, 3, 210, 98); });
    const std::vector<uint32_t> expected = Pixels([this] { DrawExpectedRows(9); });
    EXPECT_EQ(drawn, expected) << "right-aligned texts at the same x";
}

}  // namespace
