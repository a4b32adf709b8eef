// The single video player: one file or http(s) address at a time, its
// frames converted to RGBA for video_draw, its start and end reported as
// asynchronous event 70.
#pragma once

#include <atomic>
#include <cstdint>

namespace host {
class MediaSession;
}

// Player states. An address opens on the session's thread first (loading);
// once it is open the next tick starts it (loaded), and when it cannot be
// opened the next tick frees the player (refused).
enum : int32_t {
    VIDEO_OPENING = 1,
    VIDEO_PLAYING = 2,
    VIDEO_PAUSED = 5,
    VIDEO_ENDING = 6,
    VIDEO_CLOSING = 7,
    VIDEO_CLOSED = 8,
    VIDEO_FINISHED = 9,
    VIDEO_LOADING = 10,
    VIDEO_LOADED = 11,
    VIDEO_REFUSED = 12,
};

constexpr int32_t ASYNC_EVENT_VIDEO = 70;

// Where the session's frames land, guarded by "VIDEOMutex".
struct SampleGrabberCallback {
    uint8_t* frameBuffer = nullptr;
    int32_t frameBufferSize = 0;
};

struct VideoPlayer {
    host::MediaSession* session = nullptr;
    // Written by the session's thread and the main thread.
    std::atomic<int32_t> state{0};
    // In 100-nanosecond units.
    int64_t duration = 0;
    std::atomic<bool> loop{false};
    double appliedVolume = -1.0;
    double requestedVolume = 1.0;
    int32_t height = 720;
    int32_t width = 1280;
    SampleGrabberCallback* callback = nullptr;
};

extern VideoPlayer* g_pVideoPlayer;

// A file through the read sandbox, opened at once, or an http or https URL,
// opened on the session's thread while the player reports that it is
// opening; a source that does not open is logged with its reason and the
// player freed (for an address, by the tick after the open failed).
void Video_Open(const char* source);
// How long an address may take to open as a whole (host::kMediaOpenLimitMs
// at start).
void Video_SetOpenLimit(int64_t milliseconds);
// Once per frame: applies a requested volume, starts an address once it is
// open or frees the player when it is not, and takes a closing player
// through to its end.
void Video_Tick();
// Nothing once the player is closing or its address was refused.
void Video_Close();
// Game end: the session stopped at once, without events, and the player freed.
void Video_Shutdown();
// Nothing while an address opens: there is nothing to play yet.
void Video_Pause();
void Video_Resume();
// Any value past the end ends the video; NaN changes nothing.
void Video_SeekTo(double milliseconds);
// Kept within 0 .. 1; NaN leaves the volume as it was.
void Video_SetVolume(double volume);
double Video_GetVolume();
void Video_SetLoop(bool loop);
bool Video_IsLooping();
double Video_GetDuration();
double Video_GetPosition();
// 1 opening, 2 playing, 3 paused, otherwise 0.
int32_t Video_GetStatus();
int32_t Video_GetFormat();
// -1 without a player or once it finished, else 0.
int32_t Video_GetPlayState();
int32_t Video_GetWidth();
int32_t Video_GetHeight();
// The latest frame's first min(width x height x 4, its size) bytes; false
// without a player or before its first frame.
bool Video_CopyFrame(uint8_t* destination, int32_t width, int32_t height);

// The session's frame callback: one YUY2 sample of the player's frame size,
// its rows a stride apart. A frame the memory has no room for is dropped.
void Video_OnSample(VideoPlayer* player, const uint8_t* bytes, size_t length, int32_t stride);
