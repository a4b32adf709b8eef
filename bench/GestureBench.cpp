// Gesture_Update with ten fingers held and full 64-sample histories, so that
// pinch and rotation detection walk every pair each frame (goal: under 20 us
// a frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "Files/Input/IO_State.h"
#include "Files/Run/Gesture.h"
#include "Files/Run/Gesture_Recognisers.h"
#include "Files/Support/DS/Support_DS.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/MemoryManager.h"

namespace {

int64_t g_BenchNow = 0;

int64_t BenchClock()
{
    return g_BenchNow;
}

float BenchDpi()
{
    return 96.0f;
}

// Ten fingers on a circle, turning slowly and spreading and closing.
void PlaceFingers(int64_t frame)
{
    const double turn = double(frame) * 0.01;
    const double radius = 150.0 + 20.0 * std::sin(double(frame) * 0.05);
    for (int32_t device = 0; device < IO_MOUSE_DEVICES; ++device) {
        const double angle = turn + device * 0.6283;
        g_IOFrame.mouseHeld[device * IO_MOUSE_BUTTONS] = 1;
        g_IOFrame.deviceX[device] = int32_t(400.0 + radius * std::cos(angle));
        g_IOFrame.deviceY[device] = int32_t(300.0 + radius * std::sin(angle));
    }
}

void BM_GestureUpdateTenFingers(benchmark::State& state)
{
    MemoryManager_Init();
    DsMutex_Create();
    g_GameVersion2 = true;
    memset(&g_IOFrame, 0, sizeof(g_IOFrame));
    g_Gestures = GestureState{};
    g_Gestures.objectCount = 1;
    g_Gestures.clock = BenchClock;
    g_Gestures.dpiX = BenchDpi;
    g_Gestures.dpiY = BenchDpi;
    int64_t frame = 0;
    for (; frame < 2 * GESTURE_RING; ++frame) {
        PlaceFingers(frame);
        Gesture_Update();
        g_BenchNow += 16667;
    }
    for (auto _ : state) {
        PlaceFingers(frame++);
        Gesture_Update();
        g_BenchNow += 16667;
    }
    Gesture_Shutdown();
    g_Gestures = GestureState{};
}
BENCHMARK(BM_GestureUpdateTenFingers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
