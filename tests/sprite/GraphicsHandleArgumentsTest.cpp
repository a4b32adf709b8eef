// The drawing and graphics-state builtins read all their other arguments
// before they look up their sprite, surface, font, skeleton state or ds_map:
// a struct argument whose conversion frees what the handle names leaves the
// builtin without it, as for any missing handle, and nothing freed is touched.
#include <functional>
#include <vector>

#include "Files/Animation/SkeletonInstance.h"
#include "Files/Font/Font_Table.h"
#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Function/Graphics3D/Graphics3D_Register.h"
#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "tests/animation/SkeletonSpriteTestSupport.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/support/DrawTestSupport.h"
#include "tests/support/GameFnsTestSupport.h"

namespace {

// Calls builtins with an argument whose conversion takes away what the same call works on, then
// compares the result, error or render state. The fixture starts a game with a skeleton and a
// bitmap sprite, and each test walks a table of cases. A case makes its target, puts the loss or
// change of it in the valueOf of a ConvertingStruct and passes that struct in. The first two tests
// also check that the target is gone, which shows that the conversion ran.
constexpr int32_t kHero = 100001;

class GraphicsHandleArguments : public drawtest::DrawStageTest {
protected:
    // Sprite 0 is the sample skeleton, sprite 1 a 4 x 4 bitmap; instance
    // 100001 shows sprite 0.
    void SetUp() override
    {
        DrawStageTest::SetUp();
        DsMutex_Create();
        int32_t id;
        // Each group of builtins is registered only when a name from it is not found, so that
        // later tests in the same process do not register it twice.
        if (!Function_Find("string", &id))
            InitMathFunctions();
        if (!Function_Find("draw_sprite_ext", &id))
            InitGraphicFunctions();
        if (!Function_Find("font_add_sprite_ext", &id))
            InitResourceFunctions();
        if (!Function_Find("gpu_set_state", &id))
            Graphics3D_Init();
        if (!OpenDevice(32, 32))
            GTEST_SKIP() << "no offscreen device";
        lxdata::SpriteDesc box;
        box.name = "spr_box";
        box.width = box.height = 4;
        box.frames = {"box0"};
        startSprites = {skeletontest::SkeletonRecord("spr_hero", skeletontest::Payload(lxdata::SkeletonSample())), box};
        startPageEntries = {{"box0", 0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}};
        startTextures = {{0, 0, lxdata::RawImage(4, 4, 0xFFFFFFFF)}};
        lxdata::ObjectDesc hero = ObjectNamed("hero");
        hero.sprite = 0;
        Start({hero}, {RoomWith({Placed(0, kHero, 10, 10)})});
        hero_ = Instance_FindById(kHero);
        ASSERT_NE(hero_->GetSkeleton(), nullptr);
        errors.Clear();
    }

    void TearDown() override
    {
        DS_FreeAll();
        DrawStageTest::TearDown();
    }

    CInstance* hero_ = nullptr;
};

// The arguments of a call: the handle, and the struct whose conversion frees it.
using Arguments = std::function<std::vector<Val>(double handle, const Val& freeing)>;

struct HandleRow {
    const char* builtin;
    Arguments arguments;
};

// A kind of resource: how one is made and freed, whether it still exists,
// and what a builtin says of a missing one.
struct ResourceKind {
    const char* name;
    std::function<double()> make;
    const char* free;
    std::function<bool(int32_t)> exists;
    const char* missing;
    std::vector<HandleRow> rows;
};

// A lambda cannot deduce its return type from a braced list, so the rows pass theirs through here.
// Numbers, strings, bools and structs can then mix in one row, each converted to a Val.
std::vector<Val> Args(std::initializer_list<Val> values)
{
    return values;
}

TEST_F(GraphicsHandleArguments, AResourceFreedByAConversionIsMissing)
{
    const ResourceKind kinds[] = {
        {"run-time sprite",
         [] { return Number(Call("sprite_duplicate", {1.0})); },
         "sprite_delete",
         Sprite_Exists,
         "Trying to draw non-existing sprite.",
         {
             {"draw_sprite_ext",
              [](double h, const Val& s) {
                  return Args({h, 0.0, 1.0, 1.0, 1.0, s, 0.0, 0xFFFFFF, 1.0});
              }},
             {"draw_sprite_part_ext",
              [](double h, const Val& s) {
                  return Args({h, 0.0, 0.0, 0.0, 2.0, 2.0, 1.0, 1.0, 1.0, 1.0, 0xFFFFFF, s});
              }},
             {"draw_sprite_stretched",
              [](double h, const Val& s) {
                  return Args({h, 0.0, 1.0, 1.0, s, 4.0});
              }},
         }},
        {"surface",
         [] {
             return Number(Call("surface_create", {8.0, 8.0}));
         },
         "surface_free",
         Surface_Exists,
         "Trying to use non-existing surface.",
         {
             {"draw_surface_ext",
              [](double h, const Val& s) {
                  return Args({h, 0.0, 0.0, s, 1.0, 0.0, 0xFFFFFF, 1.0});
              }},
             {"surface_getpixel",
              [](double h, const Val& s) {
                  return Args({h, s, 0.0});
              }},
             {"surface_copy_part",
              [](double h, const Val& s) {
                  // The same handle is both destination and source, so one conversion takes away
                  // both surfaces.
                  return Args({h, 0.0, 0.0, h, 0.0, 0.0, s, 2.0});
              }},
         }},
        {"font",
         [] {
             return Number(Call("font_add_sprite_ext", {1.0, "A", false, 0.0}));
         },
         "font_delete",
         [](int32_t font) { return Font_Get(font) != nullptr; },
         "trying to get texture from non-existing font",
         {
             {"font_cache_glyph",
              [](double h, const Val& s) {
                  // The struct converts to 65, the character code of A, the one letter the font
                  // was made with.
                  return Args({h, s});
              }},
         }},
    };
    for (const ResourceKind& kind : kinds) {
        for (const HandleRow& row : kind.rows) {
            SCOPED_TRACE(std::string(kind.name) + ": " + row.builtin);
            // Made anew for each row, because the row before has freed its own.
            const double handle = kind.make();
            ASSERT_TRUE(kind.exists(int32_t(handle)));
            errors.Clear();
            // Frees the resource in the middle of the call, then returns a plain number so that
            // the conversion itself succeeds. The lambda holds kind and handle by reference, so
            // both must outlive the call.
            const ConvertingStruct freeing("valueOf", [&] {
                Call(kind.free, {handle});
                return Val(65.0);
            });
            Call(row.builtin, row.arguments(handle, freeing));
            // If the resource still existed, the conversion would not have freed it and the
            // message below would prove nothing.
            EXPECT_FALSE(kind.exists(int32_t(handle)));
            EXPECT_EQ(errors.Last(), kind.missing);
        }
    }
}

// The calling instance's skeletal state, dropped when a conversion gives the
// instance a bitmap sprite: the builtin finds none, as on a bitmap instance.
TEST_F(GraphicsHandleArguments, ASkeletonStateDroppedByAConversionIsMissing)
{
    const struct {
        const char* builtin;
        std::function<std::vector<Val>(const Val& dropping)> arguments;
        // What the builtin returns with no skeletal state: -1 for four of them, but 0 for
        // skeleton_animation_set_frame.
        double result;
    } cases[] = {
        {"skeleton_animation_mix",
         [](const Val& s) {
             return Args({"walk", "idle", s});
         },
         -1},
        {"skeleton_animation_set_ext",
         [](const Val& s) {
             return Args({"walk", s, true});
         },
         -1},
        {"skeleton_attachment_create",
         [](const Val& s) {
             return Args({"badge", 1.0, 0.0, 0.0, s, 1.0, 1.0, 0.0});
         },
         -1},
        {"skeleton_slot_colour_set",
         [](const Val& s) {
             return Args({"head", 0xFF, s});
         },
         -1},
        {"skeleton_animation_set_frame",
         [](const Val& s) {
             return Args({0.0, s});
         },
         0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.builtin);
        // The row before left the hero on the bitmap sprite. Going back to sprite 0 gives it a
        // skeletal state again, which the next line confirms.
        hero_->SetSpriteIndex(0);
        ASSERT_NE(hero_->GetSkeleton(), nullptr);
        // Changing the sprite during the conversion drops the state the builtin is about to work
        // on. A builtin that fetched the state first would go on with one the hero no longer has.
        const ConvertingStruct dropping("valueOf", [this] {
            hero_->SetSpriteIndex(1);
            return Val(1.0);
        });
        // The hero is the calling instance: these builtins get no handle and work on the instance
        // that calls them.
        EXPECT_EQ(Number(CallOn(hero_, nullptr, row.builtin, row.arguments(dropping))), row.result);
        EXPECT_EQ(hero_->GetSkeleton(), nullptr);
    }
}

// gpu_set_state walks copies of the map's values: a conversion that
// destroys the map or changes its entries leaves the walk sound, and each
// state gets the value it had when the call began.
TEST_F(GraphicsHandleArguments, AStateMapChangedByAConversionIsReadAsItWas)
{
    const struct {
        const char* change;
        std::function<void(int32_t map)> apply;
        bool mapRemains;
    } cases[] = {
        {"destroyed", DsMap_Destroy, false},
        {"cleared", DsMap_Clear, true},
        {"grown",
         [](int32_t map) {
             // Brings the map from 3 entries to 203 while it is being read. The names key0 to
             // key199 match none of the three states, so no value is replaced.
             for (int32_t i = 0; i < 200; ++i)
                 DsMap_AddDouble(map, ("key" + std::to_string(i)).c_str(), double(i));
         },
         true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.change);
        // Without this the values 7, 40 and 2 set by one row could satisfy the checks of the next.
        g_RenderStateManager.SetDefaults();
        const int32_t map = DsMap_CreateFromPairs(2, "alphatestref", 40.0, nullptr, "cullmode", 2.0, nullptr);
        const ConvertingStruct changing("valueOf", [&] {
            row.apply(map);
            return Val(7.0);
        });
        // The struct itself is stored, not its number, so valueOf waits until gpu_set_state
        // converts the zfunc entry.
        DsMap_AddKeyValue(map, "zfunc", &static_cast<const Val&>(changing).v);
        Call("gpu_set_state", {Real(map)});
        EXPECT_EQ(DsMap_Get(map) != nullptr, row.mapRemains);
        // 7 is the conversion's result; 40 and 2 were in the map when the call began and must be
        // set even if it was cleared or destroyed meanwhile.
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ZFUNC), 7u);
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ALPHAREF), 40u);
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_CULLMODE), 2u);
        if (row.mapRemains)
            DsMap_Destroy(map);
    }
    g_RenderStateManager.SetDefaults();
}

}  // namespace
