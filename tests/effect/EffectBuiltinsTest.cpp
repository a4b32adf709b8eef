// The effect builtins through the builtin table: their reports, the
// parameters of an effect instance, effects on layers and their lifetime.
#include "Files/Code/GC/GC_Internal.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/VM/RunState.h"
#include "Files/Effect/EffectInstance.h"
#include "Files/Effect/FilterHost.h"
#include "Files/Layer/Layer.h"
#include "Files/Layer/Layer_Effects.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

constexpr const char* kGlowJson = R"({"name":"fx_glow","type":"filter","parameters":[
  {"name":"g_Amount","type":"float","elements":1,"default":0.5},
  {"name":"g_Colour","type":"float","elements":3,"defaults":[1,0,0]}]})";

bool EffectBuiltins_InTable(const VXObjectBase* object)
{
    for (int32_t i = 0; i < g_GC.table.capacity; ++i) {
        if (g_GC.table.objects[i] == object)
            return true;
    }
    return false;
}

// The game's constructor of the "effect_ping" type: it records the struct it
// makes and gives it a cleanup method that counts its calls.
VXObjectBase* g_PingMade = nullptr;
int g_PingCleanups = 0;

void EffectBuiltins_PingCleanup(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    ++g_PingCleanups;
}

RValue& EffectBuiltins_PingConstructor(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue**)
{
    g_PingMade = self;
    self->AddObject("cleanup", Function_CreateNative(EffectBuiltins_PingCleanup, 0, false),
                    FLAG_CONFIGURABLE | FLAG_WRITABLE);
    return result;
}

class EffectBuiltins : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        lxdata::ShaderDesc shader;
        shader.name = "fx_glow_shader";
        startShaders = {shader};
        startEffects = {{"fx_glow", kGlowJson}};
        startScripts = {{"effect_ping", EffectBuiltins_PingConstructor, true}};
        g_PingMade = nullptr;
        g_PingCleanups = 0;
        lxdata::RoomDesc room = RoomWith({});
        lxdata::LayerDesc layer;
        layer.name = "Glowing";
        layer.id = 7;
        room.layers = {layer};
        Start({ObjectNamed("none")}, {room});
        errors.Clear();
    }

    static CLayer* GlowingLayer() { return Layer_FindByID(Room_Current, 7); }
};

TEST_F(EffectBuiltins, ReportWrongCountsAndValuesThatAreNoEffects)
{
    struct Case {
        const char* name;
        std::vector<Val> args;
        const char* message;
    };
    const Val number = Real(3);
    const std::vector<Case> cases = {
        {"fx_create", {}, "fx_create() - wrong number of arguments"},
        {"fx_get_name", {}, "fx_get_name() - wrong number of arguments"},
        {"fx_get_name", {number}, "fx_get_name() - parameter should be an FX object"},
        {"fx_get_parameter_names", {}, "fx_get_parameter_names() - wrong number of arguments"},
        {"fx_get_parameter_names", {number}, "fx_get_parameter_names() - parameter should be an FX object"},
        {"fx_get_parameter", {number}, "fx_get_parameter() - wrong number of arguments"},
        {"fx_get_parameter", {number, Str("a")}, "fx_get_parameter() - first parameter should be an FX object"},
        {"fx_get_parameters", {}, "fx_get_parameters() - wrong number of arguments"},
        {"fx_get_parameters", {number}, "fx_get_parameters() - parameter should be an FX object"},
        {"fx_get_single_layer", {}, "fx_get_single_layer() - wrong number of arguments"},
        {"fx_get_single_layer", {number}, "fx_get_single_layer() - parameter should be an FX object"},
        {"fx_set_parameter", {number, Str("a")}, "fx_set_parameter() - wrong number of arguments"},
        {"fx_set_parameter", {number, Str("a"), number}, "fx_set_parameter() - first parameter should be an FX object"},
        {"fx_set_parameters", {number}, "fx_set_parameters() - wrong number of arguments"},
        {"fx_set_parameters", {number, number}, "fx_set_parameters() - first parameter should be an FX object"},
        {"fx_set_single_layer", {number}, "fx_set_single_layer() - wrong number of arguments"},
        {"fx_set_single_layer", {number, number}, "fx_set_single_layer() - first parameter should be an FX object"},
        {"layer_set_fx", {number}, "layer_set_fx() - wrong number of arguments"},
        {"layer_set_fx", {Real(7), number}, "layer_set_fx() - second parameter should be an FX object"},
        {"layer_get_fx", {}, "layer_get_fx() - wrong number of arguments"},
        {"layer_clear_fx", {}, "layer_get_fx() - wrong number of arguments"},
        {"layer_enable_fx", {number}, "layer_enable_fx() - wrong number of arguments"},
        {"layer_fx_is_enabled", {}, "layer_fx_is_enabled() - wrong number of arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        errors.Clear();
        const Val result = Call(c.name, c.args);
        EXPECT_EQ(errors.Last(), c.message);
        EXPECT_EQ(Number(result), -1.0);
    }
    const Val effect = Call("fx_create", {Str("fx_glow")});
    errors.Clear();
    Call("fx_set_parameters", {effect, number});
    EXPECT_EQ(errors.Last(), "fx_set_parameters() - second parameter should be a parameter struct");
    EXPECT_EQ(RValue_Kind(&GlowingLayer()->effect), VALUE_UNDEFINED) << "layer_set_fx left the layer alone";
}

TEST_F(EffectBuiltins, ParametersAreReadAndSetByName)
{
    EXPECT_EQ(Number(Call("fx_create", {Str("fx_unknown")})), -1.0);
    EXPECT_TRUE(errors.Messages().empty()) << "an unknown effect is silent";
    const Val effect = Call("fx_create", {Str("fx_glow")});
    ASSERT_TRUE(EffectInstance_IsRValue(&effect.v));
    EXPECT_EQ(Text(Call("fx_get_name", {effect})), "fx_glow");
    const Val names = Call("fx_get_parameter_names", {effect});
    ASSERT_EQ(RValue_Kind(&names.v), VALUE_ARRAY);
    ASSERT_EQ(names.v.arr->length, 2);
    EXPECT_STREQ(RValue_Text(&names.v.arr->items[1]), "g_Colour");
    EXPECT_EQ(Number(Call("fx_get_parameter", {effect, Str("g_Amount")})), 0.5);
    EXPECT_EQ(Number(Call("fx_get_parameter", {effect, Str("g_None")})), -1.0);

    Call("fx_set_parameter", {effect, Str("g_Colour"), Real(0), Real(1), Real(0)});
    const Val colour = Call("fx_get_parameter", {effect, Str("g_Colour")});
    ASSERT_EQ(RValue_Kind(&colour.v), VALUE_ARRAY);
    ASSERT_EQ(colour.v.arr->length, 3);
    EXPECT_EQ(RValue_GetReal(&colour.v.arr->items[1]), 1.0);
    Call("fx_set_parameter", {effect, Str("g_Amount"), Real(2)});
    EXPECT_EQ(Number(Call("fx_get_parameter", {effect, Str("g_Amount")})), 2.0);

    const Val all = Call("fx_get_parameters", {effect});
    ASSERT_EQ(RValue_Kind(&all.v), VALUE_OBJECT);
    EXPECT_STREQ(all.v.obj->className, "EffectParameterObject");
    EXPECT_STREQ(all.v.obj->prototype->className, "[[EffectParameterObject]]");
    all.v.obj->AddReal("g_Amount", 9.0, EFFECT_MEMBER_FLAGS);
    all.v.obj->AddReal("g_Other", 1.0, EFFECT_MEMBER_FLAGS);
    Call("fx_set_parameters", {effect, all});
    EXPECT_EQ(Number(Call("fx_get_parameter", {effect, Str("g_Amount")})), 9.0);
    EXPECT_EQ(Number(Call("fx_get_parameter", {effect, Str("g_Other")})), -1.0) << "not a parameter";

    EXPECT_EQ(Number(Call("fx_get_single_layer", {effect})), 0.0);
    Call("fx_set_single_layer", {effect, Bool(true)});
    EXPECT_EQ(Number(Call("fx_get_single_layer", {effect})), 1.0);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(EffectBuiltins, EffectsArePutOnLayersEnabledAndCleared)
{
    const Val effect = Call("fx_create", {Str("fx_glow")});
    Call("layer_set_fx", {Str("glowing"), effect});
    EXPECT_EQ(Call("layer_get_fx", {Real(7)}).v.obj, effect.v.obj);
    ASSERT_EQ(Room_Current->effectLayerIds.count, 1);
    EXPECT_EQ(Room_Current->effectLayerIds.ids[0], 7);

    EXPECT_EQ(Number(Call("layer_fx_is_enabled", {Real(7)})), 1.0);
    Call("layer_enable_fx", {Real(7), Bool(false)});
    EXPECT_EQ(Number(Call("layer_fx_is_enabled", {Real(7)})), 0.0);
    EXPECT_EQ(Number(Call("layer_fx_is_enabled", {Str("no_such_layer")})), 1.0);

    Call("layer_clear_fx", {Real(7)});
    EXPECT_EQ(Number(Call("layer_get_fx", {Real(7)})), -1.0);
    EXPECT_EQ(Room_Current->effectLayerIds.count, 0);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(EffectBuiltins, AnEffectLivesWithItsLayerUntilCleared)
{
    VXObjectBase* held = nullptr;
    {
        const Val effect = Call("fx_create", {Str("fx_glow")});
        held = effect.v.obj;
        Call("layer_set_fx", {Real(7), effect});
    }
    GC_Collect(GC_LOAD_GENERATION);
    GC_WaitForThread();
    ASSERT_TRUE(EffectBuiltins_InTable(held));
    Call("layer_clear_fx", {Real(7)});
    GC_Collect(GC_LOAD_GENERATION);
    GC_WaitForThread();
    EXPECT_FALSE(EffectBuiltins_InTable(held));
}

TEST_F(EffectBuiltins, TheFilterHostsDisposeHookForgetsItsSurface)
{
    const Val effect = Call("fx_create", {Str("fx_glow")});
    auto* host = static_cast<FilterHost*>(EffectInstance_FromRValue(&effect.v));
    ASSERT_NE(host, nullptr);
    host->tempSurface = 5;
    FilterHost_CallMethod(&effect.v, "@@Dispose@@", 0, nullptr);
    EXPECT_EQ(host->tempSurface, -1);
}

TEST_F(EffectBuiltins, AnEffectTypeIsMadeByTheGamesConstructorOfItsNameAndDisposedThroughCleanup)
{
    const Val effect = Call("fx_create", {Str("effect_ping")});
    VXObjectBase* made = EffectInstance_FromRValue(&effect.v);
    ASSERT_NE(made, nullptr) << errors.Last();
    EXPECT_EQ(made, g_PingMade);
    FilterHost_CallMethod(&effect.v, "@@Dispose@@", 0, nullptr);
    EXPECT_EQ(g_PingCleanups, 1);
}

// A game's frames as the main loop runs them, each ending with the
// collector's step: the game makes structs it drops at once and, unless it
// is the control, an effect it drops too. The most live objects that
// gc_get_stats counts from the tenth frame on; the effects made are counted.
struct EffectBuiltins_Frames {
    int32_t mostLive = 0;
    int32_t effects = 0;
};

constexpr int kEffectFrames = 600;

// A builtin called by the id the game's link resolved, as compiled code calls it.
Val EffectBuiltins_CallId(int32_t id, std::vector<Val> args)
{
    std::vector<RValue*> argv;
    for (Val& arg : args)
        argv.push_back(&arg.v);
    Val result;
    Builtin_Call(nullptr, nullptr, &result.v, int32_t(argv.size()), id, argv.data());
    return result;
}

// The live objects gc_get_stats counts.
int32_t EffectBuiltins_LiveObjects()
{
    int32_t gcGetStats = -1;
    EXPECT_TRUE(Function_Find("gc_get_stats", &gcGetStats));
    const Val stats = EffectBuiltins_CallId(gcGetStats, {});
    const RValue* counts = VXObjectBase_FindMemberByName(stats.v.obj, "num_objects_in_generation");
    int32_t live = 0;
    for (int32_t g = 0; g < counts->arr->length; ++g)
        live += int32_t(RValue_GetReal(&counts->arr->items[g]));
    return live;
}

EffectBuiltins_Frames EffectBuiltins_RunFrames(bool withEffects)
{
    int32_t newObject = -1;
    int32_t fxCreate = -1;
    EXPECT_TRUE(Function_Find("@@NewObject@@", &newObject) && Function_Find("fx_create", &fxCreate));
    EffectBuiltins_Frames frames;
    // From what the game holds alone, whatever the frames before left.
    GC_Collect(GC_LOAD_GENERATION);
    GC_WaitForThread();
    g_MainLoopRunning = true;
    for (int frame = 0; frame < kEffectFrames; ++frame) {
        for (int i = 0; i < 100; ++i)
            EffectBuiltins_CallId(newObject, {Str("n"), Real(i)});
        if (withEffects) {
            const Val effect = EffectBuiltins_CallId(fxCreate, {Str("fx_glow")});
            frames.effects += EffectInstance_IsRValue(&effect.v) ? 1 : 0;
        }
        GC_Collect(-1);
        if (frame < kEffectFrames / 10)
            continue;
        frames.mostLive = std::max(frames.mostLive, EffectBuiltins_LiveObjects());
    }
    g_MainLoopRunning = false;
    return frames;
}

// Every effect carries a dispose method, so every cycle finds a new one
// dead; each still frees what it finds dead. With no time for the
// collection at the end of each frame, the steps do the work the frames'
// objects ask, the same on a busy machine.
TEST_F(EffectBuiltins, EffectsDroppedEveryFrameAreFreedWithTheRest)
{
    // Freed here, the dead leave the counts when their step frees them,
    // however busy the machine keeps a freeing thread.
    Call("gc_target_frame_time", {Real(0)});
    const bool threaded = g_GCSettings.threadedRequested != 0;
    GC_SetThreadedFreeing(false);
    const EffectBuiltins_Frames control = EffectBuiltins_RunFrames(false);
    const EffectBuiltins_Frames effects = EffectBuiltins_RunFrames(true);
    GC_SetThreadedFreeing(threaded);
    Call("gc_target_frame_time", {Real(100)});
    EXPECT_EQ(effects.effects, kEffectFrames);
    EXPECT_LE(effects.mostLive, 3 * control.mostLive);
    EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
}

// Structs held by global variables, made through the builtins: an array of
// `count`, set as the global variable of that name.
void EffectBuiltins_HoldStructs(const std::string& name, int count)
{
    int32_t newObject = -1;
    int32_t newArray = -1;
    int32_t globalSet = -1;
    ASSERT_TRUE(Function_Find("@@NewObject@@", &newObject) && Function_Find("@@NewLXLArray@@", &newArray) &&
                Function_Find("variable_global_set", &globalSet));
    std::vector<Val> made;
    for (int i = 0; i < count; ++i)
        made.push_back(EffectBuiltins_CallId(newObject, {Str("n"), Real(i)}));
    EffectBuiltins_CallId(globalSet, {Str(name.c_str()), EffectBuiltins_CallId(newArray, made)});
}

// A game whose collections run over many frames, with no time for them at
// the end of each: `heapArrays` arrays of 1,000 structs held by global
// variables, `churn` structs a frame held 30 frames by them, and an effect
// made and dropped every 20 frames. From the third of the frames on, the
// most live objects, and what the game holds.
struct EffectBuiltins_Held {
    int32_t mostLive = 0;
    int32_t held = 0;
};

EffectBuiltins_Held EffectBuiltins_RunLongCollections(int heapArrays, int churn, int frames)
{
    int32_t fxCreate = -1;
    EXPECT_TRUE(Function_Find("fx_create", &fxCreate));
    for (int a = 0; a < heapArrays; ++a)
        EffectBuiltins_HoldStructs("heap" + std::to_string(a), 1000);
    EffectBuiltins_Held result;
    result.held = heapArrays * 1001 + 30 * (churn + 1);
    g_MainLoopRunning = true;
    for (int frame = 0; frame < frames; ++frame) {
        EffectBuiltins_HoldStructs("churn" + std::to_string(frame % 30), churn);
        if (frame % 20 == 0)
            EffectBuiltins_CallId(fxCreate, {Str("fx_glow")});
        GC_Collect(-1);
        if (frame >= frames / 3)
            result.mostLive = std::max(result.mostLive, EffectBuiltins_LiveObjects());
    }
    g_MainLoopRunning = false;
    return result;
}

// Every long cycle finds an effect dead and still frees what it finds dead:
// the live objects stay within 3 times what the game holds.
TEST_F(EffectBuiltins, EffectsDroppedWhileLongCollectionsRunAreFreedWithTheRest)
{
    Call("gc_target_frame_time", {Real(0)});
    const EffectBuiltins_Held game = EffectBuiltins_RunLongCollections(10, 100, 600);
    Call("gc_target_frame_time", {Real(100)});
    EXPECT_LE(game.mostLive, 3 * game.held);
}

}  // namespace
