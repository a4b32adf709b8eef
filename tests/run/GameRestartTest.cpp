// game_restart ends the game and starts it again in the same process: what
// played in the first run (a sequence element, an instance showing a
// skeleton sprite and a layer effect) is made anew and plays the same way,
// and the window's cursor is the one the game's option gives.
#include "Files/Effect/EffectInstance.h"
#include "Files/Layer/Layer.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Handlers.h"
#include "Files/Run/Run_Step.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Shader/EffectsManager.h"
#include "Lumbrix/GamePaths.h"
#include "Lumbrix/Options.h"
#include "Platform/MemoryManager.h"
#include "Window/Window.h"
#include "Window/WindowRequests.h"
#include "host/window/Window.h"
#include "tests/animation/SkeletonSpriteTestSupport.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TempGameFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestValues.h"

namespace {

constexpr int32_t kHero = 100001;
constexpr int32_t kEffectLayer = 4;
constexpr int32_t kSteps = 3;

// What three steps of play left.
struct Played {
    float sequenceHead = -1;
    double skeletonFrame = -1;
    EffectInstance* effect = nullptr;
    bool effectStepped = false;
};

class GameRestartTest : public InstancesTest {
protected:
    // The room holds an effect layer, an asset layer with one sequence
    // element and an instance layer with an instance showing the sample
    // skeleton; the sequence and the skeleton both move a frame a step.
    void StartGame()
    {
        lxdata::ShaderDesc glow;
        glow.name = "_filter_glow_shader";
        startShaders = {glow};
        lxdata::SequenceDesc sequence;
        sequence.loopmode = 1;
        sequence.length = 60;
        sequence.playbackSpeedType = 1;
        sequence.playbackSpeed = 1;
        startSequences = {sequence};
        lxdata::SpriteDesc skeleton = skeletontest::SkeletonRecord("spr_hero",
                                                                   skeletontest::Payload(lxdata::SkeletonSample()));
        skeleton.speedType = 1;
        skeleton.speed = 1;
        startSprites = {skeleton};
        lxdata::LayerDesc effect;
        effect.name = "filter_glow";
        effect.id = kEffectLayer;
        effect.type = 6;
        lxdata::LayerDesc assets;
        assets.id = 5;
        assets.type = 3;
        assets.sequences = {lxdata::LayerSequenceDesc{}};
        lxdata::LayerDesc instances;
        instances.id = 6;
        instances.instances = {kHero};
        lxdata::RoomDesc room = RoomWith({Placed(0, kHero)});
        room.layers = {effect, assets, instances};
        lxdata::ObjectDesc hero = ObjectNamed("hero");
        hero.sprite = 0;
        Start({hero}, {room});
    }

    static Played Play()
    {
        for (int32_t i = 0; i < kSteps; ++i)
            Run_Step();
        Played played;
        const auto& elements = Room_Current->sequenceElementIds;
        if (elements.count == 1) {
            auto* element = static_cast<CLayerSequenceElement*>(
                Layer_FindElement(Room_Current, elements.ids[0], nullptr));
            if (CSequenceInstance* instance = SequenceManager_GetInstance(element->instanceId))
                played.sequenceHead = instance->headPosition;
        }
        // Posed where its image index stands, as its draw poses it.
        if (CInstance* hero = Instance_FindById(kHero); hero && hero->GetSkeleton()) {
            CallOn(hero, nullptr, "draw_self");
            played.skeletonFrame = Number(CallOn(hero, nullptr, "skeleton_animation_get_frame", {Real(0)}));
        }
        played.effect = EffectInstance_Of(&Layer_FindByID(Room_Current, kEffectLayer)->effect);
        played.effectStepped = played.effect && played.effect->lastStep + 1 == g_EffectsManager.step;
        return played;
    }
};

TEST_F(GameRestartTest, ASequenceASkeletonAndALayerEffectPlayAgainAfterARestart)
{
    StartGame();
    const Played first = Play();
    EXPECT_EQ(first.sequenceHead, float(kSteps));
    EXPECT_EQ(first.skeletonFrame, double(kSteps));
    ASSERT_NE(first.effect, nullptr);
    EXPECT_TRUE(first.effectStepped);

    Call("game_restart");
    EXPECT_FALSE(Run_ProcessPendingRoom());
    const Played again = Play();
    EXPECT_EQ(again.sequenceHead, float(kSteps)) << "from the element's start again";
    EXPECT_EQ(g_SequenceManager.instances.count, 1) << "the first run's instance went with its room";
    EXPECT_EQ(again.skeletonFrame, double(kSteps));
    ASSERT_NE(again.effect, nullptr);
    EXPECT_TRUE(again.effectStepped);
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{});
    EXPECT_EQ(consoles.error.Text(), "");
}

TEST_F(GameRestartTest, FiftyRestartsLeaveTheGameAsOneRestartDoes)
{
    StartGame();
    int64_t settled = 0;
    for (int32_t restart = 1; restart <= 50; ++restart) {
        Play();
        Call("game_restart");
        ASSERT_FALSE(Run_ProcessPendingRoom());
        ASSERT_NE(Instance_FindById(kHero), nullptr);
        ASSERT_EQ(g_SequenceManager.instances.count, 1) << "restart " << restart;
        if (restart == 10)
            settled = MemoryManager_DumpUsage(nullptr, nullptr, true);
    }
    const Played last = Play();
    EXPECT_EQ(last.sequenceHead, float(kSteps));
    EXPECT_TRUE(last.effectStepped);
    // Forty more restarts may leave pools warm, not a room's worth each.
    EXPECT_LT(MemoryManager_DumpUsage(nullptr, nullptr, true) - settled, 64 * 1024);
    EXPECT_EQ(consoles.error.Text(), "");
}

// A game in a folder of its own, whose save area the restarts write into.
class GameRestartFilesTest : public GameRestartTest {
protected:
    TempGameFolder gameFolder;
};

TEST_F(GameRestartFilesTest, TextFilesLeftOpenAreSavedAndClosedByEachOfFortyRestarts)
{
    StartGame();
    std::vector<std::string> names;
    for (int32_t restart = 1; restart <= 40; ++restart) {
        names.push_back("run" + std::to_string(restart) + ".txt");
        const Val file = Call("file_text_open_write", {Str(names.back().c_str())});
        ASSERT_GE(Number(file), 1) << "restart " << restart;
        Call("file_text_write_string", {file, Str(names.back().c_str())});
        Call("game_restart");
        ASSERT_FALSE(Run_ProcessPendingRoom());
    }
    const std::filesystem::path save = GetSavePrePend();
    for (const std::string& name : names)
        EXPECT_EQ(ReadFile(save / name), name);
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{});
    EXPECT_EQ(consoles.error.Text(), "");
}

// A game whose option hides the cursor draws its own: whatever cursor it
// set while it played, the restart leaves no system arrow over it.
TEST_F(GameRestartTest, ARestartLeavesTheCursorAsTheGamesOptionGivesIt)
{
    StartGame();
    const uint32_t savedFlags = g_Options.flags;
    host::WindowCreateInfo info;
    info.width = 320;
    info.height = 240;
    info.procedure = [](host::Window*, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
    info.offscreen = true;
    g_Window.handle = host::CreateWindow(info);
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        g_Options.flags = shown ? savedFlags | OPTION_SHOW_CURSOR : savedFlags & ~OPTION_SHOW_CURSOR;
        Run_ResetFrameState();
        Call("window_set_cursor", {Real(-21)});
        EXPECT_EQ(g_Window.handle->Cursor(), shown ? host::SystemCursor::Hand : host::SystemCursor::None);
        Call("game_restart");
        EXPECT_FALSE(Run_ProcessPendingRoom());
        EXPECT_EQ(Window_GetCursor(), shown ? 0 : -1);
        EXPECT_EQ(g_Window.handle->Cursor(), shown ? host::SystemCursor::Arrow : host::SystemCursor::None);
    }
    host::DestroyWindow(g_Window.handle);
    g_Window.handle = nullptr;
    g_Options.flags = savedFlags;
}

}  // namespace
