// oggfixture OUT.ogg SECONDS RATE CHANNELS [RAW]
// Encodes a fixed test signal (a gliding tone per channel under a quieter
// second tone) as Ogg Vorbis, the same bytes on every run; RAW receives the
// 16-bit little-endian samples that were encoded. Of more than two channels
// only the first carries the signal, the others are silent: where a player
// puts that channel shows.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A constant serial number keeps the page headers, and with them the page checksums, equal between
// runs.
constexpr int kFixtureSerial = 0x4C58;
constexpr int kFixtureBlockFrames = 1024;

// Returns interleaved samples, frames * channels of them. The vector starts at zero, so the
// channels that the inner loop skips stay silent.
std::vector<short> FixtureSignal(long frames, int rate, int channels)
{
    std::vector<short> samples(size_t(frames) * channels);
    const int sounding = channels > 2 ? 1 : channels;
    double phase[2] = {0.0, 0.0};
    for (long i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        for (int c = 0; c < sounding; ++c) {
            // The tone rises by 110 Hz each second: the first channel goes from 220 Hz to 330 Hz
            // in the first second, the second from 440 Hz to 550 Hz. The phase is summed step by
            // step because sin(2 * pi * frequency * t) with a changing frequency would glide twice
            // as fast.
            const double frequency = 220.0 * (c + 1) + 110.0 * t;
            phase[c] += 2.0 * M_PI * frequency / rate;
            // The amplitudes add up to at most 0.7, so a sample stays within about 22937 and fits
            // a short.
            const double value = 0.5 * std::sin(phase[c]) + 0.2 * std::sin(2.0 * M_PI * 1000.0 * t);
            samples[size_t(i) * channels + c] = short(std::lround(value * 32767.0));
        }
    }
    return samples;
}

// With flush the stream gives up its pages even when they are barely filled; without it, only once
// libogg finds enough data for one. False means a short write.
bool FixtureWritePages(ogg_stream_state* stream, FILE* out, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(stream, &page) : ogg_stream_pageout(stream, &page)) {
        if (fwrite(page.header, 1, size_t(page.header_len), out) != size_t(page.header_len) ||
            fwrite(page.body, 1, size_t(page.body_len), out) != size_t(page.body_len))
            return false;
    }
    return true;
}

// Encodes what the analysis holds, a page per packet: small pages, so that
// a test can break one in the middle of the sound.
bool FixtureDrain(vorbis_dsp_state* dsp, vorbis_block* block, ogg_stream_state* stream, FILE* out)
{
    bool ok = true;
    // The encoder holds samples back for its overlapping windows, so one write into the analysis
    // can yield no block, one or several.
    while (vorbis_analysis_blockout(dsp, block) == 1) {
        // No packet is asked for here: the block goes through the bitrate management, which hands
        // out the packets below.
        vorbis_analysis(block, nullptr);
        vorbis_bitrate_addblock(block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(dsp, &packet)) {
            ogg_stream_packetin(stream, &packet);
            // After a failed write the loops still empty the encoder, but nothing more is written
            // and the result stays false.
            ok = ok && FixtureWritePages(stream, out, true);
        }
    }
    return ok;
}

bool FixtureEncode(const std::vector<short>& samples, int rate, int channels, FILE* out)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0)
        return false;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, kFixtureSerial);
    ogg_packet header, commentPacket, codePacket;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codePacket);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codePacket);
    // The three header packets must come first, and the flush closes their last page, so that the
    // sound starts on a page of its own as Vorbis in Ogg requires.
    bool ok = FixtureWritePages(&stream, out, true);
    const long frames = long(samples.size()) / channels;
    for (long at = 0; ok && at < frames; at += kFixtureBlockFrames) {
        // The last block takes what is left: 2500 frames go in as 1024, 1024 and 452.
        const long count = frames - at < kFixtureBlockFrames ? frames - at : kFixtureBlockFrames;
        float** buffer = vorbis_analysis_buffer(&dsp, int(count));
        // The encoder wants one float array per channel, so the interleaved samples are split up
        // here and scaled to -1..1.
        for (long i = 0; i < count; ++i) {
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = float(samples[size_t(at + i) * channels + c]) / 32768.0f;
        }
        vorbis_analysis_wrote(&dsp, int(count));
        ok = FixtureDrain(&dsp, &block, &stream, out);
    }
    // The end of the stream.
    vorbis_analysis_wrote(&dsp, 0);
    // The zero count above lets the encoder release the samples it held back and mark its last
    // packet, so it has to be drained once more.
    ok = ok && FixtureDrain(&dsp, &block, &stream, out);
    ok = ok && FixtureWritePages(&stream, out, true);
    // Torn down in reverse: the block refers to the analysis state and that to the info, which
    // therefore goes last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: oggfixture OUT.ogg SECONDS RATE CHANNELS [RAW]\n");
        return 2;
    }
    const double seconds = atof(argv[2]);
    const int rate = atoi(argv[3]);
    const int channels = atoi(argv[4]);
    // atof and atoi give 0 for text that is no number, so such arguments are turned down here too.
    if (seconds <= 0.0 || rate < 8000 || rate > 192000 || channels < 1 || channels > 8) {
        fprintf(stderr, "oggfixture: bad length, rate or channel count\n");
        return 2;
    }
    const std::vector<short> samples = FixtureSignal(long(seconds * rate), rate, channels);
    FILE* out = fopen(argv[1], "wb");
    // fclose belongs to the test because buffered bytes may fail to reach the disk only at that
    // point.
    if (!out || !FixtureEncode(samples, rate, channels, out) || fclose(out) != 0) {
        fprintf(stderr, "oggfixture: cannot write %s\n", argv[1]);
        return 1;
    }
    if (argc > 5) {
        FILE* raw = fopen(argv[5], "wb");
        const bool written = raw && fwrite(samples.data(), 2, samples.size(), raw) == samples.size();
        // fclose is evaluated before written, so the file is closed after a short write as well.
        if (!raw || fclose(raw) != 0 || !written) {
            fprintf(stderr, "oggfixture: cannot write %s\n", argv[5]);
            return 1;
        }
    }
    return 0;
}
