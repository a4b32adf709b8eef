// A media file or an http or https address played on a thread of its own:
// the first video stream decoded and handed over frame by frame as YUY2 at
// its presentation time, the audio streams played on the default output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// What a session reports, each from its own thread.
enum class MediaEvent {
    Opened,  // an address: open, ready to start
    OpenFailed,  // an address: it cannot be opened (see OpenFailure); only a close follows
    Started,  // also after a resume, a seek or a restart at the end
    Paused,
    Ended,  // the last frame has been shown for its duration; Start plays again
    Error,
    Closed,  // the last event; nothing is handed over afterwards
};

// Start's position for "where it is now".
constexpr int64_t kMediaCurrentPosition = -1;
// Start's latest position, about 31 years: past the end of any media, and
// far enough from the 64-bit limits for the clock's arithmetic.
constexpr int64_t kMediaLatestPosition = 10000000000000000;

struct MediaCallbacks {
    void (*event)(void* user, MediaEvent event);
    // One frame of the frame width (see SetFrameWidth): each row its pixel
    // pairs, 2 bytes a pixel (an odd last pixel has a pair's 4 bytes), a row
    // every stride bytes.
    void (*sample)(void* user, const uint8_t* bytes, size_t length, int32_t stride);
    void* user;
};

struct MediaVideoInfo {
    bool present;
    int32_t width;
    int32_t height;
    bool h264;
};

class MediaSession {
public:
    virtual ~MediaSession() = default;
    MediaSession(const MediaSession&) = delete;
    MediaSession& operator=(const MediaSession&) = delete;

    // Until the source is open these give nothing: 0, no video, no channels.
    // In 100-nanosecond units: the container's, or where the presentation
    // ended once it has, when that is later.
    virtual int64_t Duration() const = 0;
    virtual MediaVideoInfo Video() const = 0;
    // The channels of the audio stream; 0 without one.
    virtual int32_t AudioChannels() const = 0;
    // Why the source did not open, once OpenFailed was reported.
    virtual std::string OpenFailure() const = 0;
    // The width of the frames handed over (not below the video's, set
    // before the first Start); the columns past the video's are black.
    virtual void SetFrameWidth(int32_t width) = 0;

    // Plays from a position in 100-nanosecond units (0 to
    // kMediaLatestPosition), or on from where it is. Only once the source is
    // open; the first opens the audio output, on the caller's thread.
    virtual void Start(int64_t position) = 0;
    virtual void Pause() = 0;
    // Stops and reports Closed.
    virtual void Close() = 0;
    // The presentation time in 100-nanosecond units.
    virtual int64_t Position() const = 0;

    virtual float ChannelVolume(int32_t channel) const = 0;
    virtual void SetChannelVolume(int32_t channel, float volume) = 0;

protected:
    MediaSession() = default;
};

// The file at an absolute path, ready to start; null with the reason when it
// cannot be opened or holds neither video nor audio. The callbacks never run
// once the session is deleted.
MediaSession* OpenMediaFile(const char* path, const MediaCallbacks& callbacks, std::string* reason);
// How long reading an address that plays waits for the server without progress.
constexpr int64_t kMediaNetworkTimeoutMs = 30000;
// How long opening an address may take as a whole, however the server trickles.
constexpr int64_t kMediaOpenLimitMs = 30000;

// An http or https URL, read over the network (redirects only to http and
// https): https verifies the server's certificate and name against the
// authorities that HttpSetTrustedCaFile names. Returns at once: the session
// opens the address on its own thread and reports Opened, or OpenFailed when
// it cannot or when the open passes its limit. Null with the reason only
// when no session can be made at all.
MediaSession* OpenMediaUrl(const char* url, const MediaCallbacks& callbacks, int64_t openLimitMs, std::string* reason);

}  // namespace host
