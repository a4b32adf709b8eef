// The frame brackets, the present pass and frame pacing.
#include <algorithm>

#include "Files/Code/Value/VXObjectBase.h"
#include "Files/DebugOverlay/DebugOverlay.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/Graphics_FunctionsM.h"
#include "Files/Graphics_API/WinMetro/StateManagerM.h"
#include "Files/Graphics_API/WinMetro/TextureStagesM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Platform/Console.h"
#include "Platform/Support_Various.h"
#include "Window/MessagePump.h"
#include "Window/Window.h"
#include "Window/WindowDisplay.h"
#include "host/window/Window.h"

using namespace host::d3d11;

GR_D3D_Pacing g_D3DPacing;
GR_FrameTiming g_FrameTiming;

namespace {

// Microseconds the last pacing wait inside a present took.
int64_t g_PacingWait = 0;

// Equal positions mean an empty ring, so the old waits can stay in the array unread.
void Ring_Empty()
{
    GR_D3D_Pacing& pacing = g_D3DPacing;
    pacing.writePos = pacing.readPos = 0;
    pacing.longWaits = 0;
}

// Once the flag is set, GR_D3D_Present no longer paces through GR_D3D_WaitForVSync and takes its
// interval from the vsync setting.
void RevertToSleep(const char* message)
{
    g_pDebugConsole->Output("%s", message);
    g_D3DPacing.revertedToSleep = true;
    Ring_Empty();
}

// Keeps the last 59 wait times and how many of them were long.
void Ring_Add(int64_t wait, double refreshPeriod)
{
    GR_D3D_Pacing& pacing = g_D3DPacing;
    // At 60 Hz the period is about 16667 microseconds, so a wait counts as long above about 18333.
    const double longWait = 1.1 * refreshPeriod;
    // The ring is full one slot early, because equal positions already mean empty. The oldest wait
    // leaves the long count before its slot is given up, which keeps longWaits in step with the
    // entries held.
    if ((pacing.writePos + 1) % GR_VSYNC_RING == pacing.readPos) {
        if (double(pacing.waits[pacing.readPos]) > longWait)
            --pacing.longWaits;
        pacing.readPos = (pacing.readPos + 1) % GR_VSYNC_RING;
    }
    pacing.waits[pacing.writePos] = wait;
    pacing.writePos = (pacing.writePos + 1) % GR_VSYNC_RING;
    if (double(wait) > longWait)
        ++pacing.longWaits;
    if (pacing.longWaits >= 10)
        RevertToSleep("Vsync wait times out of bounds - reverting to sleep based timing\n");
}

void WaitForBlank(int64_t elapsed, int64_t frame, double refreshPeriod)
{
    GR_D3D_Pacing& pacing = g_D3DPacing;
    // Aims to wake 1500 microseconds before the frame is due, so the blank isn't slept through.
    // For a frame of 16666 with 5000 elapsed and no drift that gives 10166; a frame already late
    // clamps to 0.
    const int64_t sleep = std::clamp<int64_t>(frame - 1500 - elapsed + pacing.drift, 0, 1000000);
    // The time to spare goes to deleting recycled script objects first.
    const int64_t left = sleep > 0 ? VXObjectBase_FreePooledWithin(sleep) : 0;
    if (left > 0)
        Timing_Sleep(left, false);
    IDXGIOutput* output = nullptr;
    if (!g_D3D.swapChain || FAILED(g_D3D.swapChain->GetContainingOutput(&output)) || !output) {
        RevertToSleep("Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
        return;
    }
    // Only the blank wait is measured, without the sleep before it.
    const int64_t start = Timing_Microseconds();
    output->WaitForVBlank();
    output->Release();
    Ring_Add(Timing_Microseconds() - start, refreshPeriod);
}

void ShowWindowIfAsked()
{
    if (!g_FrameTiming.showWindow)
        return;
    const int32_t times = (g_D3D.flags & GR_FLAG_SHOW_ONCE) ? 1 : 10;
    for (int32_t i = 0; i < times; ++i) {
        if (host::Window* window = g_D3D.window)
            window->Show(host::SW_SHOW);
        ProcessMessages();
    }
    g_FrameTiming.showWindow = false;
}

}  // namespace

bool Start_Frame()
{
    if (!GR_D3D_HasDevice())
        return false;
    GR_D3D_BeginScene();
    DebugOverlay_StartFrame();
    return true;
}

bool End_Frame(bool present)
{
    if (!GR_D3D_HasDevice())
        return false;
    // The overlay is drawn into the open scene, before GR_D3D_EndScene flushes the vertices.
    if (g_D3D.inScene)
        DebugOverlay_Draw();
    GR_D3D_EndScene();
    g_PacingWait = 0;
    if (present) {
        const int64_t start = Timing_Microseconds();
        GR_D3D_Present();
        // A present of 17000 microseconds with 15000 of pacing gives 2000. g_PacingWait is zeroed
        // beforehand because GR_D3D_Present fills it in on one path only.
        g_D3D.presentTime = std::max<int64_t>(0, Timing_Microseconds() - start - g_PacingWait);
    } else {
        GR_D3D_WaitForVSync();
        g_D3D.presentTime = 0;
    }
    return true;
}

void GR_D3D_BeginScene()
{
    if (g_D3D.inScene || !GR_D3D_HasDevice())
        return;
    GR_D3D_UnbindAllTextures();
    ++g_FrameCounters.stageSetups;
    GR_D3D_SetRenderTarget(0, g_ScreenTexture);
    g_D3D.inScene = true;
}

void GR_D3D_EndScene()
{
    if (!g_D3D.inScene)
        return;
    if (GR_D3D_HasDevice()) {
        VertexBuilder_Flush();
        VertexBuilder_EndFrame();
    }
    g_D3D.inScene = false;
}

bool GR_D3D_Present()
{
    ShowWindowIfAsked();
    GR_D3D_DrawScreenToBackBuffer();
    if (g_WindowDisplay.resetCountdown == 1)
        return true;
    uint32_t interval = g_D3D.vsync ? 1 : 0;
    if (!g_FrameTiming.sleepTiming && !g_D3DPacing.revertedToSleep) {
        const int64_t start = Timing_Microseconds();
        const bool late = GR_D3D_WaitForVSync();
        g_PacingWait = Timing_Microseconds() - start;
        // With vsyncFrames at 0 the wait returns true and the interval is 0; with a positive count
        // it is 1 whether or not a wait took place. The vsync setting plays no part here.
        interval = !late || g_FrameTiming.vsyncFrames != 0 ? 1 : 0;
    }
    const HRESULT result = g_D3D.swapChain ? g_D3D.swapChain->Present(interval, 0) : S_OK;
    if (result == DXGI_ERROR_DEVICE_REMOVED || result == DXGI_ERROR_DEVICE_RESET) {
        GR_D3D_RecreateDevice();
    } else if (result == DXGI_ERROR_INVALID_CALL) {
        if (Window_SharedFlags.focus) {
            GR_D3D_CreateSwapChain(g_D3D.window, g_D3D.backBufferWidth, g_D3D.backBufferHeight, g_D3D.flags);
            GR_D3D_RecreateScreenTexture();
            Timing_Sleep(1000000, false);
        }
    } else {
        GR_D3D_CHECK(result, "");
    }
    GR_D3D_TrackMonitor();
    return true;
}

// Returns false when it went through WaitForBlank or when resetCountdown is 1, and true when there
// was nothing to wait for. Either way it stores the time from which the next call measures.
bool GR_D3D_WaitForVSync()
{
    GR_D3D_Pacing& pacing = g_D3DPacing;
    const int64_t frame = int64_t(1000000.0 / std::max(g_FrameTiming.targetFPS, 1.0));
    const double refreshPeriod = 1000000.0 / double(std::max(g_D3D.refreshRate, 1.0f));
    const int64_t previous = pacing.last;
    const int64_t now = Timing_Microseconds();
    if (pacing.last == -1)
        pacing.last = now;
    bool result = true;
    if (g_WindowDisplay.resetCountdown == 1) {
        result = false;
    } else if (g_FrameTiming.vsyncFrames > 0) {
        const int64_t elapsed = now - pacing.last;
        if (elapsed - pacing.drift < frame) {
            WaitForBlank(elapsed, frame, refreshPeriod);
            result = false;
        }
    }
    const int64_t after = Timing_Microseconds();
    pacing.last = after;
    if (previous != -1) {
        const int64_t period = int64_t(refreshPeriod);
        // Drift carries the error from frame to frame. If a frame of 16666 microseconds took
        // 17000, drift falls by 334 and the next sleep is shorter by as much; the clamp to one
        // refresh period keeps a long stall from upsetting many frames. The first call has no
        // previous time and leaves drift alone.
        pacing.drift = std::clamp<int64_t>(pacing.drift + frame - (after - previous), -period, period);
    }
    return result;
}

void GR_D3D_DrawScreenToBackBuffer()
{
    GR_D3D_PushTargets();
    // With every slot empty, drawing goes to the back buffer.
    for (int32_t slot = 0; slot < GR_TARGET_SLOTS; ++slot)
        GR_D3D_SetRenderTarget(slot, nullptr);
    Matrix kept[3];
    Matrix_Get(MATRIX_WORLD, &kept[0]);
    Matrix_Get(MATRIX_VIEW, &kept[1]);
    Matrix_Get(MATRIX_PROJECTION, &kept[2]);
    Matrix identity;
    Matrix_Identity(&identity);
    // Identity matrices let the vertices below be given straight in clip space, where -1 to 1
    // spans the viewport.
    Matrix_SetViewProjection(&identity, &identity, &identity);
    GR_D3D_SetRenderState(RS_ALPHABLENDENABLE, 0);
    GR_D3D_SaveStateBlock();
    GR_D3D_SetRenderState(RS_COLORWRITEENABLE, 15);
    GR_D3D_SetRenderState(RS_ALPHATESTENABLE, 0);
    GR_D3D_SetRenderState(RS_CULLMODE, 0);
    GR_D3D_SetRenderState(RS_ZENABLE, 0);
    GR_D3D_SetViewport(0, 0, g_D3D.backBufferWidth, g_D3D.backBufferHeight);
    auto* vertices = static_cast<VertexTextured*>(
        VertexBuilder_Allocate(PRIM_TRIANGLESTRIP, g_ScreenTexture, VFORMAT_TEXTURED, 4));
    // Texture v runs downwards while clip y runs upwards, so the bottom edge at y -1 takes v 1.
    vertices[0] = {0.0f, 1.0f, 0xFFFFFFFF, -1.0f, -1.0f, 0.0f};
    vertices[1] = {0.0f, 0.0f, 0xFFFFFFFF, -1.0f, 1.0f, 0.0f};
    vertices[2] = {1.0f, 1.0f, 0xFFFFFFFF, 1.0f, -1.0f, 0.0f};
    vertices[3] = {1.0f, 0.0f, 0xFFFFFFFF, 1.0f, 1.0f, 0.0f};
    // The quad is only queued until this flush, so it has to be drawn before matrices, states and
    // targets are put back.
    VertexBuilder_Flush();
    Matrix_SetViewProjection(&kept[0], &kept[1], &kept[2]);
    GR_D3D_RestoreStateBlock();
    // Blending was switched off before the state block was saved, so it is turned on here
    // explicitly rather than left to the restore.
    GR_D3D_SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_D3D_SetViewport(0, 0, g_Display.displayWidth, g_Display.displayHeight);
    GR_D3D_PopTargets();
}
