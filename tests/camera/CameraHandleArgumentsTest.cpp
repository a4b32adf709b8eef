// Camera builtins read all of their arguments before they look up or make a
// camera: a struct argument whose conversion destroys the camera leaves the
// builtin without it, answering as for an unknown camera.
#include <functional>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Camera/CameraManager.h"
#include "Files/Function/Camera/Camera_Register.h"
#include "Files/Variable/Variable_Rows.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

class CameraHandleArguments : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        RegisterGameFamilies();
        int32_t id;
        if (!Function_Find("camera_create", &id))
            Camera_RegisterBuiltins();
        if (Variable_BuiltIn_Find("view_xport") < 0)
            Variable_BuiltIn_Init();
        Start({}, {RoomWith({})});
    }
};

// A matrix of sixteen numbers whose entry at index is the struct.
Val MatrixWithEntry(const Val& entry, size_t index)
{
    std::vector<Val> items(16, Real(1));
    items[index] = entry;
    return ArrayOf({items[0], items[1], items[2], items[3], items[4], items[5], items[6], items[7], items[8], items[9],
                    items[10], items[11], items[12], items[13], items[14], items[15]});
}

using CameraArguments = std::function<std::vector<Val>(double camera, const Val& freeing)>;

struct CameraHandleRow {
    const char* builtin;
    CameraArguments arguments;
};

TEST_F(CameraHandleArguments, ACameraDestroyedByAConversionIsUnknown)
{
    const CameraHandleRow cases[] = {
        {"camera_set_view_pos",
         [](double c, const Val& s) {
             return std::vector<Val>{c, s, Real(0)};
         }},
        {"camera_set_view_border",
         [](double c, const Val& s) {
             return std::vector<Val>{c, Real(0), s};
         }},
        {"camera_set_view_angle",
         [](double c, const Val& s) {
             return std::vector<Val>{c, s};
         }},
        {"camera_set_view_target",
         [](double c, const Val& s) {
             return std::vector<Val>{c, s};
         }},
        {"camera_set_view_mat",
         [](double c, const Val& s) {
             return std::vector<Val>{c, MatrixWithEntry(s, 5)};
         }},
        {"camera_set_proj_mat",
         [](double c, const Val& s) {
             return std::vector<Val>{c, MatrixWithEntry(s, 15)};
         }},
    };
    for (const CameraHandleRow& row : cases) {
        SCOPED_TRACE(row.builtin);
        const double camera = Number(Call("camera_create"));
        const ConvertingStruct freeing("valueOf", [&] {
            Call("camera_destroy", {camera});
            return Val(2.0);
        });
        EXPECT_EQ(Number(Call(row.builtin, row.arguments(camera, freeing))), -1);
        EXPECT_EQ(g_CameraManager.GetCamera(int32_t(camera)), nullptr);
    }
}

// Cameras destroyed while the arguments are read are gone before the new one is made.
TEST_F(CameraHandleArguments, ACameraMadeFromAViewTakesItsArgumentsFirst)
{
    const double next = Number(Call("camera_create"));
    Call("camera_destroy", {next});
    const ConvertingStruct freeing("valueOf", [&] {
        Call("camera_destroy", {next});
        return Val(2.0);
    });
    const double made = Number(Call("camera_create_view", {Real(0), freeing, Real(64), Real(48)}));
    EXPECT_EQ(made, next);
    EXPECT_EQ(Number(Call("camera_get_view_y", {made})), 2);
    Call("camera_destroy", {made});
}

// An entry whose conversion empties the matrix's array leaves the setter
// reading the sixteen entries it was handed.
TEST_F(CameraHandleArguments, AMatrixEmptiedByItsOwnEntryIsReadAsHanded)
{
    const char* const setters[][2] = {{"camera_set_view_mat", "camera_get_view_mat"},
                                      {"camera_set_proj_mat", "camera_get_proj_mat"}};
    for (const auto& [setter, getter] : setters) {
        SCOPED_TRACE(setter);
        const double camera = Number(Call("camera_create"));
        Val matrix;
        const ConvertingStruct emptying("valueOf", [&] {
            Call("array_resize", {matrix, Real(0)});
            return Val(2.0);
        });
        matrix = MatrixWithEntry(emptying, 5);
        Call(setter, {camera, matrix});
        const double control = Number(Call("camera_create"));
        Call(setter, {control, MatrixWithEntry(Real(2), 5)});
        const Val read = Call(getter, {camera});
        const Val expected = Call(getter, {control});
        for (int32_t i = 0; i < 16; ++i)
            EXPECT_EQ(Number(Call("array_get", {read, Real(i)})), Number(Call("array_get", {expected, Real(i)})))
                << "entry " << i;
        Call("camera_destroy", {camera});
        Call("camera_destroy", {control});
    }
}

// A plain struct stored as a camera's script is a script that runs nothing:
// it is never converted, so its valueOf cannot destroy the camera while the
// camera runs it or while it is saved.
TEST_F(CameraHandleArguments, AStructScriptIsNeverConverted)
{
    const char* const setters[] = {"camera_set_begin_script", "camera_set_end_script", "camera_set_update_script"};
    for (const char* setter : setters) {
        SCOPED_TRACE(setter);
        const double camera = Number(Call("camera_create"));
        int conversions = 0;
        const ConvertingStruct destroying("valueOf", [&] {
            ++conversions;
            Call("camera_destroy", {camera});
            return Val(0.0);
        });
        Call(setter, {camera, destroying});
        CCamera* record = g_CameraManager.GetCamera(int32_t(camera));
        ASSERT_NE(record, nullptr);
        record->target = 0;
        record->viewX = 5;
        EXPECT_TRUE(record->RunBeginScript());
        EXPECT_TRUE(record->RunEndScript());
        record->Update();
        EXPECT_EQ(record->viewX, 5.0f) << "a script that ran leaves the target unfollowed";

        const int32_t saved = Buffer_Create(256, BUFFER_GROW, 1);
        g_CameraManager.Serialise(Buffer_Get(saved));
        EXPECT_EQ(conversions, 0);
        ASSERT_EQ(g_CameraManager.GetCamera(int32_t(camera)), record);
        Buffer_Free(saved);
        Call("camera_destroy", {camera});
    }
}

// camera_destroy reads its argument once: the camera the struct answers first is the one destroyed.
TEST_F(CameraHandleArguments, DestroyReadsItsArgumentOnce)
{
    const double first = Number(Call("camera_create"));
    const double second = Number(Call("camera_create"));
    int conversions = 0;
    const ConvertingStruct answering("valueOf", [&] { return Val(++conversions == 1 ? first : second); });
    Call("camera_destroy", {answering});
    EXPECT_EQ(conversions, 1);
    EXPECT_EQ(g_CameraManager.GetCamera(int32_t(first)), nullptr);
    EXPECT_NE(g_CameraManager.GetCamera(int32_t(second)), nullptr);
    Call("camera_destroy", {second});
}

}  // namespace
