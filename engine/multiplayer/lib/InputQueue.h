// One player's inputs by frame: a ring of the last 128 frames, the frame
// delay by which inputs are shifted forward when they are stored, and the
// prediction given for frames whose input has not arrived yet.
#pragma once

#include <cstdint>
#include <vector>

#include "multiplayer/lib/GameInput.h"

constexpr int32_t INPUT_QUEUE_LENGTH = 128;

class InputQueue {
public:
    // Empty inputs of the size in every slot and in the prediction.
    void Configure(int32_t id, int32_t input_size);

    // Stores the input frame + delay, after padding frames for any gap; the
    // frames stored, or none when the input came too late.
    std::vector<GameInput> PushInput(GameInput input);
    // Whether PushInput can take an input from a peer without breaking the
    // queue's order: of its size, never past the next frame, a new
    // generation only from its own first frame right after a stored frame,
    // and no frame beyond the prediction it would have to meet.
    bool CanTake(const GameInput& input) const;
    // True with the stored input of the frame, or false with a prediction.
    bool InputForFrame(int32_t generation, int32_t requested_frame, GameInput* input);
    bool ConfirmedInput(int32_t requested_frame, GameInput* input) const;
    int32_t FirstIncorrectFrame() const { return _first_incorrect_frame; }
    // The newest stored frame.
    int32_t LastConfirmedFrame() const;
    // Stops predicting, unless the prediction began before the frame.
    void ClearPrediction(int32_t frame);
    // Blank inputs of the new generation for the delay's frames, and stored
    // inputs of other generations dropped from the start frame on.
    void StartGeneration(int32_t start_frame, int32_t generation);

    int32_t FrameDelay() const { return _frame_delay; }
    // Negative means 5, 0 means 1, at most 20.
    void SetFrameDelay(int32_t delay);
    // Towards the delay by at most 5 at a time, ignoring changes of 2 or less.
    void EaseFrameDelay(int32_t delay);

private:
    void AddDelayedInputToQueue(const GameInput& input, int32_t frame_number);
    void ApplyFrameDelay(int32_t delay);

    int32_t _id = -1;
    int32_t _last_user_added_frame = -1;
    int32_t _last_user_added_frame_generation = -1;
    int32_t _last_added_frame = -1;
    int32_t _last_added_frame_generation = -1;
    int32_t _first_incorrect_frame = GameInput::NullFrame;
    int32_t _last_frame_requested = -1;
    int32_t _frame_delay = 0;
    GameInput _inputs[INPUT_QUEUE_LENGTH] = {};
    GameInput _prediction = {};
};
