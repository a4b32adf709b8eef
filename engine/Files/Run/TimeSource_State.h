// The time sources as a rollback game's saved states hold them, beside the
// bytes of each state: every source of the three trees with its settings,
// state, counts and callback, the next id, the game source's state and the
// real time the real-time roots had passed on. Loading an image brings the
// trees back, so that a frame simulated again counts and fires as the first
// time, and the real time since comes again in the next step.
#pragma once

#include <cstdint>
#include <vector>

struct TimeSourceCallback;

struct TimeSourceRecord {
    int32_t id;
    int32_t parent;
    int32_t kind;
    int32_t state;
    int32_t units;
    int32_t expiry;
    int64_t elapsed;
    int64_t period;
    int64_t lastDelta;
    int64_t repetitions;
    int64_t repetitionsRemaining;
    int64_t repetitionsCompleted;
    uint8_t destroyMark;
    uint8_t madeOutsideSimulation;
    // Held by the image.
    TimeSourceCallback* callback;
};

struct TimeSourceImage {
    // Each parent before its children, the children in their order.
    std::vector<TimeSourceRecord> sources;
    int32_t nextId = 0;
    int32_t gameState = 0;
    uint64_t globalPassed = 0;
    uint64_t callLaterPassed = 0;
};

// The trees as they are now; what the image held before is let go, its room kept.
void TimeSource_SaveImage(TimeSourceImage* image);
// The trees become what the image holds: its sources, made again where they
// have gone, with their saved settings, state and counts; sources it does not
// hold are deleted, but for those made outside the simulated world, which
// stay below their parent. The real time the roots had passed on since the
// save is pending again.
void TimeSource_LoadImage(const TimeSourceImage& image);
// Lets go of the callbacks the image holds and empties it.
void TimeSource_ClearImage(TimeSourceImage* image);
