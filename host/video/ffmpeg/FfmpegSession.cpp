// The media session on FFmpeg: libavformat reads the file (through its "file"
// protocol only) or the address (through "http" and "https" with what they
// run on), libavcodec decodes, libswscale repacks each picture as YUY2 and
// libswresample turns the audio into the output's float samples. One thread
// does all of it and waits on the steady clock for each frame's time; for an
// address it first opens the source, so that a slow server holds only it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host/audio/AudioDevice.h"
#include "host/net/curl/CurlSession.h"
#include "host/video/MediaSession.h"
#include "host/video/ffmpeg/AudioResampler.h"
#include "host/video/ffmpeg/FfmpegLibrary.h"
#include "host/video/ffmpeg/Yuy2Picture.h"

namespace host {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr AVRational kUnits = {1, 10000000};
constexpr int32_t kMaxChannels = 8;
// Audio is read this far ahead of the clock, beside pictures or not.
constexpr int64_t kAudioLead = 5000000;
// How long a picture shows when neither it nor its stream says: 25 a second.
constexpr int64_t kUnknownPictureUnits = 400000;
constexpr int64_t kNoTime = INT64_MIN;

// While this thread opens a source: the last error line FFmpeg logged, the
// reason an open failed beside its error code.
thread_local std::string* t_openError = nullptr;

void LogLine(void* context, int level, const char* format, va_list arguments)
{
    if (!t_openError || level > AV_LOG_ERROR) {
        av_log_default_callback(context, level, format, arguments);
        return;
    }
    char line[512];
    vsnprintf(line, sizeof line, format, arguments);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!text.empty())
        *t_openError = text;
}

// Once for the process: the log line catcher, and the network protocols' set-up.
void PrepareLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_callback(LogLine);
        avformat_network_init();
    });
}

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

int64_t NowUnits()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count() / 100;
}

struct Decoder {
    AVCodecContext* context = nullptr;
    int stream = -1;
    int64_t frameUnits = 0;

    ~Decoder() { avcodec_free_context(&context); }
    AVRational TimeBase(const AVFormatContext* format) const { return format->streams[stream]->time_base; }
};

bool OpenDecoder(AVFormatContext* format, AVMediaType type, Decoder* decoder)
{
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, type, -1, -1, &codec, 0);
    if (stream < 0 || !codec)
        return false;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
        return false;
    if (avcodec_parameters_to_context(context, format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return false;
    }
    decoder->context = context;
    decoder->stream = stream;
    // A rate that is only the inverse of the time base is what a stream
    // that states none is given.
    const AVRational rate = av_guess_frame_rate(format, format->streams[stream], nullptr);
    const bool stated = rate.num > 0 && rate.den > 0 &&
        av_cmp_q(rate, av_inv_q(format->streams[stream]->time_base)) != 0;
    decoder->frameUnits = stated ? av_rescale_q(1, av_inv_q(rate), kUnits) : kUnknownPictureUnits;
    return true;
}

// Decoded samples on their way to the output, with a volume per channel.
class AudioFeed {
public:
    AudioFeed()
    {
        for (std::atomic<float>& volume : volumes)
            volume = 1.0f;
    }

    void Push(const float* samples, size_t count)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_samples.insert(m_samples.end(), samples, samples + count);
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_samples.clear();
    }

    // The frames waiting for the output.
    size_t Frames()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return channels > 0 ? m_samples.size() / size_t(channels) : 0;
    }

    static void Fill(void* user, void* memory, uint32_t frames)
    {
        static_cast<AudioFeed*>(user)->FillFrames(static_cast<float*>(memory), frames);
    }

    int32_t channels = 0;
    std::atomic<float> volumes[kMaxChannels];

private:
    void FillFrames(float* out, uint32_t frames)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const size_t count = std::min(m_samples.size(), size_t(frames) * size_t(channels));
        for (size_t i = 0; i < count; ++i)
            out[i] = m_samples[i] * volumes[i % size_t(channels)].load(std::memory_order_relaxed);
        m_samples.erase(m_samples.begin(), m_samples.begin() + std::ptrdiff_t(count));
    }

    std::mutex m_mutex;
    std::deque<float> m_samples;
};

class FfmpegSession final : public MediaSession {
public:
    explicit FfmpegSession(const MediaCallbacks& callbacks) : m_callbacks(callbacks) { }

    ~FfmpegSession() override
    {
        m_silent = true;
        m_stopping = true;
        Post({Command::kClose, 0});
        if (m_thread.joinable())
            m_thread.join();
        if (m_output)
            m_output->Stop();
        delete m_output;
        av_frame_free(&m_frame);
        av_frame_free(&m_held);
        av_packet_free(&m_packet);
        avformat_close_input(&m_format);
    }

    // A file, opened on the caller's thread; the session's thread then waits for commands.
    bool OpenFile(const std::string& url, std::string* reason)
    {
        if (!Prepare(url, false, reason))
            return false;
        m_opened.store(true, std::memory_order_release);
        return StartThread(reason, [this] { RunGuarded(); });
    }

    // An address, opened on the session's thread within the limit; false
    // with the reason when that thread cannot be made.
    bool OpenAddress(const std::string& url, int64_t limitMs, std::string* reason)
    {
        return StartThread(reason, [this, url, limitMs] { OpenThenRun(url, limitMs); });
    }

    // Once the end has been reached, also where it was: a container may
    // give only its last picture's time.
    int64_t Duration() const override { return Opened() ? std::max(m_duration, m_end.load()) : 0; }
    MediaVideoInfo Video() const override { return Opened() ? m_info : MediaVideoInfo{}; }
    int32_t AudioChannels() const override { return Opened() && m_audio.context ? m_feed.channels : 0; }
    std::string OpenFailure() const override { return m_failure; }

    void SetFrameWidth(int32_t width) override { m_frameWidth = std::max(width, m_info.width); }

    void Start(int64_t position) override
    {
        // Opened here rather than on the session's thread: the output device is the caller's to open.
        std::call_once(m_outputOnce, [this] {
            if (m_audio.context)
                OpenAudioOutputFor(m_audio.context);
        });
        Post({Command::kStart, position});
    }
    void Pause() override { Post({Command::kPause, 0}); }
    void Close() override
    {
        m_stopping = true;
        Post({Command::kClose, 0});
    }

    int64_t Position() const override
    {
        std::lock_guard<std::mutex> lock(m_clockMutex);
        return m_running ? m_anchorPosition + (NowUnits() - m_anchorTime) : m_anchorPosition;
    }

    float ChannelVolume(int32_t channel) const override
    {
        return channel >= 0 && channel < AudioChannels() ? m_feed.volumes[channel].load() : 0.0f;
    }

    void SetChannelVolume(int32_t channel, float volume) override
    {
        if (channel >= 0 && channel < AudioChannels())
            m_feed.volumes[channel] = volume;
    }

private:
    struct Command {
        enum Kind { kStart, kPause, kClose } kind;
        int64_t position;
    };

    bool Opened() const { return m_opened.load(std::memory_order_acquire); }

    // The session's thread; a process that can make no more has none.
    template <typename Body>
    bool StartThread(std::string* reason, Body body)
    {
        try {
            m_thread = std::thread(std::move(body));
        } catch (const std::system_error&) {
            *reason = "no thread can be made for it";
            return false;
        }
        return true;
    }

    // The session's thread for an address: the open, then play; after a
    // failed open only the close is awaited.
    void OpenThenRun(const std::string& url, int64_t limitMs)
    {
        m_openDeadline = SteadyClock::now() + std::chrono::milliseconds(limitMs);
        std::string reason;
        // A probe of the streams that is interrupted ends as if the input had
        // ended, without an error: that is no open either.
        const bool opened = Prepare(url, true, &reason) && !m_pastLimit && !m_stopping;
        m_openDeadline = SteadyClock::time_point::max();
        if (opened) {
            m_opened.store(true, std::memory_order_release);
            Report(MediaEvent::Opened);
            RunGuarded();
            return;
        }
        // The connection goes now rather than when the session is deleted.
        avformat_close_input(&m_format);
        char limit[64];
        snprintf(limit, sizeof limit, "%g", double(limitMs) / 1000.0);
        m_failure = m_pastLimit ? "the address did not open within " + std::string(limit) + " seconds" : reason;
        if (!m_stopping)
            Report(MediaEvent::OpenFailed);
        AwaitClose();
    }

    // The source as FFmpeg names it, and the protocols it may go through.
    bool Prepare(const std::string& url, bool remote, std::string* reason)
    {
        m_format = avformat_alloc_context();
        if (!m_format) {
            *reason = "out of memory";
            return false;
        }
        // A read that waits on the network ends once the session stops.
        m_format->interrupt_callback = {Interrupted, this};
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", remote ? "http,https,tcp,tls" : "file", 0);
        if (remote) {
            av_dict_set(&options, "tls_verify", "1", 0);
            const std::string caFile = CurlTrustedCaFile();
            if (!caFile.empty())
                av_dict_set(&options, "ca_file", caFile.c_str(), 0);
            av_dict_set(&options, "rw_timeout", std::to_string(kMediaNetworkTimeoutMs * 1000).c_str(), 0);
        }
        std::string logged;
        t_openError = &logged;
        int opened = avformat_open_input(&m_format, url.c_str(), nullptr, &options);
        if (opened >= 0)
            opened = avformat_find_stream_info(m_format, nullptr);
        t_openError = nullptr;
        av_dict_free(&options);
        if (opened < 0) {
            *reason = ErrorText(opened) + (logged.empty() ? "" : " (" + logged + ")");
            return false;
        }
        const bool video = OpenDecoder(m_format, AVMEDIA_TYPE_VIDEO, &m_video) && UsableSize();
        const bool audio = OpenDecoder(m_format, AVMEDIA_TYPE_AUDIO, &m_audio);
        m_frame = av_frame_alloc();
        m_held = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_frame || !m_held || !m_packet) {
            *reason = "out of memory";
            return false;
        }
        if (!video && !audio) {
            *reason = "no video or audio stream can be decoded";
            return false;
        }
        if (m_format->duration != AV_NOPTS_VALUE)
            m_duration = av_rescale_q(m_format->duration, AV_TIME_BASE_Q, kUnits);
        if (video) {
            const AVCodecParameters* parameters = m_format->streams[m_video.stream]->codecpar;
            m_info = {true, parameters->width, parameters->height, parameters->codec_id == AV_CODEC_ID_H264};
            m_frameWidth = m_info.width;
        }
        if (audio) {
            AVCodecContext* context = m_audio.context;
            m_feed.channels = std::clamp(context->ch_layout.nb_channels, 1, kMaxChannels);
            if (context->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default(&context->ch_layout, context->ch_layout.nb_channels);
        }
        return true;
    }

    // A header may claim any picture size: one that FFmpeg would not
    // allocate a picture of leaves the pictures out.
    bool UsableSize()
    {
        const AVCodecParameters* parameters = m_format->streams[m_video.stream]->codecpar;
        if (av_image_check_size(unsigned(parameters->width), unsigned(parameters->height), 0, nullptr) >= 0)
            return true;
        avcodec_free_context(&m_video.context);
        m_video.stream = -1;
        return false;
    }

    void OpenAudioOutputFor(AVCodecContext* context)
    {
        // Without an output the audio is dropped; its volumes are still kept.
        m_output = OpenAudioOutput(context->sample_rate, m_feed.channels, false, AudioFeed::Fill, &m_feed);
        if (m_output)
            m_resampler = std::make_unique<AudioResampler>(m_feed.channels, m_output->Spec().frequency);
    }

    void Post(const Command& command)
    {
        {
            std::lock_guard<std::mutex> lock(m_commandMutex);
            m_commands.push_back(command);
        }
        m_wake.notify_one();
    }

    // FFmpeg asks before each wait on the network: a stop ends it, and so
    // does the open's limit, however the server trickles.
    static int Interrupted(void* opaque)
    {
        auto* session = static_cast<FfmpegSession*>(opaque);
        if (session->m_stopping)
            return 1;
        if (SteadyClock::now() < session->m_openDeadline)
            return 0;
        session->m_pastLimit = true;
        return 1;
    }

    void Report(MediaEvent event)
    {
        if (!m_silent)
            m_callbacks.event(m_callbacks.user, event);
    }

    // The next command; waits for one while nothing plays.
    bool NextCommand(Command* command)
    {
        std::unique_lock<std::mutex> lock(m_commandMutex);
        if (!m_playing)
            m_wake.wait(lock, [this] { return !m_commands.empty(); });
        if (m_commands.empty())
            return false;
        *command = m_commands.front();
        m_commands.pop_front();
        return true;
    }

    // False when a command came first.
    bool WaitFor(int64_t position)
    {
        int64_t due;
        {
            std::lock_guard<std::mutex> lock(m_clockMutex);
            due = m_anchorTime + (position - m_anchorPosition);
        }
        const auto deadline = SteadyClock::time_point(std::chrono::nanoseconds(due * 100));
        std::unique_lock<std::mutex> lock(m_commandMutex);
        return !m_wake.wait_until(lock, deadline, [this] { return !m_commands.empty(); });
    }

    void SetClock(int64_t position, bool running)
    {
        std::lock_guard<std::mutex> lock(m_clockMutex);
        m_anchorPosition = position;
        m_anchorTime = NowUnits();
        m_running = running;
    }

    // Memory that runs out on this thread ends the video as an error does,
    // not the process; the close is still answered.
    void RunGuarded()
    {
        try {
            Run();
            return;
        } catch (const std::bad_alloc&) {
        }
        SetClock(Position(), false);
        m_playing = false;
        Report(MediaEvent::Error);
        AwaitClose();
    }

    // Nothing plays any more: every command but the close is let go.
    void AwaitClose()
    {
        Command command{Command::kStart, 0};
        while (command.kind != Command::kClose)
            NextCommand(&command);
        Report(MediaEvent::Closed);
    }

    void Run()
    {
        for (;;) {
            Command command;
            if (NextCommand(&command)) {
                if (!Handle(command))
                    return;
                continue;
            }
            if (!Step())
                End();
        }
    }

    // False after Close.
    bool Handle(const Command& command)
    {
        switch (command.kind) {
        case Command::kStart:
            if (command.position >= 0)
                Seek(command.position);
            SetClock(command.position >= 0 ? command.position : Position(), true);
            m_playing = !m_ended;
            if (m_output)
                m_output->Start();
            Report(MediaEvent::Started);
            return true;
        case Command::kPause:
            SetClock(Position(), false);
            m_playing = false;
            if (m_output)
                m_output->Stop();
            Report(MediaEvent::Paused);
            return true;
        case Command::kClose:
            SetClock(Position(), false);
            m_playing = false;
            if (m_output)
                m_output->Stop();
            Report(MediaEvent::Closed);
            return false;
        }
        return true;
    }

    void Seek(int64_t position)
    {
        av_seek_frame(m_format, -1, av_rescale_q(position, kUnits, AV_TIME_BASE_Q), AVSEEK_FLAG_BACKWARD);
        for (Decoder* decoder : {&m_video, &m_audio}) {
            if (decoder->context)
                avcodec_flush_buffers(decoder->context);
        }
        m_feed.Clear();
        av_frame_unref(m_held);
        m_skipBefore = position;
        m_previousPicture = kNoTime;
        m_framePending = false;
        m_endOfInput = false;
        m_ended = false;
    }

    void End()
    {
        m_end = std::max(m_end.load(), m_lastPosition);
        SetClock(std::min(Position(), std::max(m_duration, m_lastPosition)), false);
        m_playing = false;
        m_ended = true;
        Report(MediaEvent::Ended);
    }

    // One piece of work at its time; false at the end of every stream.
    bool Step()
    {
        if (m_framePending) {
            if (WaitFor(m_framePosition)) {
                m_framePending = false;
                m_callbacks.sample(m_callbacks.user, m_yuy2.Bytes(), m_yuy2.Length(), m_yuy2.Stride());
            }
            return true;
        }
        for (;;) {
            if (m_video.context && ReceiveVideo())
                return true;
            if (m_audio.context)
                DrainAudio();
            if (m_endOfInput)
                return !WaitFor(std::max(m_duration, m_lastPosition));
            // The output takes the audio as the clock goes: read all at once,
            // a long soundtrack would be held whole. A packet's time far
            // ahead of what has been decoded (a broken stamp) holds the
            // reading only while the decoded audio lasts.
            const int64_t audio = ReadPacket();
            // Read this far, no picture can come before the seek's target.
            if (audio > m_skipBefore + kAudioLead)
                ShowHeld();
            if (audio > kAudioLead && !WaitFor(std::min(audio, Position() + DecodedUnits()) - kAudioLead))
                return true;
        }
    }

    // The time of an audio packet read, else kNoTime.
    int64_t ReadPacket()
    {
        const int read = av_read_frame(m_format, m_packet);
        if (read < 0) {
            if (read != AVERROR_EOF)
                Report(MediaEvent::Error);
            m_endOfInput = true;
            for (Decoder* decoder : {&m_video, &m_audio}) {
                if (decoder->context)
                    avcodec_send_packet(decoder->context, nullptr);
            }
            return kNoTime;
        }
        int64_t audio = kNoTime;
        if (m_packet->stream_index == m_video.stream) {
            avcodec_send_packet(m_video.context, m_packet);
        } else if (m_packet->stream_index == m_audio.stream) {
            if (m_resampler)
                avcodec_send_packet(m_audio.context, m_packet);
            const int64_t stamp = m_packet->pts != AV_NOPTS_VALUE ? m_packet->pts : m_packet->dts;
            if (stamp != AV_NOPTS_VALUE)
                audio = av_rescale_q(stamp, m_audio.TimeBase(m_format), kUnits);
        }
        av_packet_unref(m_packet);
        return audio;
    }

    int64_t FramePosition(const Decoder& decoder) const
    {
        const int64_t stamp = m_frame->best_effort_timestamp;
        if (stamp == AV_NOPTS_VALUE)
            return m_lastPosition;
        return av_rescale_q(stamp, decoder.TimeBase(m_format), kUnits);
    }

    // True when a picture waits for its time. A picture that cannot be
    // converted (no memory for its frame) is dropped.
    bool ReceiveVideo()
    {
        int received;
        while ((received = avcodec_receive_frame(m_video.context, m_frame)) == 0) {
            const int64_t position = FramePosition(m_video);
            const int64_t end = position + PictureUnits(position);
            m_previousPicture = position;
            if (end <= m_skipBefore) {
                av_frame_unref(m_held);
                av_frame_move_ref(m_held, m_frame);
                continue;
            }
            if (position > m_skipBefore)
                ShowHeld();
            av_frame_unref(m_held);
            if (m_yuy2.Convert(m_frame, m_info.width, m_info.height, m_frameWidth)) {
                m_framePosition = position;
                m_lastPosition = std::max(m_lastPosition, end);
                m_framePending = true;
            }
            av_frame_unref(m_frame);
            if (m_framePending)
                return true;
        }
        if (received == AVERROR_EOF)
            ShowHeld();
        return false;
    }

    // The last picture before a seek's target, whose time runs on at the
    // target until the next picture (a still picture beside its sound):
    // handed over at once, the clock being at the target.
    void ShowHeld()
    {
        if (!m_held->data[0])
            return;
        if (m_yuy2.Convert(m_held, m_info.width, m_info.height, m_frameWidth))
            m_callbacks.sample(m_callbacks.user, m_yuy2.Bytes(), m_yuy2.Length(), m_yuy2.Stride());
        av_frame_unref(m_held);
    }

    // How long the decoded audio that waits for the output plays.
    int64_t DecodedUnits()
    {
        if (!m_output)
            return 0;
        return av_rescale_q(int64_t(m_feed.Frames()), {1, m_output->Spec().frequency}, kUnits);
    }

    // How long the picture in m_frame shows: its own duration, else the
    // step from the picture before it, else a frame of the stream's rate.
    int64_t PictureUnits(int64_t position) const
    {
        // A duration that overflows the units rescales to INT64_MIN.
        const int64_t own = av_rescale_q(m_frame->pkt_duration, m_video.TimeBase(m_format), kUnits);
        if (own > 0)
            return own;
        if (m_previousPicture != kNoTime && position > m_previousPicture)
            return position - m_previousPicture;
        return m_video.frameUnits;
    }

    void DrainAudio()
    {
        while (avcodec_receive_frame(m_audio.context, m_frame) == 0) {
            const int64_t position = FramePosition(m_audio);
            const int rate = m_frame->sample_rate > 0 ? m_frame->sample_rate : m_audio.context->sample_rate;
            const int64_t length = rate > 0 ? av_rescale_q(m_frame->nb_samples, {1, rate}, kUnits) : 0;
            m_lastPosition = std::max(m_lastPosition, position + length);
            if (position + length > m_skipBefore) {
                const int32_t made = m_resampler->Convert(m_frame, &m_samples);
                if (made > 0)
                    m_feed.Push(m_samples.data(), size_t(made) * size_t(m_feed.channels));
            }
            av_frame_unref(m_frame);
        }
    }

    MediaCallbacks m_callbacks;
    std::atomic<bool> m_silent{false};
    std::atomic<bool> m_stopping{false};
    // Set once the source is open; what the open found is read only after it.
    std::atomic<bool> m_opened{false};
    std::string m_failure;
    // While an address opens, on its thread.
    SteadyClock::time_point m_openDeadline = SteadyClock::time_point::max();
    bool m_pastLimit = false;
    std::once_flag m_outputOnce;
    AVFormatContext* m_format = nullptr;
    Decoder m_video;
    Decoder m_audio;
    AVFrame* m_frame = nullptr;
    // The last picture skipped on the way to a seek's target.
    AVFrame* m_held = nullptr;
    AVPacket* m_packet = nullptr;
    // Made with the output: audio is decoded only when it can be heard.
    std::unique_ptr<AudioResampler> m_resampler;
    AudioOutput* m_output = nullptr;
    AudioFeed m_feed;
    std::vector<float> m_samples;
    MediaVideoInfo m_info{};
    std::atomic<int32_t> m_frameWidth{0};
    int64_t m_duration = 0;
    // Where the presentation ended, once it has.
    std::atomic<int64_t> m_end{0};

    // The thread's own.
    Yuy2Picture m_yuy2;
    bool m_framePending = false;
    int64_t m_framePosition = 0;
    int64_t m_previousPicture = kNoTime;
    int64_t m_lastPosition = 0;
    int64_t m_skipBefore = INT64_MIN;
    bool m_endOfInput = false;
    bool m_ended = false;
    bool m_playing = false;

    std::mutex m_commandMutex;
    std::condition_variable m_wake;
    std::deque<Command> m_commands;

    mutable std::mutex m_clockMutex;
    int64_t m_anchorPosition = 0;
    int64_t m_anchorTime = 0;
    bool m_running = false;

    std::thread m_thread;
};

FfmpegSession* MakeSession(const MediaCallbacks& callbacks, std::string* reason)
{
    if (!Ffmpeg_Load()) {
        *reason = "the video libraries cannot be loaded";
        return nullptr;
    }
    PrepareLibraries();
    return new FfmpegSession(callbacks);
}

}  // namespace

MediaSession* OpenMediaFile(const char* path, const MediaCallbacks& callbacks, std::string* reason)
{
    FfmpegSession* session = MakeSession(callbacks, reason);
    if (session && !session->OpenFile(std::string("file:") + path, reason)) {
        delete session;
        return nullptr;
    }
    return session;
}

MediaSession* OpenMediaUrl(const char* url, const MediaCallbacks& callbacks, int64_t openLimitMs, std::string* reason)
{
    FfmpegSession* session = MakeSession(callbacks, reason);
    if (session && !session->OpenAddress(url, openLimitMs, reason)) {
        delete session;
        return nullptr;
    }
    return session;
}

}  // namespace host
