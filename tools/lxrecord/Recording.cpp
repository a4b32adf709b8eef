/*
 * Turns a list of input steps into raw per-frame input records and saves them. The Step functions
 * make the steps, Recording_Build plays them over one FrameState that carries pointer and button
 * from step to step, and AppendRecord lays that state out as a fixed-size record for each frame.
 * Recording_Write then stores the joined records as a file without any header.
 */
#include "tools/lxrecord/Recording.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Files/Input/IO_State.h"
#include "Files/Input/InputRecording.h"

namespace lxrecord {

namespace {

// The frame state a record carries, in the record's field order; only the
// mouse of device 0 and the pointer position ever change here.
struct FrameState {
    int32_t lastButton = 0;
    int32_t button = 0;
    bool held = false;
    bool pressed = false;
    bool released = false;
    int32_t x = 0;
    int32_t y = 0;
};

// The keyboard fields come first in a record and stay zero, so this size is also the offset at
// which the mouse fields start.
constexpr size_t kKeyboardPart = sizeof(int32_t) * (2 + IO_KEYBOARD_STRING_SIZE + 1) + 3 * IO_KEY_COUNT;
constexpr size_t kMouseButtons = IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS;
constexpr size_t kRecordSize = kKeyboardPart + 2 * sizeof(int32_t) * IO_MOUSE_DEVICES + 3 * kMouseButtons +
    2 * IO_MOUSE_DEVICES + 4 * sizeof(int32_t);
static_assert(kRecordSize == size_t(IO_RAW_RECORD_SIZE), "the record layout follows the runner's frame input");

// Writes the low byte first whatever the host's byte order: 258 becomes 2, 1, 0, 0.
void Put32(uint8_t* at, int32_t value)
{
    const auto bits = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(bits >> (8 * i));
}

void AppendRecord(const FrameState& state, std::vector<uint8_t>* out)
{
    // Zeroed first, so keys, wheels and other mouse devices read as idle. Below, the cursor steps
    // over whole arrays and only their first element is filled in.
    uint8_t record[IO_RAW_RECORD_SIZE] = {};
    uint8_t* at = record + kKeyboardPart;
    Put32(at, state.lastButton);  // mouseLastButton[0]
    at += sizeof(int32_t) * IO_MOUSE_DEVICES;
    Put32(at, state.button);  // mouseButton[0]
    at += sizeof(int32_t) * IO_MOUSE_DEVICES;
    at[0] = state.held;  // mouseHeld[0], the left button of device 0
    at += kMouseButtons;
    // Released is stored ahead of pressed; swapping the two would turn each click's press into a
    // release.
    at[0] = state.released;
    at += kMouseButtons;
    at[0] = state.pressed;
    at += kMouseButtons + 2 * IO_MOUSE_DEVICES;  // past both wheels
    // The cursor's screen position: the window is taken to stand at the origin.
    Put32(at, state.x);
    Put32(at + 4, state.y);
    Put32(at + 8, state.x);
    Put32(at + 12, state.y);
    out->insert(out->end(), record, record + IO_RAW_RECORD_SIZE);
}

}  // namespace

Step Step_Move(int32_t x, int32_t y)
{
    return Step{StepKind::Move, x, y, 1};
}

Step Step_Place(int32_t x, int32_t y)
{
    // Zero frames add no record: the position is only kept in the state and first shows in the
    // next step's record. That puts the arrival and a following press in the same frame.
    return Step{StepKind::Move, x, y, 0};
}

Step Step_Press()
{
    return Step{StepKind::Press, 0, 0, 1};
}

Step Step_Release()
{
    return Step{StepKind::Release, 0, 0, 1};
}

Step Step_Wait(int32_t frames)
{
    return Step{StepKind::Wait, 0, 0, frames};
}

std::vector<Step> Steps_Click(int32_t x, int32_t y)
{
    // Three records: the pointer rests on the point for one frame before the press.
    // Steps_QuickClick makes two, as its placing takes no frame.
    return {Step_Move(x, y), Step_Press(), Step_Release()};
}

std::vector<Step> Steps_QuickClick(int32_t x, int32_t y)
{
    return {Step_Place(x, y), Step_Press(), Step_Release()};
}

std::vector<uint8_t> Recording_Build(const std::vector<Step>& steps)
{
    std::vector<uint8_t> records;
    FrameState state;
    for (const Step& step : steps) {
        state.pressed = false;
        state.released = false;
        int32_t frames = 1;
        switch (step.kind) {
        case StepKind::Move:
            state.x = step.x;
            state.y = step.y;
            frames = step.frames;
            break;
        case StepKind::Press:
            // A press counts only when the button was up, so a second one without a release
            // between sets no new edge. The release case mirrors this. After a release lastButton
            // stays 1 while button returns to 0.
            state.pressed = !state.held;
            state.held = true;
            state.lastButton = 1;
            state.button = 1;
            break;
        case StepKind::Release:
            state.released = state.held;
            state.held = false;
            state.button = 0;
            break;
        case StepKind::Wait:
            frames = step.frames;
            break;
        }
        // Pressed and released last for the first record only, while held, button and position
        // carry on. A frame count of 0 or less appends nothing.
        for (int32_t i = 0; i < frames; ++i) {
            AppendRecord(state, &records);
            state.pressed = false;
            state.released = false;
        }
    }
    return records;
}

bool Recording_Write(const std::string& path, const std::vector<uint8_t>& records)
{
    // The bytes go to a neighbouring file that is renamed at the end, so a failed write leaves an
    // existing recording at the path as it was.
    const std::string temporary = path + ".part";
    FILE* file = fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    const bool written = fwrite(records.data(), 1, records.size(), file) == records.size();
    // The close comes first in the test so that it runs even after a short write, and because
    // buffered data may only fail then. Any failure removes the partial file.
    if (fclose(file) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace lxrecord
