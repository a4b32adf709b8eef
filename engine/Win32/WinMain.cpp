/*
 * Runs the whole life of the program. WinMain does the set-up that is needed once, then repeats
 * RunPass while g_RestartFlag is set. A pass parses the command line, initialises the subsystems,
 * loads and starts the game, runs its frames, tears everything down and checks whether another
 * game should follow. That request travels through g_CommandLine.exitGame and is turned into a new
 * g_CommandLineText, which the next pass parses like the first. Script exceptions are caught at
 * the edges of the early set-up, start-up and shutdown phases.
 */
#include "Win32/WinMain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Files/Background/Background_Table.h"
#include "Files/Base/Checksum.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Camera/Camera_Load.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/ErrorRecord.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Code/RuntimeGlobals.h"
#include "Files/Code/VM/VM_Breakpoint.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Profiler.h"
#include "Files/Font/Font_Table.h"
#include "Files/Font/Text.h"
#include "Files/Function/Camera/Camera_Register.h"
#include "Files/Function/Sound/Sound_Register.h"
#include "Files/Function/Vexa/Vexa_Register.h"
#include "Files/Graphics/Graphics_Startup.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics/Texture/Graphics_TextureGroup.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/IO/Files/TempDir.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/InputRecording.h"
#include "Files/Input/VirtualKeys.h"
#include "Files/Layer/Layer.h"
#include "Files/Networking/Network_Shutdown.h"
#include "Files/Object/Object.h"
#include "Files/Particle/ParticleShapes.h"
#include "Files/Particle/Particle_Startup.h"
#include "Files/Path/MotionPlanning_Grid.h"
#include "Files/Path/Path_Table.h"
#include "Files/Physics/PhysicsFixture.h"
#include "Files/Room/GUI_View.h"
#include "Files/Room/Room_Table.h"
#include "Files/Run/ErrorReport.h"
#include "Files/Run/Gesture.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Score.h"
#include "Files/Run/TimeSources.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/TrackIdMap.h"
#include "Files/Sound/Sound_Load.h"
#include "Files/Sprite/Sprite_Skeleton.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Files/Support/Win32/DLL_Function.h"
#include "Files/Variable/Variable_GameState.h"
#include "Files/Variable/Variable_Rows.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GamePaths.h"
#include "Lumbrix/PendingRoom.h"
#include "Lumbrix/RunnerState.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"
#include "Platform/Thread.h"
#include "Platform/Timer.h"
#include "Win32/AtRename.h"
#include "Win32/CommandLine_Parse.h"
#include "Win32/CrashHandler.h"
#include "Win32/RunnerServices.h"
#include "Win32/Splash.h"
#include "Window/ErrorShow.h"
#include "Window/MessagePump.h"
#include "Window/Window.h"
#include "host/fs/File.h"
#include "host/fs/Paths.h"
#include "host/window/Window.h"
#include "video/VideoPlayer.h"

namespace {

// Runner_StartUp prints these four numbers as v2022.8(1)[r53].
constexpr int kVersionMajor = 2022;
constexpr int kVersionMinor = 8;
constexpr int kVersionBuild = 1;
constexpr int kVersionRevision = 53;
constexpr size_t kRestartLineBytes = 4096;

// Owned here. Runner_PrepareRestart replaces it between passes, and WinMain frees the last one.
char* g_CommandLineText = nullptr;
// Taken in whole seconds after the game file is loaded, and later the seed for srand.
time_t g_StartTime = 0;

// The memory manager's failure report goes to the error print.
void ReportAllocationFailure(const char* message, bool)
{
    // The message goes in as an argument, so that a percent sign in it is not read as a format.
    Error_Print("%s", message);
}

// Opens the file just to learn whether it is there. If it is not, the path stays as it was, null
// at the start of a later pass because Run_ResetGlobals cleared it.
void SetDefaultGameFile()
{
    const std::string beside = host::ExecutableDirectoryFile("data.win");
    FILE* file = beside.empty() ? nullptr : host::File_OpenForReading(beside.c_str());
    if (!file)
        return;
    fclose(file);
    MemoryManager_Free(g_GameFilePath);
    g_GameFilePath = String_Duplicate(beside.c_str());
}

void MakeGamePathAbsolute()
{
    if (!g_GameFilePath || !*g_GameFilePath)
        return;
    // The result is a separate string, so the old path can be freed before the new one is stored.
    // If no absolute path can be found, the given one is kept.
    const std::string absolute = host::AbsolutePath(g_GameFilePath);
    if (absolute.empty())
        return;
    MemoryManager_Free(g_GameFilePath);
    g_GameFilePath = String_Duplicate(absolute.c_str());
}

void WinMain_Step(const char* name)
{
    g_pDebugConsole->Output("%s\n", name);
}

// Copies from the game header and the command line what the window needs, so it has to run after
// the game data has been scanned and before the window is created.
void FillWindowSettings()
{
    g_WindowSettings.headerFlags = g_GameHeader.flags;
    g_WindowSettings.featureFlags = g_GameHeader.featureFlags;
    // A game without a display name gets an empty string here instead of null.
    g_WindowSettings.displayName = g_GameHeader.displayName ? g_GameHeader.displayName : "";
    g_WindowSettings.noDirectInput = g_CommandLine.noDirectInput;
}

void RunMainLoop()
{
    // Any value other than 1 ends the loop, at the latest after the current frame. The touch state
    // is copied first, so that the frame works on a snapshot.
    while (g_RunFlag == 1) {
        IO_CopyTouchSnapshot();
        Run_Frame();
        ProcessMessages();
    }
}

// One pass of the restart loop, steps 5 to 13.
void RunPass()
{
    // Cleared at the start of each pass; Runner_PrepareRestart raises it again when another game
    // is to follow.
    g_RestartFlag = 0;
    // The default comes before parsing, so that a "-game" option can replace it.
    SetDefaultGameFile();
    CommandLine_Parse(g_CommandLineText);
    // Comes after parsing, which puts the names of the output files into g_ConsoleSettings.
    Console_Init();
    if (g_CrashDumpSettings.enabled || g_CommandLine.headless)
        CrashHandler_Install();
    MakeGamePathAbsolute();
    // The graphics driver starts, and the sound system is probed, while the game file loads.
    GR_D3D_PrepareDevice(Window_WillBeOffscreen());
    Audio_PrepareDevice();
    if (!Runner_EarlyInit())
        return;
    Timer_SetResolution(int32_t(Timer_GetCaps().minPeriod));
    Runner_StartUp();
    // There may be no window, for instance when start-up stopped before creating one.
    if (host::Window* window = Window_Handle())
        window->SetFocus();
    // A headless run does its work in Runner_StartUp and has no frames.
    if (!g_CommandLine.headless)
        RunMainLoop();
    // The loop also ends on values other than 0, and for those this call is left out.
    if (g_RunFlag == 0)
        Run_EndGame();
    Runner_FinishFrames();
    Win32_PostQuit();
    Runner_Shutdown();
    // Follows the shutdown, so the old game is gone before the command line of the next one is
    // prepared.
    Runner_PrepareRestart();
    Run_ResetGlobals();
}

// The game data's load, the game's preparation and the start of the main loop.
void LoadAndStartGame()
{
    // Preparation and start depend on the data, so a failed load ends here with exit code 1.
    // RunPass still goes on to its shutdown steps.
    if (!LoadGameData()) {
        // A failed load must not look like success to a shell.
        g_pErrorConsole->Output("Failed to load the game\n");
        g_ExitCode = 1;
        return;
    }
    // The load is done (the load form would close here): the game window shows at the next present.
    g_FrameTiming.showWindow = true;
    Variable_InitGlobalMarks();
    WinMain_Step("PrepareGame()");
    if (!PrepareGame())
        return;
    WinMain_Step("Run_Start");
    Run_Start();
    Audio_PostSystemStatusEvent();
}

}  // namespace

// Runs in every pass through Runner_EarlyInit, because these values would otherwise carry over
// from the game before.
void Run_InitGlobals()
{
    Variable_InitGameState();
    g_RunFlag = 0;
    g_QuitSeen = 0;
    // A game that ended itself leaves its code behind for the next pass.
    g_PendingRoom = PENDING_ROOM_NONE;
}

// Does the set-up that needs neither the game's data nor a window. RunPass goes no further in this
// pass unless it returns true.
bool Runner_EarlyInit()
{
    try {
        // Placed ahead of the steps below, so that an allocation failure among them can be
        // reported through Error_Print.
        MemoryManager_SetFailureCallback(ReportAllocationFailure);
        Graphics_RegisterBuiltinImages();
        Timing_Init();
        CRC32_InitTable();
        IO_ClearTouchMessages();
        MemoryManager_Init();
        // While the graphics driver loads, so that the game data's first objects do not wait for them.
        VXObjectBase_PreparePools();
        // Drawn now, while the driver's libraries load, rather than beside the
        // driver's own start-up, which they would slow down.
        Graphics_DrawStartupImages();
        TempDir_Init();
        Graphics_InitCircleTable();
        VexaFunctions_EarlyInit();
        View_ResetTable();
        Particle_DestroyAll();
        Run_InitGlobals();
        Variable_BuiltIn_Init();
        Path_Init();
        HighScore_Init();
        Camera_RegisterBuiltins();
        ProcessMessages();
        return true;
    } catch (const VXLXLException& exception) {
        Exception_ReportUnhandled(&exception.value);
    }
}

// The order follows what each step needs: the game file, then its header for the window's size,
// then the window for graphics and the splash, and last the game itself. A script exception thrown
// on the way skips the remaining steps and is reported below.
void Runner_StartUp()
{
    try {
        WinMain_Step("Create Error Form");
        g_pDebugConsole->Output(
            "\n***************************************\n*     Vexa Games Runner v%d.%d(%d)[r%d]    *\n"
            "***************************************\t \n",
            kVersionMajor, kVersionMinor, kVersionBuild, kVersionRevision);
        // A negative index means that no slot exists yet. The slot is kept across passes, while
        // its value is set in each of them.
        if (g_ThreadTlsIndex < 0)
            g_ThreadTlsIndex = Thread_TlsAlloc();
        Thread_TlsSetValue(g_ThreadTlsIndex, reinterpret_cast<void*>(1));
        RunnerLoadGame();
        g_StartTime = time(nullptr);
        WinMain_Step("Get Resolution");
        GameData_PreScan(g_GameData, g_GameDataSize);
        WinMain_Step("Create Window");
        FillWindowSettings();
        Win32_CreateMainWindow(g_GameHeader.windowWidth, g_GameHeader.windowHeight);
        WinMain_Step("Init Graphics");
        // Without graphics neither splash nor game is started; RunPass carries on and shuts down
        // what exists.
        if (!Runner_InitGraphics())
            return;
        WinMain_Step("IO Init");
        IO_Init();
        g_VirtualKeys.windowToGui = GUI_WindowToGui;
        WinMain_Step("Process Messages");
        ProcessMessages();
        WinMain_Step("Splash!");
        Splash_Show();
        WinMain_Step("Start Frame");
        Graphics_StartFrame();
        WinMain_Step("Part Create Textures");
        ParticleShapes_CreateTextures();
        WinMain_Step("Debug Init Remote Interface");
        Debug_EmptyHook();
        WinMain_Step("VM Init");
        VMBreakpoint_ResetAll();
        WinMain_Step("Create Load Form");
        WinMain_Step("Do The Work");
        // The clock counts whole seconds, so two starts within the same second get the same
        // sequence from rand.
        srand(unsigned(g_StartTime));
        CRC32_InitTable();
        LoadAndStartGame();
        Skeleton_ReportLoadErrors();
    } catch (const VXLXLException& exception) {
        Exception_ReportUnhandled(&exception.value);
    }
}

// Has to come before Runner_Shutdown, which shuts g_Profiler down and with it the data to be
// dumped.
void Runner_FinishFrames()
{
    IO_FinishRecording();
    g_Profiler.DumpIfRequested();
}

// Frees what the pass built up, beginning with the parts that still work in the background. One
// try block covers all the steps, so an exception in one of them skips those after it.
void Runner_Shutdown()
{
    try {
        Gesture_Shutdown();
        // The video's thread and running HTTP transfers end before the
        // records, maps and buffers they fill.
        Video_Shutdown();
        Async_FreeAll();
        Network_Shutdown();
        Sequence_FreeAll();
        Particle_Shutdown();
        Audio_Shutdown();
        Buffer_FreeAll();
        HighScore_Free();
        Function_FreeTable();
        Room_FreeAll();
        PhysicsFixture_FreeAll();
        Object_FreeAll();
        TimeSource_FreeAll();
        TextureGroup_FreeAll();
        GR_Text_Shutdown();
        Font_FreeAll();
        Sprite_FreeAll();
        Background_Free();
        MP_GridFreeAll();
        GR_Texture_FreeAll();
        Script_Free();
        DLL_FreeTable();
        Variable_BuiltIn_Free();
        GameData_Free();
        g_Profiler.Shutdown();
        RunnerLoadGame_Free();
        CameraManager_Shutdown();
        Layer_FreePools();
        IO_Shutdown();
        VexaFunctions_Shutdown();
        // Comes after the textures, fonts and sprites have been freed and before the window goes
        // away.
        GR_D3D_Shutdown();
        if (host::Window* window = Window_Handle())
            Win32_DestroyWindow(window);
        // The collector goes last, when the subsystems above have dropped what they held.
        GC_Shutdown();
        GC_Reset();
    } catch (const VXLXLException& exception) {
        Exception_ReportUnhandled(&exception.value);
    }
}

void Runner_PrepareRestart()
{
    if (!g_CommandLine.exitGame)
        return;
    // A quote would end the file name early and let the rest read as options.
    if (strchr(g_CommandLine.exitGame, '"')) {
        // g_RestartFlag stays 0 on this path, so the program ends after this pass.
        g_pErrorConsole->Output("Refusing to restart with the game file %s: quotes are not allowed\n",
                                g_CommandLine.exitGame);
    } else {
        char line[kRestartLineBytes];
        const int length = snprintf(line, sizeof(line), "-game \"%s\"", g_CommandLine.exitGame);
        // snprintf returns the full length even when it had to cut, so a length of 4096 or more
        // means a truncated name and no restart. The option and quotes take 8 characters, which
        // leaves 4087 for the path.
        if (length > 0 && size_t(length) < sizeof(line)) {
            MemoryManager_Free(g_CommandLineText);
            g_CommandLineText = String_Duplicate(line);
            g_RestartFlag = 1;
        }
    }
    // CommandLine_Parse does not clear exitGame; left in place, it would make the next pass ask
    // for a restart again.
    MemoryManager_Free(g_CommandLine.exitGame);
    g_CommandLine.exitGame = nullptr;
    // The next game gets its save area worked out anew, and an error that aborted this one does
    // not count against it.
    GetSavePrePend_Reset();
    g_ErrorAborting = false;
}

void Run_ResetGlobals()
{
    Variable_FreeGameState();
    MemoryManager_Free(g_GameFilePath);
    // SetDefaultGameFile and "-game" free the old path in the next pass, so it must not be left
    // pointing at freed memory. The "-debug" option also tests it for null.
    g_GameFilePath = nullptr;
}

// Runs before the restart loop to give the driver a head start; RunPass asks for the device again
// once the command line is known.
void Runner_PrepareOffscreenDriver()
{
    // Without a display every window is offscreen whatever the command line says.
    if (!host::DisplayNamed())
        GR_D3D_PrepareDevice(true);
}

int WinMain(const char* commandLine)
{
    // Set once for the process and not for each pass, so the code of a failed load is not cleared
    // here by a later pass.
    g_ExitCode = 0;
    Runner_PrepareOffscreenDriver();
    Runner_RecordMainThread();
    Runtime_InitGlobals();
    Runner_InstallServices();
    // From here on Error_Print raises errors as exceptions, which the phases of a pass catch.
    ErrorReport_Init();
    // Copied because Runner_PrepareRestart may free and replace the text, which it could not do
    // with the caller's string.
    g_CommandLineText = String_Duplicate(commandLine);
    // Done once, before the first pass looks for its game file, so that renamed files are already
    // in place.
    Runner_RenameAtFiles();
    do {
        RunPass();
    } while (g_RestartFlag);
    // Released after the last pass, since Runner_Shutdown does not free it between games.
    TrackIdMap_Free();
    Timer_SetResolution(0);
    MemoryManager_Free(g_CommandLineText);
    g_CommandLineText = nullptr;
    return g_ExitCode;
}
