// Input recordings for "-playback", made from a short list of steps instead
// of a recorded session: the pointer moves, the left button goes down and
// up, frames pass. Each step is one frame record (a wait is N of them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lxrecord {

enum class StepKind { Move, Press, Release, Wait };

struct Step {
    StepKind kind = StepKind::Wait;
    int32_t x = 0;  // Move: the pointer's window position
    int32_t y = 0;
    int32_t frames = 1;  // Wait: how many frames; Move: 0 joins the next step's frame
};

Step Step_Move(int32_t x, int32_t y);
// The pointer is there in the next step's frame, without a frame of its own.
Step Step_Place(int32_t x, int32_t y);
Step Step_Press();
Step Step_Release();
Step Step_Wait(int32_t frames);
// Move there, press and release the left button: three frames.
std::vector<Step> Steps_Click(int32_t x, int32_t y);
// Press there and release: two frames, the pointer arriving with the press.
std::vector<Step> Steps_QuickClick(int32_t x, int32_t y);

// The frame records, one per frame, in the runner's raw record format.
std::vector<uint8_t> Recording_Build(const std::vector<Step>& steps);
// Writes through a temporary file and a rename, so the file is whole or absent.
bool Recording_Write(const std::string& path, const std::vector<uint8_t>& records);

}  // namespace lxrecord
