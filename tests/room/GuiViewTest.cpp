// The GUI pass's rectangle from the window and the GUI size.
#include <gtest/gtest.h>

#include <cstdint>

#include "Files/Graphics/Graphics_Display.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/GUI_View.h"

namespace {

TEST(GuiView, AWindowOfNoSizeGivesTheIndefiniteRectangle)
{
    // The display sizes and the draw stage are globals, so each test saves them and puts them back
    // for the tests that follow.
    const GR_DisplaySizes display = g_Display;
    const DrawStageState stage = g_DrawStage;
    g_Display.displayWidth = 0;
    g_Display.displayHeight = 0;
    g_DrawStage = DrawStageState{};
    GUI_BuildMatrices();
    // INT32_MIN is -2^31, which a float holds exactly, so the edges can be compared for equality.
    const float indefinite = float(INT32_MIN);
    EXPECT_EQ(g_GUIRect.left, indefinite);
    EXPECT_EQ(g_GUIRect.top, indefinite);
    EXPECT_EQ(g_GUIRect.right, indefinite);
    EXPECT_EQ(g_GUIRect.bottom, indefinite);
    g_Display = display;
    g_DrawStage = stage;
}

TEST(GuiView, AWindowShowingTheWholeGuiGivesItsRectangle)
{
    const GR_DisplaySizes display = g_Display;
    const DrawStageState stage = g_DrawStage;
    g_Display.displayWidth = 640;
    g_Display.displayHeight = 480;
    g_DrawStage = DrawStageState{};
    // The window is exactly twice the GUI size in both directions. The resulting rectangle is in
    // GUI units, so its right edge is 320 and not 640.
    g_DrawStage.guiWidth = 320;
    g_DrawStage.guiHeight = 240;
    GUI_BuildMatrices();
    EXPECT_EQ(g_GUIRect.left, 0.0f);
    EXPECT_EQ(g_GUIRect.top, 0.0f);
    EXPECT_EQ(g_GUIRect.right, 320.0f);
    EXPECT_EQ(g_GUIRect.bottom, 240.0f);
    g_Display = display;
    g_DrawStage = stage;
}

}  // namespace
