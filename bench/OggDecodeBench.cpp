// A whole decode of 60 s of 44.1 kHz stereo Ogg Vorbis into a 16-bit buffer
// (DecompressOgg on the integer decoder) in samples a second, next to
// libavcodec's Vorbis decoder on the same file in the same binary.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_Records.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/ALC.h"
#include "Files/Sound/DUVodiDO/ALCdevice.h"
#include "Files/Sound/DUVodiDO/ALu_Panning.h"
#include "Platform/Console.h"

namespace {

// Times two decoders on one Ogg file and reports each as a rate of samples. The first has the file
// in memory and an audio context current before timing starts, then on each pass decodes the bytes
// into a buffer, asks its size and deletes it. The second opens the file anew on each pass, so its
// time also covers reading, demuxing and decoder setup. Both count a stereo pair as one sample,
// which keeps the two rates comparable.
constexpr int32_t kBenchFrames = 60 * 44100;

const std::vector<uint8_t>& OggBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in(LX_BENCH_OGG, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// The library may enter a benchmark function several times, so console, device and context are
// statics made once; later calls only make the same context current again. The panning table is
// filled before the context is created on the device.
void MakeContext()
{
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    static ALCdevice_struct device;
    static VXALContext* context = [] {
        ALu_BuildPanningTable(&device);
        return alcCreateContext(&device);
    }();
    alcMakeContextCurrent(context);
}

void BM_DecompressOgg(benchmark::State& state)
{
    MakeContext();
    std::vector<uint8_t> bytes = OggBytes();
    // A file that cannot be opened reads as an empty vector, so this also catches a missing
    // fixture.
    if (bytes.empty()) {
        state.SkipWithError("no fixture");
        return;
    }
    cAudio_Sound sound;
    sound.compressedData = bytes.data();
    sound.compressedSize = uint32_t(bytes.size());
    int64_t samples = 0;
    for (auto _ : state) {
        const uint32_t buffer = DecompressOgg(&sound);
        int32_t size = 0;
        alGetBufferi(buffer, AL_SIZE, &size);
        // Two channels of 16 bits take 4 bytes, so this adds sample pairs, as nb_samples does
        // below.
        samples += size / 4;
        alBufferOwnData(buffer);
        alDeleteBuffers(1, &buffer);
        // A full minute is 2,646,000 * 4 = 10,584,000 bytes. The check follows the delete, so the
        // early return leaves no buffer behind.
        if (size != kBenchFrames * 4) {
            state.SkipWithError("the decode is not the whole minute");
            return;
        }
    }
    state.counters["samples_per_second"] = benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
}

void BM_AvcodecVorbis(benchmark::State& state)
{
    // Its notes on the fixture's timestamps would flood the report.
    av_log_set_level(AV_LOG_ERROR);
    int64_t samples = 0;
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, LX_BENCH_OGG, nullptr, nullptr) != 0 ||
            avformat_find_stream_info(format, nullptr) < 0) {
            state.SkipWithError("cannot open the fixture");
            return;
        }
        const AVCodecParameters* parameters = format->streams[0]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, parameters);
        avcodec_open2(decoder, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        while (av_read_frame(format, packet) == 0) {
            avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
            // One packet may yield no frame or several; taking all of them leaves the decoder
            // ready to accept the next packet.
            while (avcodec_receive_frame(decoder, frame) == 0)
                samples += frame->nb_samples;
        }
        // A null packet marks the end of the stream and makes the decoder hand out the frames it
        // still holds.
        avcodec_send_packet(decoder, nullptr);
        while (avcodec_receive_frame(decoder, frame) == 0)
            samples += frame->nb_samples;
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }
    state.counters["samples_per_second"] = benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DecompressOgg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AvcodecVorbis)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
