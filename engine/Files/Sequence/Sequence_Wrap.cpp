/*
 * Brings a playback head that has reached or passed an end back onto the timeline, by a rule for
 * each loop mode, changing the caller's head and direction in place.
 */
#include <cmath>

#include "Files/Sequence/Sequence.h"

namespace {

// The head brought into [0, length); a length of 0 or less leaves it.
float Modulo(float head, float length)
{
    if (length <= 0.0f)
        return head;
    // The second fmod serves negative heads: with length 10, -3 stays -3, then becomes 7.
    return std::fmod(std::fmod(head, length) + length, length);
}

void PlayOnce(float length, float& head, float direction, bool& finished, bool& wrapped)
{
    // Direction decides the finish: a forward head at 0 is only starting.
    if (head <= 0.0f) {
        head = 0.0f;
        if (direction < 0.0f)
            finished = wrapped = true;
    } else if (head >= length) {
        head = length;
        if (direction > 0.0f)
            finished = wrapped = true;
    }
}

// The direction is assigned from the number of ends passed, not flipped.
void PingPong(float length, float& head, float& direction)
{
    if (length <= 0.0f)
        return;
    if (head < 0.0f)
        head = -head;
    // Whole lengths passed pick the leg: with length 10, 12 is odd with rest 2, so the head
    // becomes 8 going backward; 25 is even and gives 5 going forward.
    const bool odd = std::fmod(std::trunc(head / length), 2.0f) == 1.0f;
    const float rest = Modulo(head, length);
    head = odd ? length - rest : rest;
    direction = odd ? -1.0f : 1.0f;
}

}  // namespace

void CSequence::WrapHeadPosition(const CSequence* sequence, float& head, float& direction, bool& finished,
                                 bool& wrapped)
{
    // Only finished is reset; wrapped is just set, so the caller clears it beforehand.
    finished = false;
    if (!sequence)
        return;
    const float length = sequence->length;
    const bool outside = head < 0.0f || head >= length;
    switch (sequence->loopmode) {
    case SEQUENCE_PLAY_ONCE:
        PlayOnce(length, head, direction, finished, wrapped);
        return;
    case SEQUENCE_LOOP:
        if (outside) {
            wrapped = true;
            head = Modulo(head, length);
        }
        return;
    case SEQUENCE_PING_PONG:
        if (outside) {
            wrapped = true;
            PingPong(length, head, direction);
        }
        return;
    default:
        return;
    }
}
