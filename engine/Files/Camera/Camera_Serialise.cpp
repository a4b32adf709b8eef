// Cameras in the saved game state.
#include "Files/Buffer/Buffer_Items.h"
#include "Files/Camera/Camera.h"
#include "Files/Camera/CameraManager.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Value/VXObjectBase.h"

namespace {

// Six matrices of 16 floats each.
constexpr int32_t kMatrixFloats = 6 * 16;
// Id, 96 matrix floats, 9 view floats, target, 3 scripts and 2 flags: 112 items.
// CameraSection_Skip counts by this, so it must change together with Write and Read.
constexpr int32_t kCameraItems = 1 + kMatrixFloats + 9 + 1 + 3 + 2;

// The order of this table is the order in the saved section, for Write and Read alike; reordering
// it makes existing saves load into the wrong matrices.
Matrix* CameraSave_Matrix(CCamera* camera, int32_t index)
{
    Matrix* const matrices[] = {&camera->projectionMatrix,  &camera->viewMatrix,  &camera->viewProjectionMatrix,
                                &camera->inverseProjection, &camera->inverseView, &camera->inverseViewProjection};
    return matrices[index];
}

float* CameraSave_ViewValue(CCamera* camera, int32_t index)
{
    float* const values[] = {&camera->viewX,      &camera->viewY,   &camera->viewWidth,
                             &camera->viewHeight, &camera->speedX,  &camera->speedY,
                             &camera->borderX,    &camera->borderY, &camera->angle};
    return values[index];
}

// A method, or a struct that is none (a script that runs nothing), is saved
// as -1 without converting it: no script code runs while cameras are written.
int32_t CameraSave_ScriptWord(const RValue& script)
{
    if (RValue_Kind(&script) == VALUE_OBJECT)
        return -1;
    return Arg_GetInt32(&script, 0);
}

// The old value is released before it is overwritten. A method saved as -1 comes back as the
// number -1, for which RunScript runs nothing, so Update then follows the target.
void CameraSave_SetScript(RValue* script, int32_t value)
{
    RValue_Free(script);
    RValue_SetReal(script, value);
}

// Walks the section's items without keeping them, up to its end.
bool CameraSection_Skip(IBuffer* buffer)
{
    BufferItemReader in{buffer};
    const int32_t count = in.Count(4);
    for (int32_t i = 0; in.whole && i < count; ++i) {
        if (in.S32() == 0)
            continue;
        // A camera's id is its slot.
        const int32_t id = in.S32();
        // The earlier result is kept in the test, so a good id cannot hide a failed read. An id
        // outside the table makes the whole section count as broken.
        in.whole = in.whole && id >= 0 && id < count;
        // Starts at 1 because the id is already read: items 1 to 105 are floats, 106 to 111 are
        // 32-bit integers.
        for (int32_t item = 1; item < kCameraItems; ++item)
            in.Item(item <= kMatrixFloats + 9 ? BUFFER_F32 : BUFFER_S32);
    }
    return in.whole;
}

}  // namespace

void CCamera::Write(IBuffer* buffer) const
{
    // The table helpers return writable pointers because Read shares them; nothing is changed
    // through them here.
    auto* self = const_cast<CCamera*>(this);
    BufferItems_PutS32(buffer, id);
    for (int32_t i = 0; i < 6; ++i) {
        for (const auto& row : CameraSave_Matrix(self, i)->m) {
            for (float value : row)
                BufferItems_Put(buffer, BUFFER_F32, value);
        }
    }
    for (int32_t i = 0; i < 9; ++i)
        BufferItems_Put(buffer, BUFFER_F32, *CameraSave_ViewValue(self, i));
    BufferItems_PutS32(buffer, target);
    for (const RValue* script : {&beginScript, &endScript, &updateScript})
        BufferItems_PutS32(buffer, CameraSave_ScriptWord(*script));
    BufferItems_PutS32(buffer, is2D ? 1 : 0);
    BufferItems_PutS32(buffer, viewDirty ? 1 : 0);
}

bool CCamera::Read(IBuffer* buffer)
{
    BufferItemReader in{buffer};
    id = in.S32();
    for (int32_t i = 0; i < 6; ++i) {
        for (auto& row : CameraSave_Matrix(this, i)->m) {
            for (float& value : row)
                value = in.F32();
        }
    }
    for (int32_t i = 0; i < 9; ++i)
        *CameraSave_ViewValue(this, i) = in.F32();
    target = in.S32();
    for (RValue* script : {&beginScript, &endScript, &updateScript})
        CameraSave_SetScript(script, in.S32());
    is2D = in.Flag();
    viewDirty = in.Flag();
    return in.whole;
}

void CCameraManager::Serialise(IBuffer* buffer) const
{
    // Capacity 3 with a camera in slot 1 alone is written as 3, 0, 1, the camera's 112 items, 0.
    BufferItems_PutS32(buffer, capacity);
    for (int32_t i = 0; i < capacity; ++i) {
        BufferItems_PutS32(buffer, slots[i] ? 1 : 0);
        if (slots[i])
            slots[i]->Write(buffer);
    }
}

bool CCameraManager::SkipSerialised(IBuffer* buffer)
{
    return CameraSection_Skip(buffer);
}

bool CCameraManager::Deserialise(IBuffer* buffer)
{
    // The section is walked once to check it, then the buffer is put back to its start. The wrap
    // phase has to go back with the cursor. FreeAll comes after the check, so a broken section
    // leaves the present cameras alone.
    const int32_t start = buffer->cursor, phase = buffer->wrapPhase;
    const bool whole = CameraSection_Skip(buffer);
    buffer->cursor = start;
    buffer->wrapPhase = phase;
    if (!whole)
        return false;
    FreeAll();
    BufferItemReader in{buffer};
    const int32_t count = in.Count(4);
    for (int32_t i = 0; i < count; ++i) {
        if (in.S32() == 0)
            continue;
        auto* camera = new CCamera();
        // Read makes its own reader on the same buffer; the position lies in the buffer, so both
        // readers go on from one place.
        camera->Read(buffer);
        AddCamera(camera, camera->id);
    }
    // The view cameras are looked up again, now among the cameras just placed.
    RefreshViewCameras();
    return true;
}
