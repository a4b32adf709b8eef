// A camera: the part of a room that is seen and how it is projected. Its
// view and projection matrices (with their product and the inverses) are
// usually rebuilt from the 2-D view parameters.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"
#include "Files/Graphics/Matrix.h"

// Eye distance and depth range of the 2-D views.
constexpr float CAMERA_EYE_Z = -16000.0f;
constexpr float CAMERA_FAR_Z = 32000.0f;

class Camera_GCProxy;
class IBuffer;

class CCamera {
public:
    CCamera();
    ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    // Store the matrix, then recompute its inverse, the view-projection and its inverse.
    void SetViewMat(const Matrix& matrix);
    void SetProjMat(const Matrix& matrix);
    void GetViewMat(Matrix* out) const { *out = viewMatrix; }
    void GetProjMat(Matrix* out) const { *out = projectionMatrix; }
    void GetViewProjMat(Matrix* out) const { *out = viewProjectionMatrix; }
    void GetInvViewProjMat(Matrix* out) const { *out = inverseViewProjection; }
    // The projection as Apply draws with it: flipped vertically.
    void GetAppliedProjMat(Matrix* out) const;

    float GetViewX() const { return viewX; }
    float GetViewY() const { return viewY; }
    float GetViewWidth() const { return viewWidth; }
    float GetViewHeight() const { return viewHeight; }
    float GetViewAngle() const { return angle; }
    bool Is2D() const { return is2D; }
    bool IsViewDirty() const { return viewDirty; }
    void SetViewX(float value) { viewX = value; }
    void SetViewY(float value) { viewY = value; }
    void SetViewWidth(float value) { viewWidth = value; }
    void SetViewHeight(float value) { viewHeight = value; }
    void SetViewAngle(float value) { angle = value; }

    // Rebuild both matrices around (cx, cy); clear the view-dirty flag.
    void BuildOrthoView(float cx, float cy);
    void BuildPerspectiveView(float cx, float cy);
    // Orthographic when projection (2,3) is exactly 0, else perspective, around the view's centre.
    void RebuildView();
    void UpdateIs2D();
    // Makes this camera the one drawing uses: the visible area from its
    // inverse view-projection, then its view and (flipped) projection.
    void Apply();
    // Moves the view towards a followed point (the target instance's position):
    // borders, the room's edges and the speed limits, then the view rebuilt.
    void Follow(float instanceX, float instanceY);
    // Once a frame: the update script when it runs, else the target followed; then a dirty view rebuilt.
    // The camera may be gone afterwards: its script may have destroyed it.
    void Update();
    // False when the script destroyed the camera, which is then gone.
    bool RunBeginScript();
    bool RunEndScript();
    // Copies the six matrices and the view rectangle and angle.
    void CopyStateFrom(const CCamera& other);

    // Store a script value (a script index or a method); others are reported and stored anyway.
    void SetBeginScript(const RValue* value);
    void SetEndScript(const RValue* value);
    void SetUpdateScript(const RValue* value);

    // The saved form: id, the six matrices, the view values, the target,
    // the scripts (-1 for a method) and the two flags.
    void Write(IBuffer* buffer) const;
    // The matrices as read; the scripts come back as script numbers.
    bool Read(IBuffer* buffer);

    Matrix projectionMatrix;
    Matrix viewMatrix;
    Matrix viewProjectionMatrix;
    Matrix inverseProjection;
    Matrix inverseView;  // its translation row is the camera position in the room
    Matrix inverseViewProjection;
    float viewX = 0.0f, viewY = 0.0f;
    float viewWidth = 0.0f, viewHeight = 0.0f;
    float speedX = 0.0f, speedY = 0.0f;  // negative: no limit
    float borderX = 0.0f, borderY = 0.0f;
    float angle = 0.0f;  // degrees
    int32_t target = -1;  // object index, instance id (>= 100000) or none
    int32_t id = -1;
    RValue beginScript;
    RValue endScript;
    RValue updateScript;
    // Made when a method is first stored in a script; keeps the methods alive.
    Camera_GCProxy* gcProxy = nullptr;
    // Scripts of this camera running now; a destroy meanwhile waits for them.
    int32_t scriptDepth = 0;
    bool destroyPending = false;
    bool is2D = true;
    bool viewDirty = false;
    bool roomOwned = false;  // a running room's copy, destroyed at room end
    bool keep = false;  // survives the room end (persistent room)

private:
    void RecomputeProducts();
    void StoreScript(RValue* slot, const RValue* value, const char* builtinName);
    // True when a script ran (a method, or any index but -1). When the script
    // destroyed the camera, *destroyed is set and the camera is gone.
    bool RunScript(const RValue* script, bool* destroyed);
};

// The area the last applied camera shows, in room coordinates.
struct CameraViewArea {
    float x, y, width, height, angle;
};
extern CameraViewArea g_CameraViewArea;

// The check of every script setter: numbers and methods pass, anything else
// is reported as "<builtin> :: invalid script reference". False when reported.
bool ScriptRef_Check(const RValue* value, const char* builtinName);
