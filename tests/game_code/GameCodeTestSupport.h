// The compiled game on its own data file, in process: the room started with
// the compiled create events, then frames driven by setting the pointer and
// the left button and calling the events the runner would call.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Input/IO_State.h"
#include "Files/Object/Event_Lists.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Run.h"
#include "Files/Room/Room_Table.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Files/Variable/Variable_Rows.h"
#include "Lumbrix/PendingRoom.h"
#include "game/GameCode.h"
#include "game/GameLink.h"
#include "game/GameSupport.h"
#include "game/data/Layout.h"
#include "host/dialogs/Dialogs.h"
#include "tests/support/DataFileTestSupport.h"

namespace gametest {

using namespace zandrel;

// A dialog the game showed.
struct Shown {
    std::string kind;  // "open", "save" or "message"
    std::string title;  // a message's text
    std::string filter;  // "description|pattern"
    std::string defaultName;
    std::string directory;
};

// Answers file dialogs from a list (an empty answer cancels) and records
// every dialog it was shown.
class FakeDialogs : public host::DialogProvider {
public:
    // The answers are taken over by value, while shown stays the caller's and must outlive this
    // provider.
    FakeDialogs(std::vector<std::string> answers, std::vector<Shown>* shown)
        : m_answers(std::move(answers)), m_shown(shown)
    { }

    // A message's text goes into the title field and its caption is dropped, so tests compare the
    // text through title.
    void ShowMessage(const char*, const char* text) override { m_shown->push_back({"message", text, "", "", ""}); }
    int ShowErrorDialog(const char*, const char*, bool) override { return host::kErrorDialogAbort; }
    bool OpenFile(const char*, const std::vector<host::FileFilter>&, std::string*) override { return false; }
    bool ChooseFile(const char*, const host::FileRequest& request, std::string* path) override
    {
        std::string filter;
        for (const host::FileFilter& f : request.filters)
            filter += f.description + "|" + (f.patterns.empty() ? "" : f.patterns[0]);
        // The request is recorded before the answer is looked at, so cancelled dialogs count in
        // shown as well.
        m_shown->push_back(
            {request.save ? "save" : "open", request.title, filter, request.defaultName, request.directory});
        // Running out of answers cancels just as an empty answer does. The position moves on
        // either way: with {"", "a.png"} the first dialog is cancelled and the second gets a.png.
        if (m_next >= m_answers.size() || m_answers[m_next].empty()) {
            ++m_next;
            return false;
        }
        *path = m_answers[m_next++];
        return true;
    }

private:
    std::vector<std::string> m_answers;
    size_t m_next = 0;
    std::vector<Shown>* m_shown;
};

// Gives an empty vector when the file can't be opened, which SetUp turns into a failure naming the
// path. Binary mode keeps the bytes as they are on platforms that translate line ends.
inline std::vector<uint8_t> BuiltFile()
{
    std::ifstream in(LX_GAME_DATA_PATH, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GameCodeTest : public ::testing::Test {
protected:
    // Brings up the device, the constants, the link record, the data file and the room, in that
    // order, and leaves a graphics frame open for the test body. Google Test calls TearDown even
    // when this stops early, so the clean-up checks what was reached.
    void SetUp() override
    {
        ResetLoaderState();
        Variable_BuiltIn_Init();
        g_Surfaces = SurfaceState{};
        GR_D3D_Init(nullptr, kRoomWidth, kRoomHeight, 0);
        if (!GR_D3D_HasDevice())
            GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
        ASSERT_TRUE(Start_Frame());
        savedDisplay = g_Display;
        // Display, device and room share one size, so Pointer can write room coordinates straight
        // into the device position.
        g_Display.displayWidth = kRoomWidth;
        g_Display.displayHeight = kRoomHeight;
        Game_InitConstants();
        // Set once the constants exist, so that TearDown frees them only in that case.
        constantsMade = true;
        const std::vector<uint8_t> bytes = BuiltFile();
        ASSERT_FALSE(bytes.empty()) << "no file at " << LX_GAME_DATA_PATH;
        // The record must be in place before LoadImage. It comes from the runner's allocator
        // because the loader frees it together with the game.
        g_pGameLink = static_cast<GameLinkRecord*>(LX_ALLOC(sizeof(GameLinkRecord), true));
        Game_FillLinkRecord(g_pGameLink);
        image = std::make_unique<LoadedImage>(bytes);
        ASSERT_TRUE(LoadImage(*image)) << consoles.error.Text();
        Object_CreateEventLists();
        // Cleared before the room starts, so a pending room seen in a test was asked for by the
        // game's events.
        g_PendingRoom = PENDING_ROOM_NONE;
        Run_StartRoom(0, true);
        Release();
    }

    // Takes down the room first, then the objects and lists, then the graphics resources and last
    // the device they live on.
    void TearDown() override
    {
        g_PendingRoom = PENDING_ROOM_NONE;
        Room_FreeAll();
        Object_FreeAll();
        Object_FreeEventLists();
        InstanceLists_Free();
        // Closes the frame SetUp opened. A skipped test has no device and no open frame.
        if (GR_D3D_HasDevice())
            End_Frame(false);
        Surface_FreeAll();
        Sprite_FreeAll();
        GR_Texture_FreeAll();
        ResetLoaderState();
        // The file image goes after the loader's state that was built from it.
        image.reset();
        GR_D3D_Shutdown();
        g_Surfaces = SurfaceState{};
        if (constantsMade)
            Game_FreeConstants();
        g_Display = savedDisplay;
        // Without this the last pointer position and press would carry over into the next test.
        g_IOFrame = IOFrameInput{};
    }

    // The pointer at a room point, the left button pressed in this frame or not.
    static void Pointer(int32_t x, int32_t y, bool pressed)
    {
        // The values stay until they are set again, so a press repeats in each following frame
        // until Release or another Pointer call.
        g_IOFrame.deviceX[0] = x;
        g_IOFrame.deviceY[0] = y;
        g_IOFrame.mousePressed[0] = pressed ? 1 : 0;
    }
    static void Release() { g_IOFrame.mousePressed[0] = 0; }

    static CInstance* Instance(const Placement& placement) { return Instance_FindById(placement.id); }

    // The draw-end events of the three menu buttons, in the order the room holds them.
    static void MenuFrame()
    {
        // The order shows in the results: a button that runs early sees a later button's change
        // one frame afterwards.
        lxl_Object_bFile_Draw_73(Instance(kFile), Instance(kFile));
        lxl_Object_bView_Draw_73(Instance(kView), Instance(kView));
        lxl_Object_bHelp_Draw_73(Instance(kHelp), Instance(kHelp));
    }

    // Reads the variable from the placed instance itself and converts it to a number, so flags,
    // modes and ids all compare as doubles.
    static double Own(const Placement& placement, const LinkVariable& variable)
    {
        return RValue_GetReal(Game_ReadOwn(Instance(placement), variable.id));
    }

    // A number above 0.5 counts as true, so 1 is open and 0 is closed.
    static bool Opened(const Placement& placement) { return Own(placement, g_Var_IsOpened) > 0.5; }

    // Holds the id of the button whose list is open, or 0 when all are closed.
    static double ActiveMenu() { return Own(kController, g_Var_ActiveMenu); }

    ConsoleCapture consoles;
    std::unique_ptr<LoadedImage> image;
    GR_DisplaySizes savedDisplay{};
    bool constantsMade = false;
};

}  // namespace gametest
