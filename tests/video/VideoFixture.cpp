#include "tests/video/VideoFixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <gtest/gtest.h>

namespace videotest {

namespace {

constexpr int32_t kSampleRate = 8000;

const PairColour kPairs[] = {
    {16, 128, 235, 128}, {81, 90, 81, 240}, {145, 54, 145, 34}, {41, 240, 41, 110}, {120, 10, 200, 250},
};

void Configure(AVCodecContext* context, const FixtureShape& shape, bool video)
{
    if (video) {
        context->width = shape.width;
        context->height = shape.height;
        context->pix_fmt = AV_PIX_FMT_YUV422P;
        context->time_base = {1, shape.fps};
        context->framerate = {shape.fps, 1};
        context->gop_size = 1;
        return;
    }
    context->sample_fmt = AV_SAMPLE_FMT_S16;
    context->sample_rate = kSampleRate;
    context->time_base = {1, kSampleRate};
    av_channel_layout_default(&context->ch_layout, 1);
}

struct Encoder {
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&context); }
};

bool OpenEncoder(AVFormatContext* format, AVCodecID id, Encoder* encoder, const FixtureShape& shape)
{
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec)
        return false;
    encoder->context = avcodec_alloc_context3(codec);
    encoder->stream = avformat_new_stream(format, nullptr);
    if (!encoder->context || !encoder->stream)
        return false;
    Configure(encoder->context, shape, id != AV_CODEC_ID_PCM_S16LE);
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder->context, codec, nullptr) < 0)
        return false;
    encoder->stream->time_base = encoder->context->time_base;
    return avcodec_parameters_from_context(encoder->stream->codecpar, encoder->context) >= 0;
}

// Sends a frame (null flushes) and writes every packet the encoder gives.
bool Encode(AVFormatContext* format, Encoder& encoder, const AVFrame* frame)
{
    if (avcodec_send_frame(encoder.context, frame) < 0)
        return false;
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    while (avcodec_receive_packet(encoder.context, packet) == 0) {
        av_packet_rescale_ts(packet, encoder.context->time_base, encoder.stream->time_base);
        packet->stream_index = encoder.stream->index;
        ok = av_interleaved_write_frame(format, packet) >= 0 && ok;
    }
    av_packet_free(&packet);
    return ok;
}

void FillPicture(AVFrame* frame)
{
    for (int32_t row = 0; row < frame->height; ++row) {
        for (int32_t pair = 0; pair < frame->width / 2; ++pair) {
            const PairColour colour = FixturePair(pair);
            frame->data[0][row * frame->linesize[0] + 2 * pair] = colour.y0;
            frame->data[0][row * frame->linesize[0] + 2 * pair + 1] = colour.y1;
            frame->data[1][row * frame->linesize[1] + pair] = colour.u;
            frame->data[2][row * frame->linesize[2] + pair] = colour.v;
        }
    }
}

bool WriteFrames(AVFormatContext* format, Encoder& video, Encoder* audio, const FixtureShape& shape)
{
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV422P;
    picture->width = shape.width;
    picture->height = shape.height;
    AVFrame* sound = av_frame_alloc();
    sound->format = AV_SAMPLE_FMT_S16;
    sound->sample_rate = kSampleRate;
    sound->nb_samples = kSampleRate / shape.fps;
    av_channel_layout_default(&sound->ch_layout, 1);
    bool ok = av_frame_get_buffer(picture, 0) >= 0 && av_frame_get_buffer(sound, 0) >= 0;
    for (int32_t i = 0; ok && i < shape.frames; ++i) {
        ok = av_frame_make_writable(picture) >= 0 && av_frame_make_writable(sound) >= 0;
        FillPicture(picture);
        picture->pts = shape.firstFrame + i;
        ok = ok && Encode(format, video, picture);
        if (audio) {
            auto* samples = reinterpret_cast<int16_t*>(sound->data[0]);
            for (int32_t s = 0; s < sound->nb_samples; ++s)
                samples[s] = int16_t((s % 40) * 400 - 8000);
            sound->pts = int64_t(shape.firstFrame + i) * sound->nb_samples;
            ok = ok && Encode(format, *audio, sound);
        }
    }
    ok = ok && Encode(format, video, nullptr) && (!audio || Encode(format, *audio, nullptr));
    av_frame_free(&picture);
    av_frame_free(&sound);
    return ok;
}

}  // namespace

PairColour FixturePair(int32_t pair)
{
    return kPairs[pair % int32_t(std::size(kPairs))];
}

bool WriteVideoFixture(const std::string& path, const FixtureShape& shape)
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "matroska", path.c_str()) < 0) {
        ADD_FAILURE() << "no Matroska muxer";
        return false;
    }
    bool ok;
    {
        Encoder video;
        Encoder audio;
        ok = OpenEncoder(format, AV_CODEC_ID_FFV1, &video, shape) &&
            (!shape.audio || OpenEncoder(format, AV_CODEC_ID_PCM_S16LE, &audio, shape)) &&
            avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format, nullptr) >= 0;
        ok = ok && WriteFrames(format, video, shape.audio ? &audio : nullptr, shape) && av_write_trailer(format) >= 0;
    }
    avio_closep(&format->pb);
    avformat_free_context(format);
    EXPECT_TRUE(ok) << "writing " << path;
    return ok;
}

}  // namespace videotest
