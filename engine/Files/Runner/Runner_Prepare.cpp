// After the chunks: each owner finishes its set-up, and the graphics start.
#include "Files/Background/Background_Load.h"
#include "Files/Code/Value/Array.h"
#include "Files/Extension/Extension_Start.h"
#include "Files/Graphics/Graphics_Load.h"
#include "Files/Object/Object_Load.h"
#include "Files/Room/Room_Load.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Script/Script.h"
#include "Files/Sequence/Sequence_Load.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Load.h"
#include "Files/Sprite/Sprite_Load.h"
#include "Files/TimeLine/TimeLine_Load.h"
#include "Lumbrix/FrameState.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/Console.h"
#include "Window/MessageBox.h"

namespace {

// Logs the step, runs it, and shows the message when it fails.
bool Step(const char* label, bool (*run)(), const char* failure)
{
    if (label)
        g_pDebugConsole->Output("%s", label);
    if (run())
        return true;
    Win32_MessageBox(failure);
    return false;
}

// Step takes a function without parameters, so this one supplies the arguments from g_Chunks,
// which the chunk loaders must have filled, and the global object.
bool PrepareScripts()
{
    return Script_Prepare(g_Chunks.globalInit, g_Chunks.globalInitCount, g_pGlobalObject);
}

}  // namespace

// Needs the chunks loaded. False means a step failed and its message was already shown; the steps
// behind it, audio preparation and the initial render state are then left out.
bool PrepareGame()
{
    // Audio and the frame state are set up ahead of the steps because Script_Prepare already runs
    // game code, the global code entries.
    Audio_Init();
    Run_ResetFrameState();
    // The first step that returns false ends the chain, so a later step can count on the earlier
    // ones having succeeded.
    if (!Step("Extension_Prepare() \n", Extension_Prepare, "Failed to prepare extension packages.") ||
        !Step("Script_Prepare() \n", PrepareScripts, "Failed to compile the scripts.") ||
        !Step("TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines.") ||
        !Step("Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects.") ||
        !Step("Room_Prepare() \n", Room_Prepare, "") ||
        !Step(nullptr, Sequence_BindEventFunctions, "Failed to prepare Sequences"))
        return false;
    if (Audio_IsOn())
        Audio_Prepare();
    g_pDebugConsole->Output("InitGraphics() \n");
    // Pushes just the initial render state; Runner_InitGraphics is what starts the device and
    // makes the textures.
    RenderState_PushInitial();
    g_pDebugConsole->Output("Finished PrepareGame() \n");
    return true;
}

bool Runner_InitGraphics()
{
    g_pDebugConsole->Output("GR_D3D_Init()\n");
    // The size and flags come from the game header, which must be read by now. If this fails, no
    // texture set-up is attempted.
    if (!GR_D3D_Init(g_GameHeader.windowWidth, g_GameHeader.windowHeight, g_GameHeader.flags))
        return false;
    g_pDebugConsole->Output("Background_InitTextures()\n");
    Background_InitTextures();
    g_pDebugConsole->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    return true;
}
