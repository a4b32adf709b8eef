// The video player's work per picture and what it holds beside a long
// soundtrack. 250 decoded pictures (yuv420p) repacked as YUY2 and converted
// into the RGBA frame that video_draw copies, at 854 x 480 (no multiple of
// 16) beside 848 x 480. Then one picture beside 60 s and beside 600 s of
// 48 kHz stereo audio, played on SDL2's dummy output: the memory the process
// gained 4 s after the start, printed at the end (goal: the two within 16 MB
// of each other).
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/FrameTimes.h"
#include "host/video/MediaSession.h"
#include "host/video/ffmpeg/FfmpegLibrary.h"
#include "host/video/ffmpeg/Yuy2Picture.h"
#include "video/VideoPlayer.h"

namespace {

constexpr int32_t kPictures = 250;
constexpr int32_t kHeight = 480;
constexpr int32_t kSampleRate = 48000;
constexpr int32_t kChannels = 2;
// The audio in packets of a tenth of a second.
constexpr int32_t kPacketSamples = kSampleRate / 10;
constexpr auto kHeldAfter = std::chrono::seconds(4);

// Returns a frame that the caller must release with av_frame_free, or null when no buffer could be
// allocated.
AVFrame* Picture(int32_t width)
{
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width;
    picture->height = kHeight;
    if (av_frame_get_buffer(picture, 0) < 0)
        return nullptr;
    for (int plane = 0; plane < 3; ++plane) {
        // In yuv420p the two chroma planes have half the rows: 240 beside 480 of luma.
        const int32_t rows = plane ? kHeight / 2 : kHeight;
        for (int32_t row = 0; row < rows; ++row) {
            uint8_t* bytes = picture->data[plane] + row * picture->linesize[plane];
            // The fill runs over the whole line size, which may exceed the visible width because
            // of alignment, so the padding holds defined bytes too.
            for (int32_t x = 0; x < picture->linesize[plane]; ++x)
                bytes[x] = uint8_t(x * 7 + row * 3 + plane * 50);
        }
    }
    return picture;
}

void BM_PicturesIntoTheDrawnFrame(benchmark::State& state)
{
    const int32_t width = int32_t(state.range(0));
    if (!host::Ffmpeg_Load()) {
        state.SkipWithError("the video libraries cannot be loaded");
        return;
    }
    AVFrame* picture = Picture(width);
    host::Yuy2Picture yuy2;
    VideoPlayer player;
    // The player is set up by hand without opening a file. Samples are then pushed into it
    // directly, which leaves decoding and timing out of the measurement.
    player.width = width;
    player.height = kHeight;
    player.callback = new SampleGrabberCallback;
    for (auto _ : state) {
        for (int32_t i = 0; i < kPictures; ++i) {
            // The same converter object serves every picture, so whatever it keeps between calls
            // is part of the measured behaviour.
            if (!yuy2.Convert(picture, width, kHeight, width)) {
                state.SkipWithError("no frame");
                break;
            }
            Video_OnSample(&player, yuy2.Bytes(), yuy2.Length(), yuy2.Stride());
        }
        benchmark::DoNotOptimize(player.callback->frameBuffer);
    }
    // One iteration is 250 pictures, so the items per second are pictures per second.
    state.SetItemsProcessed(state.iterations() * kPictures);
    // The frame buffer hangs on the callback object and has to be deleted before it.
    delete[] player.callback->frameBuffer;
    delete player.callback;
    av_frame_free(&picture);
}
BENCHMARK(BM_PicturesIntoTheDrawnFrame)->Arg(854)->Arg(848)->Unit(benchmark::kMillisecond);

// Sends a frame (null flushes) and writes what the encoder gives.
bool Encode(AVFormatContext* format, AVCodecContext* encoder, AVStream* stream, const AVFrame* frame)
{
    // After a null frame the encoder is draining and accepts no more input, so each stream is
    // flushed once, after its last frame.
    if (avcodec_send_frame(encoder, frame) < 0)
        return false;
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    // One frame may give no packet, one or several. The loop ends when the encoder wants more
    // input or has been drained, and either counts as success; only a failed write makes the
    // result false.
    while (ok && avcodec_receive_packet(encoder, packet) == 0) {
        // The muxer may choose its own time base when it writes the header. In Matroska's usual
        // milliseconds, sample 4800 at 1/48000 s becomes 100.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // This call takes over the packet's data and leaves the packet blank, so the same packet
        // can receive the next output.
        ok = av_interleaved_write_frame(format, packet) >= 0;
    }
    av_packet_free(&packet);
    return ok;
}

AVCodecContext* OpenEncoder(AVFormatContext* format, AVCodecID id, AVStream** stream)
{
    const AVCodec* codec = avcodec_find_encoder(id);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    *stream = avformat_new_stream(format, nullptr);
    if (!context || !*stream)
        return context;
    // The picture is kept tiny, 32 x 16, so that the audio makes up nearly all of the clip.
    if (id == AV_CODEC_ID_FFV1) {
        context->width = 32;
        context->height = 16;
        context->pix_fmt = AV_PIX_FMT_YUV420P;
        context->time_base = {1, 10};
        (*stream)->avg_frame_rate = {10, 1};
    } else {
        context->sample_fmt = AV_SAMPLE_FMT_S16;
        context->sample_rate = kSampleRate;
        context->time_base = {1, kSampleRate};
        av_channel_layout_default(&context->ch_layout, kChannels);
    }
    // The encoder is opened first because opening can fill in header data that the stream's
    // parameters must carry.
    if (avcodec_open2(context, codec, nullptr) < 0 ||
        avcodec_parameters_from_context((*stream)->codecpar, context) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    (*stream)->time_base = context->time_base;
    return context;
}

// A cover picture, then seconds of a stereo tone, in Matroska.
bool WriteCoverClip(const std::string& path, int32_t seconds)
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "matroska", path.c_str()) < 0)
        return false;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVCodecContext* video = OpenEncoder(format, AV_CODEC_ID_FFV1, &videoStream);
    AVCodecContext* audio = OpenEncoder(format, AV_CODEC_ID_PCM_S16LE, &audioStream);
    AVFrame* picture = av_frame_alloc();
    AVFrame* sound = av_frame_alloc();
    // The order matters: both streams must exist before the header is written, and the output must
    // be open by then. The first failure skips the rest.
    bool ok = video && audio && picture && sound && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
        avformat_write_header(format, nullptr) >= 0;
    if (ok) {
        // Format, size and sample count have to be set before av_frame_get_buffer, which works out
        // the allocation from them.
        picture->format = video->pix_fmt;
        picture->width = video->width;
        picture->height = video->height;
        sound->format = AV_SAMPLE_FMT_S16;
        sound->sample_rate = kSampleRate;
        sound->nb_samples = kPacketSamples;
        av_channel_layout_default(&sound->ch_layout, kChannels);
        ok = av_frame_get_buffer(picture, 0) >= 0 && av_frame_get_buffer(sound, 0) >= 0;
    }
    if (ok) {
        for (int plane = 0; plane < 3; ++plane)
            memset(picture->data[plane], 128, size_t(picture->linesize[plane]) * size_t(picture->height));
        picture->pts = 0;
        // The video has this one picture only, so its encoder is flushed at once, before any audio
        // is written.
        ok = Encode(format, video, videoStream, picture) && Encode(format, video, videoStream, nullptr);
    }
    auto* samples = reinterpret_cast<int16_t*>(sound->data[0]);
    // The position counts samples per channel, which is also the timestamp in the audio time base
    // of 1/48000 s. A clip of 60 s takes 600 packets of 19,200 bytes, about 11.5 MB; one of 600 s
    // takes about 115 MB, so a player that held all of it would miss the goal clearly.
    for (int64_t at = 0; ok && at < int64_t(seconds) * kSampleRate; at += kPacketSamples) {
        // A sawtooth rising from -15000 to 14700 over 100 samples, which is 480 Hz. Dividing by
        // the channel count gives left and right the same value, and 4800 is a multiple of 100, so
        // the tone runs on smoothly between packets.
        for (int32_t s = 0; s < kPacketSamples * kChannels; ++s)
            samples[s] = int16_t(((at + s / kChannels) % 100) * 300 - 15000);
        sound->pts = at;
        ok = Encode(format, audio, audioStream, sound);
    }
    // The trailer comes last, once both encoders have been drained.
    ok = ok && Encode(format, audio, audioStream, nullptr) && av_write_trailer(format) >= 0;
    // The cleanup runs after success and failure alike; these calls accept pointers that are still
    // null.
    av_frame_free(&picture);
    av_frame_free(&sound);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}

int64_t ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The prefix is six characters long. The number parser skips the blanks after it and stops
        // at the unit, so "VmRSS:   5120 kB" gives 5120.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6));
    }
    return 0;
}

struct Held {
    // The value -1 marks a clip that was not measured, and main prints the comparison only when
    // neither entry is negative.
    int64_t kilobytes = -1;
    double positionMs = 0;
};
// Entry 0 is the 60 s clip and entry 1 the 600 s clip.
Held g_Held[2];

void Ignore(void*, host::MediaEvent) { }
void IgnoreSample(void*, const uint8_t*, size_t, int32_t) { }

// The memory gained from the start to 4 s after it, with the session
// playing. A short play first brings in the code the play runs, so that
// the first clip measured does not count it.
Held PlayAndMeasure(const std::string& path)
{
    const host::MediaCallbacks callbacks = {Ignore, IgnoreSample, nullptr};
    // A static initialiser runs once per process, so only the first call plays the clip for 300 ms
    // beforehand. Later calls go straight to the measurement.
    static const bool warmed = [&] {
        std::string reason;
        host::MediaSession* session = host::OpenMediaFile(path.c_str(), callbacks, &reason);
        if (session)
            session->Start(host::kMediaCurrentPosition);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        delete session;
        return true;
    }();
    (void)warmed;
    // Hands free heap pages back to the system first. Left in place, they would raise the starting
    // figure, and the session could reuse them without the gain showing.
    malloc_trim(0);
    const int64_t before = ResidentKilobytes();
    std::string reason;
    host::MediaSession* session = host::OpenMediaFile(path.c_str(), callbacks, &reason);
    if (!session) {
        fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
        return {};
    }
    session->Start(host::kMediaCurrentPosition);
    std::this_thread::sleep_for(kHeldAfter);
    // The memory is read while the session still exists, since deleting it would give back what is
    // being measured. The division turns the position into milliseconds: 40,000,000 becomes 4000.
    const Held held = {ResidentKilobytes() - before, double(session->Position()) / 10000.0};
    delete session;
    return held;
}

void BM_HeldBesideLongAudio(benchmark::State& state)
{
    const int32_t seconds = int32_t(state.range(0));
    // The process id and the length in the name keep runs at the same time, and the two clips,
    // from overwriting each other.
    const std::string path = "/tmp/lx_video_cover_" + std::to_string(getpid()) + "_" + std::to_string(seconds) + ".mkv";
    // Set before any session opens, so that SDL finds the dummy driver when it starts its audio.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!WriteCoverClip(path, seconds)) {
        state.SkipWithError("the clip cannot be written");
        return;
    }
    Held held;
    for (auto _ : state) {
        // The manual time spans the whole call, including the warm-up on the first one. It shows
        // how long the run took; the result that matters is held_kB.
        const double start = Bench_Now();
        held = PlayAndMeasure(path);
        state.SetIterationTime(Bench_Now() - start);
    }
    unlink(path.c_str());
    state.counters["held_kB"] = double(held.kilobytes);
    // 60 is not greater than 60 and goes to entry 0; 600 goes to entry 1. Another length in the
    // list below would overwrite one of them.
    g_Held[seconds > 60 ? 1 : 0] = held;
}
// A single iteration, because each one waits for four seconds and only the last measurement is
// kept.
BENCHMARK(BM_HeldBesideLongAudio)->Arg(60)->Arg(600)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    // With either clip missing, through a filter or a failure, there is no difference to print.
    if (g_Held[0].kilobytes >= 0 && g_Held[1].kilobytes >= 0)
        printf("one picture beside 60 s of audio: +%lld KB held 4 s after the start (at %.0f ms); beside 600 s: "
               "+%lld KB (at %.0f ms); difference %lld KB (goal <= 16384)\n",
               (long long)g_Held[0].kilobytes, g_Held[0].positionMs, (long long)g_Held[1].kilobytes,
               g_Held[1].positionMs, (long long)(g_Held[1].kilobytes - g_Held[0].kilobytes));
    return 0;
}
