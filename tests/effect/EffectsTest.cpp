// Layer effect types and instances: descriptions from FEDS, "_info" globals
// and names; parameter defaults; effects hooked up from room data; the
// effects step.
#include <cstring>

#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Effect/EffectInstance.h"
#include "Files/Effect/FilterHost.h"
#include "Files/Layer/Layer.h"
#include "Files/Layer/Layer_Effects.h"
#include "Files/Shader/EffectsManager.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

// The entries take different parse paths. g_Pairs has room for 2 × 3 = 6 floats but lists four, so
// the last two are expected to be 0. g_Count takes its default from a one-element "defaults"
// array, while g_Amount uses "default". The bare string and g_Huge, with 2 × 40000 = 80000 values,
// are expected to be dropped, which leaves six of the eight entries.
constexpr const char* kTintJson = R"({"name":"fx_tint","displayname":"Tint","type":"filter","parameters":[
  {"name":"g_Pairs","type":"float","elements":2,"arraysize":3,"defaults":[1,2,3,4]},
  {"name":"g_Amount","type":"float","elements":1,"default":0.5},
  {"name":"g_Count","type":"int","elements":1,"defaults":[7]},
  {"name":"g_On","type":"bool","elements":1,"default":true},
  {"name":"g_Texture","type":"sampler","elements":1,"default":"no_such_sprite","options":"repeat|filter"},
  {"name":"g_Plain","type":"sampler","elements":1,"options":"clamp"},
  "not an object",
  {"name":"g_Huge","type":"float","elements":2,"arraysize":40000}
]})";

lxdata::ShaderDesc FilterShader(const std::string& name)
{
    lxdata::ShaderDesc shader;
    shader.name = name;
    return shader;
}

// SetUp only fills in the descriptions. The game starts when a test calls StartWithLayers, so each
// test chooses its room's layers first.
class Effects : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        // g_EffectsManager is global and outlives a test, so it is reset before the next game
        // starts.
        EffectsManager_Reset();
        // A filter is drawn by the shader called its name plus "_shader". The second one serves
        // layers named "filter_glow", whose type is found as "_filter_glow". The tests rely on
        // there being no shader for fx_blur or filter_none.
        startShaders = {FilterShader("fx_tint_shader"), FilterShader("_filter_glow_shader")};
        startEffects = {{"fx_tint", kTintJson}};
    }

    // Type 6 marks an effect layer; a test that needs another kind overwrites it. The depth is the
    // negated id, so layers 4 and 5 get the distinct depths -4 and -5.
    static lxdata::LayerDesc EffectLayer(int32_t id, const char* name)
    {
        lxdata::LayerDesc layer;
        layer.name = name;
        layer.id = id;
        layer.type = 6;
        layer.depth = -id;
        return layer;
    }

    // The shaders and effects set in SetUp must be in place by now, because Start builds the game
    // from them. The single room is the one that Room_Get(0) returns.
    void StartWithLayers(std::vector<lxdata::LayerDesc> layers)
    {
        lxdata::RoomDesc room = RoomWith({});
        room.layers = std::move(layers);
        Start({ObjectNamed("none")}, {room});
    }

    // A missing member comes back as null, which is how the tests tell "no default" from a default
    // value; `found` is not passed on.
    static RValue* Member(EffectInstance* instance, const char* name)
    {
        bool found = false;
        return VXObjectBase_FindMember(instance->Struct(), name, &found);
    }
};

TEST_F(Effects, TheInfoJsonKeepsItsParametersWithTheirDefaultsAndOptions)
{
    StartWithLayers({});
    const EffectInfo* info = EffectsManager_FindInfo("fx_tint");
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->displayName, "Tint");
    EXPECT_EQ(info->kind, EFFECT_KIND_FILTER);
    EXPECT_STREQ(info->shaderName, "fx_tint_shader");
    ASSERT_EQ(info->paramCount, 6) << "the element that is no object and the oversized one are skipped";
    // The defaults are untyped storage, so each cast below has to match the "type" in kTintJson:
    // float, int32_t for int and uint8_t for bool.
    const auto* pairs = static_cast<const float*>(info->params[0].defaults);
    EXPECT_EQ(std::vector<float>(pairs, pairs + 6), (std::vector<float>{1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(*static_cast<const float*>(info->params[1].defaults), 0.5f);
    EXPECT_EQ(*static_cast<const int32_t*>(info->params[2].defaults), 7);
    EXPECT_EQ(*static_cast<const uint8_t*>(info->params[3].defaults), 1);
    EXPECT_TRUE(info->params[4].repeat);
    EXPECT_TRUE(info->params[4].filter);
    EXPECT_FALSE(info->params[5].repeat);
    EXPECT_FALSE(info->params[5].filter);
    EXPECT_EQ(info->params[5].defaults, nullptr);
    size_t reports = 0;
    // Counts the reports by searching again from one past the start of the last match; without the
    // increment the same match would be found forever. Two are expected, for the bare string and
    // for g_Huge.
    for (size_t at = 0;
         (at = consoles.debug.Text().find("Malformed parameter in filter/effect fx_tint\n", at)) != std::string::npos;
         ++at)
        ++reports;
    EXPECT_EQ(reports, 2u);
}

TEST_F(Effects, TextThatDoesNotParseIsReportedAndLeavesTheInfoEmpty)
{
    StartWithLayers({});
    EffectInfo info{};
    // The text ends where the value of "name" should be. Such a failure goes to the error log,
    // while a bad parameter inside valid JSON goes to the debug console.
    EffectInfo_FromJson(&info, "{\"name\": ");
    EXPECT_EQ(errors.Last(), "JSON parse error");
    EXPECT_EQ(info.name, nullptr);
    EXPECT_EQ(info.paramCount, 0);
}

TEST_F(Effects, TypesWithoutADescriptionAreKnownByTheirNames)
{
    StartWithLayers({});
    struct Case {
        const char* name;
        int32_t kind;
        const char* shader;
    };
    // With no description, the name decides the kind. A filter's shader name gains "_shader",
    // while an effect keeps its own name, which is looked up as a script.
    const Case cases[] = {
        {"fx_blur", EFFECT_KIND_FILTER, "fx_blur_shader"},
        {"effect_glow", EFFECT_KIND_EFFECT, "effect_glow"},
        {"_effect_rain", EFFECT_KIND_EFFECT, "_effect_rain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EffectInfo* info = EffectsManager_GetInfo(c.name);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->kind, c.kind);
        EXPECT_STREQ(info->shaderName, c.shader);
        EXPECT_EQ(EffectsManager_GetInfo(c.name), info) << "made once, then found";
    }
    // Knowing a type is not enough to make an instance: creation returns null when the shader or
    // script behind it is absent.
    EXPECT_EQ(EffectInstance_Create("fx_blur"), nullptr) << "no shader fx_blur_shader";
    EXPECT_EQ(EffectInstance_Create("effect_glow"), nullptr) << "no script effect_glow";
}

TEST_F(Effects, AnInfoGlobalDescribesTheType)
{
    StartWithLayers({});
    const char* json = R"({"name":"fx_wave","type":"effect","parameters":[{"name":"a","type":"int","elements":1}]})";
    // The global is named after the type plus "_info". It has to exist before the first GetInfo
    // for that name, since the info made then is kept for later calls.
    g_pGlobalObject->AddString("fx_wave_info", json, 0);
    const EffectInfo* info = EffectsManager_GetInfo("fx_wave");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->kind, EFFECT_KIND_EFFECT);
    // The "type" in the JSON decides here: although the name starts with "fx_", no "_shader" is
    // added.
    EXPECT_STREQ(info->shaderName, "fx_wave");
    EXPECT_EQ(info->paramCount, 1);
    EXPECT_NE(consoles.debug.Text().find(std::string("Info string found for filter/effect \"fx_wave\":\n") + json),
              std::string::npos);
}

TEST_F(Effects, DefaultsBecomeMembersOfTheFilterHost)
{
    StartWithLayers({});
    EffectInstance* instance = EffectInstance_Create("fx_tint");
    ASSERT_NE(instance, nullptr);
    // No layer or global refers to this instance, so the root keeps it from being collected while
    // its members are read.
    GCRootScope root(instance);
    EXPECT_EQ(instance->Struct()->objectKind, OBJECT_KIND_FILTERHOST);
    RValue* pairs = Member(instance, "g_Pairs");
    ASSERT_EQ(RValue_Kind(pairs), VALUE_ARRAY);
    // The three pairs are stored flat as six items, so item 3 is the second value of the second
    // pair.
    ASSERT_EQ(Array_GetLength(pairs->arr), 6);
    EXPECT_EQ(RValue_GetReal(&pairs->arr->items[3]), 4.0);
    EXPECT_EQ(RValue_GetReal(&pairs->arr->items[5]), 0.0);
    EXPECT_EQ(RValue_Kind(Member(instance, "g_Amount")), VALUE_REAL);
    EXPECT_EQ(RValue_Kind(Member(instance, "g_Count")), VALUE_INT32);
    EXPECT_EQ(RValue_GetInt32(Member(instance, "g_On")), 1);
    EXPECT_EQ(RValue_GetInt32(Member(instance, "g_Texture")), -1) << "a sampler naming no sprite";
    EXPECT_EQ(Member(instance, "g_Plain"), nullptr) << "no default, no member";
    // This member is not in the JSON; the host adds it itself, and it is 0 unless something sets
    // it.
    EXPECT_EQ(RValue_Kind(Member(instance, "lxAffectsSingleLayerOnly")), VALUE_INT32);
    EXPECT_EQ(RValue_GetInt32(Member(instance, "lxAffectsSingleLayerOnly")), 0);
}

TEST_F(Effects, RoomDataAndLayerNamesHookUpEffects)
{
    lxdata::LayerDesc data = EffectLayer(3, "Tinted");
    // Neither an effect layer nor named after an effect, so its effect can come from effectType
    // alone.
    data.type = 2;
    data.effectType = "fx_tint";
    // Two properties of one name are gathered into an array, here 0.25 and 0.75, which takes the
    // place of the scalar default 0.5.
    data.properties = {{0, "g_Amount", "0.25"}, {0, "g_Amount", "0.75"}};
    lxdata::LayerDesc named = EffectLayer(4, "filter_glow");
    lxdata::LayerDesc unknown = EffectLayer(5, "filter_none");
    StartWithLayers({data, named, unknown});
    const CLayer* tinted = Layer_FindByID(Room_Current, 3);
    EffectInstance* instance = EffectInstance_Of(&tinted->effect);
    ASSERT_NE(instance, nullptr);
    RValue* amount = Member(instance, "g_Amount");
    ASSERT_EQ(RValue_Kind(amount), VALUE_ARRAY);
    EXPECT_EQ(RValue_GetReal(&amount->arr->items[1]), 0.75);
    EXPECT_EQ(RValue_GetInt32(Member(instance, "lxAffectsSingleLayerOnly")), 1) << "not an effect layer";

    const EffectInstance* glow = EffectInstance_Of(&Layer_FindByID(Room_Current, 4)->effect);
    ASSERT_NE(glow, nullptr);
    EXPECT_STREQ(glow->info->name, "_filter_glow");
    EXPECT_EQ(RValue_Kind(&Layer_FindByID(Room_Current, 5)->effect), VALUE_UNDEFINED) << "no shader";

    // Copied and sorted because the order in which layers are registered is not under test. Layer
    // 5 must be absent, having got no effect.
    std::vector<int32_t> ids(Room_Current->effectLayerIds.ids,
                             Room_Current->effectLayerIds.ids + Room_Current->effectLayerIds.count);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int32_t>{3, 4}));
}

int g_StepCalls = 0;

void CountStep(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    ++g_StepCalls;
}

TEST_F(Effects, EachInstanceStepsOncePerStepWhileItsLayerIsEnabled)
{
    StartWithLayers({EffectLayer(4, "filter_glow"), EffectLayer(5, "Second")});
    CLayer* first = Layer_FindByID(Room_Current, 4);
    CLayer* second = Layer_FindByID(Room_Current, 5);
    EffectInstance* instance = EffectInstance_Of(&first->effect);
    ASSERT_NE(instance, nullptr);
    // The step is a member of the struct found by name, so a native function put there counts the
    // manager's calls.
    instance->Struct()->AddObject("step", Function_CreateNative(CountStep, 0, false), 0);
    // Both layers now hold the same instance, so a step that went by layers would count 2 instead
    // of 1.
    Layer_SetEffect(second, &first->effect);
    g_StepCalls = 0;

    EffectsManager_Step(nullptr);
    EXPECT_EQ(g_StepCalls, 1) << "one instance on two layers";
    // Both layers are turned off, since the instance is shared. Turning just the first on again
    // below is enough for it to step, which brings the count to 2.
    first->effectEnabled = false;
    second->effectEnabled = false;
    EffectsManager_Step(nullptr);
    EXPECT_EQ(g_StepCalls, 1) << "turned off before this step";
    EXPECT_FALSE(first->effectActive);
    first->effectEnabled = true;
    EffectsManager_Step(nullptr);
    EXPECT_EQ(g_StepCalls, 2);
}

TEST_F(Effects, TheFilterHostRecordsTimeFromItsFirstStep)
{
    StartWithLayers({EffectLayer(4, "filter_glow")});
    auto* host = static_cast<FilterHost*>(EffectInstance_FromRValue(&Layer_FindByID(Room_Current, 4)->effect));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->startTime, -1);
    EffectsManager_Step(nullptr);
    EXPECT_GE(host->startTime, 0);
    // Moving the start back by 1000 stands in for waiting. Real time passes as well, so the
    // elapsed time is checked as at least 1000.
    host->startTime -= 1000;
    EffectsManager_Step(nullptr);
    EXPECT_GE(host->elapsed, 1000);
}

TEST_F(Effects, RestartDropsTheEffectsOfTheRooms)
{
    StartWithLayers({EffectLayer(4, "filter_glow")});
    CRoom* stored = Room_Get(0);
    // Checked before the reset, so that the count of 0 afterwards shows the stored room's effect
    // was dropped and not that it never had one.
    ASSERT_EQ(stored->effectLayerIds.count, 1);
    EffectsManager_Reset();
    EXPECT_EQ(stored->effectLayerIds.count, 0);
    EXPECT_EQ(RValue_Kind(&Layer_FindByID(stored, 4)->effect), VALUE_UNDEFINED);
    EXPECT_EQ(g_EffectsManager.owner, nullptr);
    EXPECT_FALSE(g_EffectsManager.initialised);
}

}  // namespace
