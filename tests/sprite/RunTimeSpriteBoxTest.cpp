// Sprites made at run time from the device's pixels stay in the slot the
// table gave them: what changes their box reaches their own instances.
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Sprite/Sprite_Table.h"
#include "tests/support/DrawTestSupport.h"

namespace {

using drawtest::DrawStageTest;
using drawtest::HeaderOfSize;

class RunTimeSpriteBox : public DrawStageTest {
protected:
    void TearDown() override
    {
        Sprite_FreeAll();
        DrawStageTest::TearDown();
    }
};

void SetMember(const Val& object, const char* name, double value)
{
    const RValue written = Real(value).v;
    RValue_StoreElement(object.v.obj->GetMemberForWrite(Variable_FindOrAllocSlot(nullptr, name)), &written,
                        object.v.obj, ARRAY_INDEX_NO_INDEX);
}

bool BoxOutOfDate(int32_t id)
{
    return (Instance_FindById(id)->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY) != 0;
}

// Enabled nine-slice settings attached to the second of two sprites made
// from a surface reshape the box of the instance showing it, not that of
// the first.
TEST_F(RunTimeSpriteBox, NineSliceSettingsOfASpriteFromASurfaceReachItsOwnInstances)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    StartGame(HeaderOfSize(16, 16), {ObjectNamed("shows")}, {RoomWith({Placed(0, 100001), Placed(0, 100002)})});
    const double surface = Number(Call("surface_create", {Real(48), Real(48)}));
    const auto fromSurface = [surface] {
        return int32_t(Number(
            Call("sprite_create_from_surface",
                 {Real(surface), Real(0), Real(0), Real(48), Real(48), Bool(false), Bool(false), Real(0), Real(0)})));
    };
    const int32_t first = fromSurface();
    const int32_t second = fromSurface();
    ASSERT_GE(first, 0);
    ASSERT_GT(second, first);
    Instance_FindById(100001)->SetSpriteIndex(first);
    Instance_FindById(100002)->SetSpriteIndex(second);
    for (const int32_t id : {100001, 100002})
        Compute_BoundingBox(Instance_FindById(id), true);
    const Val slices = Call("sprite_nineslice_create");
    SetMember(slices, "left", 16);
    SetMember(slices, "enabled", 1);
    Call("sprite_set_nineslice", {Real(second), slices});
    EXPECT_FALSE(BoxOutOfDate(100001));
    EXPECT_TRUE(BoxOutOfDate(100002));
    Call("surface_free", {Real(surface)});
}

}  // namespace
