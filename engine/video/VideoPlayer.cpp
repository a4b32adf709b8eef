#include "video/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "Files/IO/AsyncRequest.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/Console.h"
#include "Platform/Thread.h"
#include "host/fs/Paths.h"
#include "host/video/MediaSession.h"
#include "video/Video_Convert.h"

VideoPlayer* g_pVideoPlayer = nullptr;

namespace {

constexpr int32_t kPathCapacity = 1024;
constexpr double kUnitsPerMillisecond = 10000.0;

int64_t g_OpenLimitMs = host::kMediaOpenLimitMs;

Mutex g_VideoMutex;

Mutex* VideoMutex()
{
    static Mutex* const mutex = Mutex_Create(&g_VideoMutex, "VIDEOMutex");
    return mutex;
}

void PostVideoEvent(const char* type)
{
    const int32_t map = DsMap_CreateFromPairs(1, "type", 0.0, type);
    Async_PostMapEvent(map, ASYNC_EVENT_VIDEO);
}

bool IsClosing(int32_t state)
{
    return state == VIDEO_ENDING || state == VIDEO_CLOSING;
}

// A report from the session arrives late: once the main thread has begun
// closing, only the session's own "closed" may move the player on.
void SetReportedState(VideoPlayer* player, int32_t next)
{
    int32_t current = player->state.load();
    while (!IsClosing(current) && !player->state.compare_exchange_weak(current, next)) {
    }
}

// The end of an address's open, unless a close came first.
void SetLoadedState(VideoPlayer* player, int32_t next)
{
    int32_t loading = VIDEO_LOADING;
    player->state.compare_exchange_strong(loading, next);
}

// On the session's thread.
void OnEvent(void* user, host::MediaEvent event)
{
    VideoPlayer* player = static_cast<VideoPlayer*>(user);
    switch (event) {
    case host::MediaEvent::Opened:
        SetLoadedState(player, VIDEO_LOADED);
        break;
    case host::MediaEvent::OpenFailed:
        SetLoadedState(player, VIDEO_REFUSED);
        break;
    case host::MediaEvent::Started:
        SetReportedState(player, VIDEO_PLAYING);
        PostVideoEvent("video_start");
        break;
    case host::MediaEvent::Paused:
        SetReportedState(player, VIDEO_PAUSED);
        break;
    case host::MediaEvent::Ended:
        if (player->loop)
            player->session->Start(0);
        else
            SetReportedState(player, VIDEO_ENDING);
        break;
    case host::MediaEvent::Error:
        SetReportedState(player, VIDEO_ENDING);
        break;
    case host::MediaEvent::Closed:
        player->state = VIDEO_CLOSED;
        break;
    }
}

void OnSample(void* user, const uint8_t* bytes, size_t length, int32_t stride)
{
    Video_OnSample(static_cast<VideoPlayer*>(user), bytes, length, stride);
}

void FreeCallback(VideoPlayer* player)
{
    MutexGuard guard(VideoMutex());
    if (!player->callback)
        return;
    delete[] player->callback->frameBuffer;
    delete player->callback;
    player->callback = nullptr;
}

void FreePlayer()
{
    g_pDebugConsole->Output("Video player being freed\n");
    delete g_pVideoPlayer->session;
    FreeCallback(g_pVideoPlayer);
    delete g_pVideoPlayer;
    g_pVideoPlayer = nullptr;
}

// The path through the read sandbox, made absolute; empty when refused.
std::string ResolvePath(const char* path)
{
    char resolved[kPathCapacity];
    LoadSave_ResolveReadPath(resolved, kPathCapacity, path);
    return resolved[0] ? host::AbsolutePath(resolved) : std::string();
}

bool IsUrl(const char* source)
{
    return strncmp(source, "http://", 7) == 0 || strncmp(source, "https://", 8) == 0;
}

void ReportRefused(const std::string& reason)
{
    g_pDebugConsole->Output("Unable to open video: %s\n", reason.c_str());
}

// The open source's length and frame size taken over, then told to start.
void StartSession(VideoPlayer* player)
{
    player->duration = player->session->Duration();
    const host::MediaVideoInfo video = player->session->Video();
    if (video.present) {
        player->height = video.height;
        player->width = Video_FrameWidth(video.width, video.h264);
        player->session->SetFrameWidth(player->width);
    }
    // Set before the start so that its report cannot be overwritten.
    player->state = VIDEO_OPENING;
    player->session->Start(host::kMediaCurrentPosition);
}

// An address goes on opening on the session's thread; a file is open on return.
bool OpenSession(VideoPlayer* player, const char* source)
{
    if (!player->callback)
        player->callback = new SampleGrabberCallback;
    const host::MediaCallbacks callbacks = {OnEvent, OnSample, player};
    std::string reason;
    if (IsUrl(source)) {
        // Nothing is known of the address until it is open, whatever the last video was.
        player->duration = 0;
        // Set before the session's thread can report the open's end.
        player->state = VIDEO_LOADING;
        player->session = host::OpenMediaUrl(source, callbacks, g_OpenLimitMs, &reason);
    } else {
        const std::string resolved = ResolvePath(source);
        if (resolved.empty())
            reason = "the file sandbox refuses the path";
        else
            player->session = host::OpenMediaFile(resolved.c_str(), callbacks, &reason);
        if (player->session)
            StartSession(player);
    }
    if (!player->session)
        ReportRefused(reason);
    return player->session != nullptr;
}

bool IsLoading(int32_t state)
{
    return state == VIDEO_LOADING || state == VIDEO_LOADED || state == VIDEO_REFUSED;
}

// A session that has been told to start: one that commands reach.
bool IsStarted(const VideoPlayer* player)
{
    return player && player->session && !IsLoading(player->state);
}

bool HasVolumeService(const VideoPlayer* player)
{
    return player->session && player->session->AudioChannels() > 0;
}

void ApplyVolume(VideoPlayer* player, double volume)
{
    player->appliedVolume = volume;
    for (int32_t channel = 0; channel < player->session->AudioChannels(); ++channel)
        player->session->SetChannelVolume(channel, float(volume));
}

}  // namespace

void Video_Open(const char* source)
{
    if (g_pVideoPlayer && g_pVideoPlayer->state != VIDEO_FINISHED) {
        g_pDebugConsole->Output("Please close video player before attempting to play a new one\n");
        return;
    }
    if (!g_pVideoPlayer)
        g_pVideoPlayer = new VideoPlayer;
    g_pVideoPlayer->appliedVolume = -1.0;
    g_pVideoPlayer->requestedVolume = 1.0;
    if (!OpenSession(g_pVideoPlayer, source))
        FreePlayer();
}

void Video_SetOpenLimit(int64_t milliseconds)
{
    g_OpenLimitMs = milliseconds;
}

void Video_Tick()
{
    VideoPlayer* player = g_pVideoPlayer;
    if (!player)
        return;
    if (player->state == VIDEO_REFUSED) {
        ReportRefused(player->session->OpenFailure());
        FreePlayer();
        return;
    }
    if (player->state == VIDEO_LOADED)
        StartSession(player);
    // The session learns the presentation's length when it reaches its end.
    if (IsStarted(player))
        player->duration = player->session->Duration();
    if (player->requestedVolume != player->appliedVolume && HasVolumeService(player))
        ApplyVolume(player, player->requestedVolume);
    if (player->state == VIDEO_ENDING) {
        player->state = VIDEO_CLOSING;
        player->session->Close();
    } else if (player->state == VIDEO_CLOSED) {
        player->state = VIDEO_FINISHED;
        delete player->session;
        player->session = nullptr;
        FreeCallback(player);
        PostVideoEvent("video_end");
    }
}

void Video_Close()
{
    if (!g_pVideoPlayer || !g_pVideoPlayer->session)
        return;
    // A close that came already, or an end the session reported, is under
    // way: the session would never answer a second.
    int32_t current = g_pVideoPlayer->state.load();
    while (!IsClosing(current) && current != VIDEO_CLOSED && current != VIDEO_REFUSED &&
           !g_pVideoPlayer->state.compare_exchange_weak(current, VIDEO_ENDING)) {
    }
}

void Video_Shutdown()
{
    if (!g_pVideoPlayer)
        return;
    delete g_pVideoPlayer->session;
    g_pVideoPlayer->session = nullptr;
    FreeCallback(g_pVideoPlayer);
    delete g_pVideoPlayer;
    g_pVideoPlayer = nullptr;
}

void Video_Pause()
{
    if (IsStarted(g_pVideoPlayer))
        g_pVideoPlayer->session->Pause();
}

void Video_Resume()
{
    if (IsStarted(g_pVideoPlayer))
        g_pVideoPlayer->session->Start(host::kMediaCurrentPosition);
}

void Video_SeekTo(double milliseconds)
{
    if (!IsStarted(g_pVideoPlayer) || std::isnan(milliseconds))
        return;
    // Clamped before the conversion, which is undefined outside the 64-bit range.
    const double units = std::clamp(milliseconds * kUnitsPerMillisecond, 0.0, double(host::kMediaLatestPosition));
    g_pVideoPlayer->session->Start(int64_t(units));
}

// A gain of every sample sent out: above 1 it would boost them, as the
// sound system's own gains never do.
void Video_SetVolume(double volume)
{
    VideoPlayer* player = g_pVideoPlayer;
    if (!player || std::isnan(volume))
        return;
    volume = volume > 0.0 ? std::min(volume, 1.0) : 0.0;
    if (volume == player->appliedVolume)
        return;
    player->requestedVolume = volume;
    if (HasVolumeService(player))
        ApplyVolume(player, volume);
}

double Video_GetVolume()
{
    if (!g_pVideoPlayer || !HasVolumeService(g_pVideoPlayer))
        return 1.0;
    return g_pVideoPlayer->session->ChannelVolume(0);
}

void Video_SetLoop(bool loop)
{
    if (g_pVideoPlayer)
        g_pVideoPlayer->loop = loop;
}

bool Video_IsLooping()
{
    return g_pVideoPlayer && g_pVideoPlayer->loop;
}

double Video_GetDuration()
{
    return g_pVideoPlayer ? double(g_pVideoPlayer->duration / 10000) : 0.0;
}

double Video_GetPosition()
{
    if (!g_pVideoPlayer || !g_pVideoPlayer->session)
        return 0.0;
    return double(g_pVideoPlayer->session->Position() / 10000);
}

int32_t Video_GetStatus()
{
    if (!g_pVideoPlayer)
        return 0;
    switch (g_pVideoPlayer->state) {
    case VIDEO_OPENING:
    case VIDEO_LOADING:
    case VIDEO_LOADED:
        return 1;
    case VIDEO_PLAYING:
        return 2;
    case VIDEO_PAUSED:
        return 3;
    default:
        return 0;
    }
}

int32_t Video_GetFormat()
{
    return 0;
}

int32_t Video_GetPlayState()
{
    return !g_pVideoPlayer || g_pVideoPlayer->state == VIDEO_FINISHED ? -1 : 0;
}

int32_t Video_GetWidth()
{
    return g_pVideoPlayer ? g_pVideoPlayer->width : 0;
}

int32_t Video_GetHeight()
{
    return g_pVideoPlayer ? g_pVideoPlayer->height : 0;
}

bool Video_CopyFrame(uint8_t* destination, int32_t width, int32_t height)
{
    if (!g_pVideoPlayer)
        return false;
    MutexGuard guard(VideoMutex());
    const SampleGrabberCallback* callback = g_pVideoPlayer->callback;
    if (!callback || !callback->frameBuffer)
        return false;
    const int64_t wanted = int64_t(width) * height * 4;
    memcpy(destination, callback->frameBuffer, size_t(std::min<int64_t>(wanted, callback->frameBufferSize)));
    return true;
}

void Video_OnSample(VideoPlayer* player, const uint8_t* bytes, size_t length, int32_t stride)
{
    MutexGuard guard(VideoMutex());
    SampleGrabberCallback* callback = player->callback;
    if (!callback)
        return;
    // Within 32 bits: the decoders refuse pictures of 2^28 pixels or more.
    const int32_t size = int32_t(int64_t(player->height) * player->width * 4);
    if (size != callback->frameBufferSize) {
        delete[] callback->frameBuffer;
        // On the session's thread, where a failure must not end the process:
        // the next frame tries again.
        callback->frameBuffer = new (std::nothrow) uint8_t[size_t(size)]();
        callback->frameBufferSize = callback->frameBuffer ? size : 0;
        if (!callback->frameBuffer)
            return;
    }
    Video_ConvertYUY2(bytes, length, player->width, player->height, stride, callback->frameBuffer);
}
