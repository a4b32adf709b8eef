// The menu bar, the mode buttons and the Load button, frame by frame.
#include "Files/Code/CallStack.h"
#include "tests/game_code/GameCodeTestSupport.h"

namespace {

using namespace zandrel;
using GameCode = gametest::GameCodeTest;

// No frame has run yet, so these are the values the room start and the create events leave behind.
TEST_F(GameCode, TheRoomStartsInDistModeWithEveryMenuClosed)
{
    EXPECT_EQ(Own(kController, g_Var_Mode), 0);
    EXPECT_EQ(ActiveMenu(), 0);
    for (const Placement& button : {kFile, kView, kHelp}) {
        SCOPED_TRACE(button.id);
        EXPECT_FALSE(Opened(button));
        // The stored default sprite must be the closed button's sprite, the one a button shows
        // again after its list closes.
        EXPECT_EQ(Own(button, g_Var_DefaultSprite), button.sprite);
    }
    // An empty call stack shows that the compiled events run so far have taken off whatever
    // records they put on.
    EXPECT_EQ(g_pCallStackHead, nullptr);
}

TEST_F(GameCode, APressOpensAListAndAPressOnAnEntryClosesItAgain)
{
    CInstance* file = Instance(kFile);
    Pointer(CentreX(kFile), CentreY(kFile), true);
    MenuFrame();
    EXPECT_TRUE(Opened(kFile));
    EXPECT_EQ(file->spriteIndex, kSprFileList);
    EXPECT_EQ(ActiveMenu(), kFile.id);
    // The pointer is still on the title row, which highlights no entry, so the list shows frame 0.
    EXPECT_EQ(file->GetImageIndex(), 0);

    // The title row keeps it open.
    Pointer(CentreX(kFile), kFile.y + ListEntryMiddle(0), true);
    MenuFrame();
    EXPECT_TRUE(Opened(kFile));

    // Rows 21 and 43 from the list's top are already entries 1 and 2.
    const std::pair<int32_t, double> rows[] = {{20, 0}, {21, 1}, {42, 1}, {43, 2}};
    // These are hovers without a press, so the list stays open through the loop and just its frame
    // changes. The pairs sit on both sides of each boundary: row 20 is still the title, while row
    // 42 is still entry 1.
    for (const auto& [row, entry] : rows) {
        Pointer(CentreX(kFile), kFile.y + row, false);
        MenuFrame();
        EXPECT_EQ(file->GetImageIndex(), entry) << row;
    }

    // Entry 2 ("Cancel") closes the list without ending the game.
    Pointer(CentreX(kFile), kFile.y + ListEntryMiddle(2), true);
    MenuFrame();
    EXPECT_FALSE(Opened(kFile));
    EXPECT_EQ(ActiveMenu(), 0);
    // Entry 1 is the one that ends the game, so this catches a press that lands one entry too
    // high.
    EXPECT_NE(g_PendingRoom, PENDING_ROOM_END);
    // The closing frame still shows the list. The button's own sprite comes back in the next
    // frame, which is why a second MenuFrame follows.
    EXPECT_EQ(file->spriteIndex, kSprFileList);
    Release();
    MenuFrame();
    EXPECT_EQ(file->spriteIndex, kFile.sprite);
    EXPECT_EQ(g_pCallStackHead, nullptr);
}

TEST_F(GameCode, HoveringAnotherButtonMovesTheOpenList)
{
    Pointer(CentreX(kFile), CentreY(kFile), true);
    MenuFrame();
    ASSERT_TRUE(Opened(kFile));
    // No press is given: while one list is open, hovering another button is enough to switch.
    Pointer(CentreX(kView), CentreY(kView), false);
    MenuFrame();
    EXPECT_TRUE(Opened(kView));
    EXPECT_FALSE(Opened(kFile));
    EXPECT_EQ(ActiveMenu(), kView.id);
    EXPECT_EQ(Instance(kView)->spriteIndex, kSprViewList);
    // File's event runs before View's in a frame, so File's sprite is checked after one more
    // frame.
    MenuFrame();
    EXPECT_EQ(Instance(kFile)->spriteIndex, kFile.sprite);
}

TEST_F(GameCode, APressOutsideEveryListClosesTheOpenOne)
{
    Pointer(CentreX(kHelp), CentreY(kHelp), true);
    MenuFrame();
    ASSERT_TRUE(Opened(kHelp));
    // The Load button serves as a spot outside the lists. MenuFrame runs the three menu events
    // alone, so this press opens no file dialog.
    Pointer(CentreX(kLoad), CentreY(kLoad), true);
    MenuFrame();
    EXPECT_FALSE(Opened(kHelp));
    EXPECT_EQ(ActiveMenu(), 0);
    Release();
    MenuFrame();
    EXPECT_EQ(Instance(kHelp)->spriteIndex, kHelp.sprite);
}

TEST_F(GameCode, HelpsEntryShowsTheAboutTextAndViewsOnlyCloses)
{
    // The installed provider keeps a pointer to this vector and stays installed after the test, so
    // the vector must not die with the test body.
    static std::vector<gametest::Shown> shown;
    shown.clear();
    host::Dialogs_SetProvider(std::make_unique<gametest::FakeDialogs>(std::vector<std::string>{}, &shown));
    for (const Placement& button : {kHelp, kView}) {
        SCOPED_TRACE(button.id);
        Pointer(CentreX(button), CentreY(button), true);
        MenuFrame();
        ASSERT_TRUE(Opened(button));
        Pointer(CentreX(button), button.y + ListEntryMiddle(1), true);
        MenuFrame();
        EXPECT_FALSE(Opened(button));
        Release();
        MenuFrame();
    }
    // Two entries were pressed but one dialog was recorded, so View's entry showed nothing.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "message");
    EXPECT_EQ(shown[0].title,
              "Zandrel Data Generator, designed for use\nwith Zandrel Framework\n\nVersion: 1.1\n"
              "Built by the Zandrel tools team");
    EXPECT_NE(g_PendingRoom, PENDING_ROOM_END);
}

TEST_F(GameCode, FilesFirstEntryEndsTheGame)
{
    // The press is held across both frames and counts again in the second: the first opens the
    // list, the second picks entry 1.
    Pointer(CentreX(kFile), CentreY(kFile), true);
    MenuFrame();
    Pointer(CentreX(kFile), kFile.y + ListEntryMiddle(1), true);
    MenuFrame();
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_END);
}

// Frames: 0 not selected, 1 not selected and hovered, 2 selected, 3 selected and hovered.
TEST_F(GameCode, ModeButtonsShowTheModeAndTheHoverAndAPressChoosesTheMode)
{
    CInstance* dist = Instance(kModeDist);
    CInstance* hmp = Instance(kModeHmp);
    // Dist steps before Hmp, and the frame expectations below depend on that order.
    const auto step = [&] {
        lxl_Object_bModeDist_Step_1(dist, dist);
        lxl_Object_bModeHmp_Step_1(hmp, hmp);
    };
    Pointer(CentreX(kLoad), CentreY(kLoad), false);
    step();
    EXPECT_EQ(dist->GetImageIndex(), 2);
    EXPECT_EQ(hmp->GetImageIndex(), 0);

    Pointer(CentreX(kModeHmp), CentreY(kModeHmp), false);
    step();
    EXPECT_EQ(hmp->GetImageIndex(), 1);
    EXPECT_EQ(Own(kController, g_Var_Mode), 0);

    Pointer(CentreX(kModeHmp), CentreY(kModeHmp), true);
    step();
    EXPECT_EQ(Own(kController, g_Var_Mode), 1);
    // The frame is twice the selection plus the hover, so Hmp, just selected and under the
    // pointer, gives 2 + 1 = 3.
    EXPECT_EQ(hmp->GetImageIndex(), 3);
    // Dist's begin step ran first in that frame: it follows in the next one.
    EXPECT_EQ(dist->GetImageIndex(), 2);

    // Pressing the selected mode again changes nothing.
    step();
    EXPECT_EQ(Own(kController, g_Var_Mode), 1);
    EXPECT_EQ(hmp->GetImageIndex(), 3);
    EXPECT_EQ(dist->GetImageIndex(), 0);

    Pointer(CentreX(kModeDist), CentreY(kModeDist), true);
    step();
    EXPECT_EQ(Own(kController, g_Var_Mode), 0);
    // Dist handles the press first this time, so Hmp already sees mode 0 in the same step and both
    // buttons are up to date at once.
    EXPECT_EQ(dist->GetImageIndex(), 3);
    EXPECT_EQ(hmp->GetImageIndex(), 0);
}

TEST_F(GameCode, TheLoadButtonsFrameIsTheInstanceUnderThePointer)
{
    CInstance* load = Instance(kLoad);
    Pointer(CentreX(kModeDist), CentreY(kModeDist), false);
    lxl_Object_bLoad_Step_1(load, load);
    // The pointer is on another instance here, yet the result is -4 and not that instance's id:
    // the lookup answers for the Load button alone.
    EXPECT_EQ(load->GetImageIndex(), -4);
    Pointer(CentreX(kLoad), CentreY(kLoad), false);
    lxl_Object_bLoad_Step_1(load, load);
    EXPECT_EQ(load->GetImageIndex(), float(kLoad.id));
}

}  // namespace
