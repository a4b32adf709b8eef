/*
 * Encodes Matroska clips whose pictures and sound follow a fixed pattern, so that tests can
 * compute what a player should show. WriteVideoFixture opens a video encoder and an AudioWriter on
 * one muxer, then merges pictures and audio by time. WriteClipWithAnAudioStampAhead goes another
 * way, with hand-made PCM packets written in call order. On both paths the streams need their
 * parameters before the header is written, and the encoders must be drained before the trailer.
 * Helpers hand failure up as false, and the two entry points turn it into a test failure.
 */
#include "tests/video/VideoFixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace videotest {

namespace {

// Five pairs, so the pattern repeats every ten pixels and does not line up with 16-pixel blocks; a
// shifted or cropped row shows up.
const PairColour kPairs[] = {
    {16, 128, 235, 128}, {81, 90, 81, 240}, {145, 54, 145, 34}, {41, 240, 41, 110}, {120, 10, 200, 250},
};

// Owns a codec context. Freeing accepts null, so an Encoder whose opening failed early can still
// be destroyed.
struct Encoder {
    AVCodecContext* context = nullptr;
    ~Encoder() { avcodec_free_context(&context); }
};

// A missing encoder is reported by name here, and the null returned makes the caller give up.
const AVCodec* FindEncoder(const char* name)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    EXPECT_NE(codec, nullptr) << "no encoder " << name;
    return codec;
}

// Opens the encoder and describes it in a new stream. On failure the context still belongs to the
// caller's Encoder and the stream to the muxer, so nothing is freed here.
bool OpenVideo(AVFormatContext* format, const FixtureShape& shape, Encoder* encoder, AVStream** stream)
{
    const AVCodec* codec = FindEncoder(shape.videoCodec);
    if (!codec || !(encoder->context = avcodec_alloc_context3(codec)) ||
        !(*stream = avformat_new_stream(format, nullptr)))
        return false;
    AVCodecContext* context = encoder->context;
    context->width = shape.width;
    context->height = shape.height;
    context->pix_fmt = av_get_pix_fmt(shape.pixelFormat);
    // One tick is one picture, so a picture's pts is simply its number: at 50 frames a second,
    // picture 5 is shown at 0.1 s.
    context->time_base = {1, shape.fps};
    context->framerate = {shape.fps, 1};
    // Groups of one picture and no B-frames: packets leave the encoder in display order, and no
    // picture waits for a later one.
    context->gop_size = 1;
    context->max_b_frames = 0;
    context->thread_count = 1;
    // Such a container keeps the codec's headers in its own header. The flag has to be set before
    // the encoder opens, because opening is what produces them.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The fastest settings of the encoders that have them; the others leave them unused.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", "ultrafast", 0);
    av_dict_set(&options, "deadline", "realtime", 0);
    av_dict_set(&options, "cpu-used", "8", 0);
    av_dict_set(&options, "lag-in-frames", "0", 0);
    const bool opened = avcodec_open2(context, codec, &options) >= 0;
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed whether or
    // not opening worked.
    av_dict_free(&options);
    if (!opened)
        return false;
    (*stream)->time_base = context->time_base;
    // The rate is stated on the stream only when the shape asks for it; the pictures' time stamps
    // are the same either way.
    if (shape.statesRate)
        (*stream)->avg_frame_rate = context->framerate;
    // Copied after opening, when the context also holds the headers the encoder made.
    return avcodec_parameters_from_context((*stream)->codecpar, context) >= 0;
}

// Makes no stream, because several encoders in turn feed the same one; AudioWriter owns that
// stream's setup.
bool OpenAudio(AVFormatContext* format, const FixtureShape& shape, int32_t channels, Encoder* encoder)
{
    const AVCodec* codec = FindEncoder(shape.audioCodec);
    if (!codec || !(encoder->context = avcodec_alloc_context3(codec)))
        return false;
    AVCodecContext* context = encoder->context;
    // Interleaved 16-bit samples, or the planar floats of the encoders that take only those.
    context->sample_fmt = AV_SAMPLE_FMT_S16;
    // The first of the two formats in the encoder's list wins. An encoder that gives no list keeps
    // the 16-bit samples.
    for (const AVSampleFormat* taken = codec->sample_fmts; taken && *taken != AV_SAMPLE_FMT_NONE; ++taken) {
        if (*taken == AV_SAMPLE_FMT_S16)
            break;
        if (*taken == AV_SAMPLE_FMT_FLTP)
            context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    }
    context->sample_rate = shape.sampleRate;
    // One tick is one sample, so audio stamps are plain sample counts.
    context->time_base = {1, shape.sampleRate};
    context->bit_rate = 128000;
    av_channel_layout_default(&context->ch_layout, channels);
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return avcodec_open2(context, codec, nullptr) >= 0;
}

// Sends a frame (null flushes) and writes every packet the encoder gives,
// interleaved by the muxer or as they come.
bool Encode(AVFormatContext* format, AVCodecContext* encoder, AVStream* stream, const AVFrame* frame,
            bool interleave = true)
{
    // An encoder may hold a frame back, so a call that yields no packet still succeeds.
    if (avcodec_send_frame(encoder, frame) < 0)
        return false;
    AVPacket* packet = av_packet_alloc();
    bool ok = packet != nullptr;
    while (ok && avcodec_receive_packet(encoder, packet) == 0) {
        // The muxer may replace a stream's time base when it writes the header. Matroska counts
        // milliseconds, so picture 3 at 50 frames a second goes from 3 to 60.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The packet can be reused in either case: the interleaving call takes its data over, and
        // receiving the next packet drops whatever is left in it.
        ok = (interleave ? av_interleaved_write_frame(format, packet) : av_write_frame(format, packet)) >= 0;
    }
    av_packet_free(&packet);
    return ok;
}

// Paints every row with the same pairs, for planar 8-bit formats. Chroma is written once per luma
// pixel; where pixels share a chroma sample they belong to one pair, so the repeated writes agree.
// Pixel 5 is the second of pair 2: its chroma goes to column 2 in yuv420p and to column 5 in
// yuv444p.
void FillPicture(AVFrame* frame)
{
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    for (int32_t row = 0; row < frame->height; ++row) {
        // Rows are linesize bytes apart, which can be more than the picture's width.
        uint8_t* luma = frame->data[0] + row * frame->linesize[0];
        const int32_t chromaRow = row >> layout->log2_chroma_h;
        for (int32_t x = 0; x < frame->width; ++x) {
            const PairColour colour = FixturePair(x / 2);
            luma[x] = x % 2 ? colour.y1 : colour.y0;
            const int32_t chroma = x >> layout->log2_chroma_w;
            frame->data[1][chromaRow * frame->linesize[1] + chroma] = colour.u;
            frame->data[2][chromaRow * frame->linesize[2] + chroma] = colour.v;
        }
    }
}

// The audio's runs one after the other, each through an encoder of its own
// layout into the one stream; frames are asked for in time order.
class AudioWriter {
public:
    // Audio starts where the first picture does: firstFrame 5 at 10 frames a second and 48000 Hz
    // gives sample 24000. Without runs of its own, a shape with audio gets one mono run as long as
    // its pictures.
    AudioWriter(AVFormatContext* format, const FixtureShape& shape)
        : m_format(format),
          m_shape(shape),
          m_runs(shape.audioRuns),
          m_next(int64_t(shape.firstFrame) * shape.sampleRate / shape.fps)
    {
        if (m_runs.empty() && shape.audio)
            m_runs.push_back({1, double(shape.frames) / shape.fps});
    }
    ~AudioWriter() { av_frame_free(&m_frame); }
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    // The stream, with the first run's parameters; true without audio.
    bool Open()
    {
        if (m_runs.empty())
            return true;
        m_stream = avformat_new_stream(m_format, nullptr);
        m_frame = av_frame_alloc();
        if (!m_stream || !m_frame || !StartRun())
            return false;
        m_stream->time_base = m_encoder.context->time_base;
        return avcodec_parameters_from_context(m_stream->codecpar, m_encoder.context) >= 0;
    }

    // The next frame's time in seconds; infinity once every run is written.
    double NextAt() const { return m_run < m_runs.size() ? double(m_next) / m_shape.sampleRate : INFINITY; }

    // Writes one frame of the current run and, at the run's end, moves on to the next. Call it
    // only while NextAt is finite, since past the last run there is no encoder to write for.
    bool WriteNext()
    {
        const int64_t left = m_runSamples - m_runWritten;
        // PCM, which has no frame size of its own, in a frame a picture.
        const int32_t frameSize = m_encoder.context->frame_size;
        // At 48000 Hz and 50 pictures a second, that is 960 samples.
        const int32_t size = frameSize > 0 ? frameSize : m_shape.sampleRate / m_shape.fps;
        // Each frame gets a new buffer because the encoder may still hold the last one.
        // Unreferencing also clears the fields, so all of them are set again.
        av_frame_unref(m_frame);
        m_frame->format = m_encoder.context->sample_fmt;
        m_frame->sample_rate = m_shape.sampleRate;
        // The last frame of a run is cut to the samples left, so the run keeps its exact length.
        m_frame->nb_samples = int32_t(std::min<int64_t>(size, left));
        av_channel_layout_copy(&m_frame->ch_layout, &m_encoder.context->ch_layout);
        if (av_frame_get_buffer(m_frame, 0) < 0)
            return false;
        const int32_t channels = m_frame->ch_layout.nb_channels;
        for (int32_t s = 0; s < m_frame->nb_samples; ++s) {
            // A sawtooth of 40 samples from -8000 to 7600. Its phase comes from the position in
            // the file, so it continues unbroken over frames and runs.
            const int16_t sample = int16_t(((m_next + s) % 40) * 400 - 8000);
            for (int32_t c = 0; c < channels; ++c) {
                // 16-bit samples lie interleaved in one plane, while planar floats have a plane
                // for each channel.
                if (m_frame->format == AV_SAMPLE_FMT_S16)
                    reinterpret_cast<int16_t*>(m_frame->data[0])[s * channels + c] = sample;
                else
                    reinterpret_cast<float*>(m_frame->extended_data[c])[s] = float(sample) / 32768.0f;
            }
        }
        m_frame->pts = m_next;
        if (!Encode(m_format, m_encoder.context, m_stream, m_frame))
            return false;
        m_next += m_frame->nb_samples;
        m_runWritten += m_frame->nb_samples;
        if (m_runWritten < m_runSamples)
            return true;
        // Drains the samples the encoder still holds before StartRun frees it. A drained encoder
        // takes no more frames, so the next run needs a new one.
        if (!Encode(m_format, m_encoder.context, m_stream, nullptr))
            return false;
        // Counted up before the test: after the last run NextAt turns infinite and no further
        // encoder is opened.
        ++m_run;
        return m_run == m_runs.size() || StartRun();
    }

private:
    // Replaces the encoder with one for run m_run, which must exist. A run lasts at least one
    // sample, so even a zero length gives a frame to write.
    bool StartRun()
    {
        avcodec_free_context(&m_encoder.context);
        m_runSamples = std::max<int64_t>(1, std::llround(m_runs[m_run].seconds * m_shape.sampleRate));
        m_runWritten = 0;
        return OpenAudio(m_format, m_shape, m_runs[m_run].channels, &m_encoder);
    }

    AVFormatContext* m_format;
    // Held by reference, so the shape must outlive the writer. The runs are a copy because the
    // constructor may add one.
    const FixtureShape& m_shape;
    std::vector<AudioRun> m_runs;
    AVStream* m_stream = nullptr;
    AVFrame* m_frame = nullptr;
    Encoder m_encoder;
    size_t m_run = 0;
    int64_t m_runSamples = 0;
    int64_t m_runWritten = 0;
    // In samples from the file's start.
    int64_t m_next;
};

// Pictures and audio in time order.
bool WriteFrames(AVFormatContext* format, AVCodecContext* video, AVStream* stream, AudioWriter& audio,
                 const FixtureShape& shape)
{
    AVFrame* picture = av_frame_alloc();
    bool ok = picture != nullptr;
    if (ok && video) {
        picture->format = video->pix_fmt;
        picture->width = shape.width;
        picture->height = shape.height;
        ok = av_frame_get_buffer(picture, 0) >= 0;
    }
    // Only pictures advance i. The loop goes on until both pictures and audio are used up,
    // whichever lasts longer.
    for (int32_t i = 0; ok && (i < shape.frames || audio.NextAt() < INFINITY);) {
        const double pictureAt = i < shape.frames ? double(shape.firstFrame + i) / shape.fps : INFINITY;
        // On equal times the picture goes first. A side that has finished counts as infinitely
        // late, so the other is written to its end.
        if (pictureAt > audio.NextAt()) {
            ok = audio.WriteNext();
            continue;
        }
        // The encoder may still refer to the last picture's buffer; this copies it when shared, so
        // that repainting leaves that picture alone.
        ok = av_frame_make_writable(picture) >= 0;
        FillPicture(picture);
        picture->pts = shape.firstFrame + i++;
        ok = ok && Encode(format, video, stream, picture);
    }
    // Only the video encoder is drained here, as AudioWriter drains its own at the end of each
    // run.
    ok = ok && (!video || Encode(format, video, stream, nullptr));
    av_frame_free(&picture);
    return ok;
}

bool WriteMatroska(const std::string& path, const FixtureShape& shape)
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "matroska", path.c_str()) < 0) {
        ADD_FAILURE() << "no Matroska muxer";
        return false;
    }
    bool ok;
    {
        // The inner scope frees the encoders and the audio frame before the muxer they write to.
        Encoder video;
        AVStream* stream = nullptr;
        AudioWriter audio(format, shape);
        // The order matters: both streams exist with their parameters before the header describes
        // them. A shape without pictures gets no video stream.
        ok = (shape.frames == 0 || OpenVideo(format, shape, &video, &stream)) && audio.Open() &&
            avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format, nullptr) >= 0;
        ok = ok && WriteFrames(format, video.context, stream, audio, shape) && av_write_trailer(format) >= 0;
    }
    // Freeing the muxer does not close its file, so that comes first; if the file was never opened
    // this does nothing.
    avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}

// Mono PCM beside each picture, as long as it; from the fourth picture on,
// stamped an hour ahead.
bool WriteStampAhead(AVFormatContext* format, const FixtureShape& shape)
{
    Encoder video;
    AVStream* stream = nullptr;
    AVStream* audio = nullptr;
    if (!OpenVideo(format, shape, &video, &stream) || !(audio = avformat_new_stream(format, nullptr)))
        return false;
    // At 48000 Hz and 50 pictures a second this is 960 samples, or 1920 bytes of mono 16-bit
    // sound.
    const int32_t samples = shape.sampleRate / shape.fps;
    audio->time_base = {1, shape.sampleRate};
    // PCM needs no encoder, since the packets' bytes are the samples, so the stream's parameters
    // are filled in by hand.
    audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    audio->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    audio->codecpar->sample_rate = shape.sampleRate;
    audio->codecpar->format = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&audio->codecpar->ch_layout, 1);
    AVFrame* picture = av_frame_alloc();
    AVPacket* sound = av_packet_alloc();
    bool ok = picture && sound && avio_open(&format->pb, format->url, AVIO_FLAG_WRITE) >= 0 &&
        avformat_write_header(format, nullptr) >= 0;
    if (ok) {
        picture->format = video.context->pix_fmt;
        picture->width = shape.width;
        picture->height = shape.height;
        ok = av_frame_get_buffer(picture, 0) >= 0;
    }
    for (int32_t i = 0; ok && i < shape.frames; ++i) {
        FillPicture(picture);
        picture->pts = i;
        // Written without interleaving, because the muxer's queue would sort packets by time and
        // move the sound stamped ahead behind the pictures.
        ok = Encode(format, video.context, stream, picture, false) && av_new_packet(sound, samples * 2) >= 0;
        if (!ok)
            break;
        // A new packet's bytes are not initialised; zeros are silence in signed samples.
        memset(sound->data, 0, size_t(sound->size));
        const int64_t hour = int64_t(3600) * shape.sampleRate;
        sound->pts = sound->dts = int64_t(i) * samples + (i >= 3 ? hour : 0);
        sound->duration = samples;
        sound->stream_index = audio->index;
        ok = av_write_frame(format, sound) >= 0;
        // av_write_frame leaves the packet's data with the caller, so it is released before the
        // next round allocates again.
        av_packet_unref(sound);
    }
    ok = ok && Encode(format, video.context, stream, nullptr, false) && av_write_trailer(format) >= 0;
    av_frame_free(&picture);
    av_packet_free(&sound);
    return ok;
}

}  // namespace

bool WriteClipWithAnAudioStampAhead(const std::string& path, const FixtureShape& shape)
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "matroska", path.c_str()) < 0)
        return false;
    const bool ok = WriteStampAhead(format, shape);
    avio_closep(&format->pb);
    avformat_free_context(format);
    EXPECT_TRUE(ok) << "writing " << path;
    return ok;
}

// Wraps around the table: pair 7 gives entry 2. The pair must not be negative, as the remainder
// would be negative too.
PairColour FixturePair(int32_t pair)
{
    return kPairs[pair % int32_t(std::size(kPairs))];
}

bool WriteVideoFixture(const std::string& path, const FixtureShape& shape)
{
    // Without the encoders' reports of what they made.
    const int level = av_log_get_level();
    // The log level is shared by the whole process, so it is put back after writing, whether or
    // not that worked.
    av_log_set_level(AV_LOG_WARNING);
    const bool ok = WriteMatroska(path, shape);
    av_log_set_level(level);
    EXPECT_TRUE(ok) << "writing " << path;
    return ok;
}

}  // namespace videotest
