// The raw recording of "-record" and "-playback": every frame the whole
// frame-side input state as one fixed-size record.
#include "Files/Input/InputRecording.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "Files/Input/IO_State.h"
#include "Files/Input/InputRecorder.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/Console.h"
#include "host/fs/File.h"
#include "host/fs/FileStat.h"

namespace {

FILE* g_RawFile = nullptr;
bool g_RawRecord = false;
bool g_RawPlayback = false;

// One field of the record: its place in the frame side and its size.
struct RawField {
    size_t offset;
    size_t size;
};

#define LX_RAW_FIELD(member)                                                                                           \
    RawField                                                                                                           \
    {                                                                                                                  \
        offsetof(IOFrameInput, member), sizeof(IOFrameInput::member)                                                   \
    }

// The record's fields in their order.
constexpr RawField kRawFields[] = {
    LX_RAW_FIELD(lastChar),    LX_RAW_FIELD(keyboardString), LX_RAW_FIELD(lastKey),       LX_RAW_FIELD(currentKey),
    LX_RAW_FIELD(keyHeld),     LX_RAW_FIELD(keyReleased),    LX_RAW_FIELD(keyPressed),    LX_RAW_FIELD(mouseLastButton),
    LX_RAW_FIELD(mouseButton), LX_RAW_FIELD(mouseHeld),      LX_RAW_FIELD(mouseReleased), LX_RAW_FIELD(mousePressed),
    LX_RAW_FIELD(wheelUp),     LX_RAW_FIELD(wheelDown),      LX_RAW_FIELD(cursorScreenX), LX_RAW_FIELD(cursorScreenY),
    LX_RAW_FIELD(mouseX),      LX_RAW_FIELD(mouseY),
};

#undef LX_RAW_FIELD

constexpr size_t RecordSize()
{
    size_t total = 0;
    for (const RawField& field : kRawFields)
        total += field.size;
    return total;
}
static_assert(RecordSize() == IO_RAW_RECORD_SIZE, "the raw frame record is 5146 bytes");

// A folder opens for reading too and gives nothing; a file, a pipe or a
// device is read as a stream.
bool RawFile_Readable(FILE* file)
{
    host::FileStat info;
    return file && host::FileStat_OfOpen(file, &info) && info.kind != host::FileKind::Folder;
}

}  // namespace

void IO_RawOpen()
{
    const CommandLineSettings& options = g_CommandLine;
    if (!options.inputFile || !(options.record || options.playback))
        return;
    g_RawPlayback = options.playback;
    g_RawRecord = options.record && !options.playback;
    IO_FinishRecording();
    // The command line's own file, not a game's: a pipe or a device serves too.
    g_RawFile = host::File_Open(options.inputFile, g_RawPlayback ? "rb" : "w+b");
    if (g_RawPlayback && !RawFile_Readable(g_RawFile)) {
        g_pErrorConsole->Output("Unable to read input playback file %s, playing back nothing\n", options.inputFile);
        IO_FinishRecording();
    }
    if (g_RawFile)
        setvbuf(g_RawFile, nullptr, _IONBF, 0);
}

void IO_FinishRecording()
{
    if (g_RawFile)
        fclose(g_RawFile);
    g_RawFile = nullptr;
}

bool IO_RawPlaybackOn()
{
    return g_RawPlayback;
}

void IO_RawPlaybackFrame()
{
    if (!g_RawFile)
        return;
    // A record cut short at the end of the file is not applied half.
    uint8_t record[IO_RAW_RECORD_SIZE];
    if (fread(record, 1, sizeof(record), g_RawFile) != sizeof(record))
        return;
    auto* frame = reinterpret_cast<uint8_t*>(&g_IOFrame);
    const uint8_t* in = record;
    for (const RawField& field : kRawFields) {
        memcpy(frame + field.offset, in, field.size);
        in += field.size;
    }
    // mouse_x and the pointer events read device 0's position, which the record keeps as the mouse position.
    g_IOFrame.deviceX[0] = g_IOFrame.mouseX;
    g_IOFrame.deviceY[0] = g_IOFrame.mouseY;
}

void IO_RawRecordFrame()
{
    if (!g_RawRecord || !g_RawFile)
        return;
    uint8_t record[IO_RAW_RECORD_SIZE];
    const auto* frame = reinterpret_cast<const uint8_t*>(&g_IOFrame);
    uint8_t* out = record;
    for (const RawField& field : kRawFields) {
        memcpy(out, frame + field.offset, field.size);
        out += field.size;
    }
    fwrite(record, 1, sizeof(record), g_RawFile);
    fflush(g_RawFile);
}

void InputRecorder_Frame()
{
    InputRecorder& recorder = g_InputRecorder;
    if (recorder.recording)
        recorder.RecordFrame();
    else if (recorder.playing)
        recorder.PlaybackFrame();
}
