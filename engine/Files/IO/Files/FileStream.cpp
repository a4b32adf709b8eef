/*
 * Builds file reading and writing on a memory buffer. Opening loads the old content when the mode
 * reads, the other calls move the buffer's cursor and copy bytes, and closing saves the used part
 * when the stream was opened for writing. Changes therefore reach the file only at the close, and
 * each stream must be closed once to be saved and freed.
 */
#include "Files/IO/Files/FileStream.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Value/RValue.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

FileStream* NewStream(Buffer_Standard* buffer)
{
    auto* stream = static_cast<FileStream*>(LX_ALLOC(sizeof(FileStream), true));
    stream->buffer = buffer;
    return stream;
}

// The old content: the game's own file first, else the save area's.
uint8_t* ReadContent(const char* path, int32_t* size)
{
    uint8_t* block = LoadSave_ReadBundleFile(path, size);
    return block ? block : LoadSave_ReadSaveFile(path, size);
}

// Whether something is where ReadContent looks, also when it cannot be read.
bool ContentPresent(const char* path)
{
    return LoadSave_BundleFilePresent(path) || LoadSave_SaveFilePresent(path);
}

bool StartsWithByteOrderMark(const Buffer_Standard* buffer)
{
    // The size test keeps the comparison of three bytes inside the buffer.
    return buffer->size > 2 && memcmp(buffer->data, "\xEF\xBB\xBF", 3) == 0;
}

// Characters that can be part of a number strtod reads: digits, sign, dot,
// exponent, hexadecimal digits, "inf", "nan" and "nan(...)".
bool MayBeInNumber(uint8_t c)
{
    // This only bounds the text handed to strtod, which decides where the number really ends.
    return isalnum(c) || c == '.' || c == '+' || c == '-' || c == '(' || c == ')' || c == '_';
}

}  // namespace

FileStream* FileStream_Open(const char* path, const char* mode)
{
    // "rt" only reads, "w" only writes and ignores old content, "rw" reads and writes from the
    // start, and "a+" reads and writes from the end.
    const bool reads = strpbrk(mode, "ra") != nullptr;
    const bool writes = strpbrk(mode, "wa+") != nullptr;
    const bool appends = strchr(mode, 'a') != nullptr;
    const bool text = strchr(mode, 't') != nullptr;
    FileStream* stream = nullptr;
    if (reads) {
        int32_t size = 0;
        if (uint8_t* content = ReadContent(path, &size)) {
            auto* buffer = new Buffer_Standard();
            buffer->InitFromMemory(content, size, BUFFER_GROW, 1, true);
            stream = NewStream(buffer);
            // Reading starts after the mark, so it does not become part of the first line or
            // number.
            if (text && StartsWithByteOrderMark(buffer))
                buffer->cursor = 3;
        } else if (writes && ContentPresent(path)) {
            // A file that is there but cannot be read now (no descriptor
            // free, no permission, too large) would be lost to the save.
            return nullptr;
        }
    }
    if (writes) {
        if (stream) {
            Buffer_Standard* buffer = stream->buffer;
            // Appending keeps everything before the end; a stream opened to
            // read and write keeps what the script does not overwrite.
            if (appends)
                buffer->cursor = buffer->size;
            else
                buffer->usedSize = buffer->size;
            // The close saves bytes 0 to usedSize, so this must cover the kept content. For an old
            // file of 10 bytes, both "rw" and "a+" give 10, with the cursor at 0 and 10.
            buffer->usedSize = std::min(std::max(buffer->usedSize, buffer->cursor), buffer->size);
        } else {
            stream = NewStream(new Buffer_Standard());
        }
        // The name and the writing flag are set together, and the close saves only when it finds
        // both.
        stream->fileName = String_Duplicate(path);
        stream->writing = 1;
    }
    if (stream)
        stream->text = text;
    return stream;
}

FileStream* FileStream_OpenBytes(const void* bytes, int32_t length)
{
    auto* buffer = new Buffer_Standard(length, BUFFER_GROW, 1);
    if (length > 0)
        memcpy(buffer->data, bytes, size_t(length));
    return NewStream(buffer);
}

bool FileStream_Close(FileStream* stream)
{
    if (!stream)
        return false;
    bool saved = true;
    if (stream->writing && stream->fileName)
        saved = stream->buffer->Save(stream->fileName, 0, stream->buffer->usedSize);
    // The report uses the file name, so it must come before the name is freed.
    if (!saved)
        LoadSave_ReportFailedSave(stream->fileName);
    MemoryManager_Free(stream->fileName);
    delete stream->buffer;
    MemoryManager_Free(stream);
    return saved;
}

int FileStream_ReadChar(FileStream* stream)
{
    Buffer_Standard* buffer = stream->buffer;
    if (buffer->cursor >= buffer->size) {
        buffer->Seek(BUFFER_SEEK_RELATIVE, 1);
        // This is -1 as an int, and a real 0xFF byte gives the same value, so only FileStream_Eof
        // can tell the end from data.
        return static_cast<signed char>(0xFF);
    }
    return static_cast<signed char>(buffer->data[buffer->cursor++]);
}

int32_t FileStream_Read(void* destination, int32_t size, int32_t count, FileStream* stream)
{
    return stream->buffer->ReadBytes(destination, size, count);
}

int32_t FileStream_Write(const void* source, int32_t size, int32_t count, FileStream* stream)
{
    return stream->buffer->WriteBytes(source, size, count);
}

int32_t FileStream_WriteText(FileStream* stream, const char* text)
{
    std::string converted;
    for (const char* c = text; *c; ++c) {
        // "a\nb\r\n" becomes "a\r\nb\r\n": the first LF gains a CR, the second already has one,
        // and the result is 6 bytes.
        if (*c == '\n' && (c == text || c[-1] != '\r'))
            converted += '\r';
        converted += *c;
    }
    return FileStream_Write(converted.data(), 1, int32_t(converted.size()), stream);
}

double FileStream_ReadReal(FileStream* stream)
{
    Buffer_Standard* buffer = stream->buffer;
    while (buffer->cursor < buffer->size && isspace(buffer->data[buffer->cursor]))
        ++buffer->cursor;
    int32_t end = buffer->cursor;
    while (end < buffer->size && MayBeInNumber(buffer->data[end]))
        ++end;
    // The copy gives strtod a terminated string, which the buffer's bytes need not be.
    const std::string candidate(reinterpret_cast<const char*>(buffer->data) + buffer->cursor,
                                size_t(std::max(end - buffer->cursor, 0)));
    char* after = nullptr;
    const double value = strtod(candidate.c_str(), &after);
    // Moves on only by what strtod used: "12.5abc" gives 12.5 and leaves "abc". With no number the
    // cursor stays after the white space.
    buffer->cursor += int32_t(after - candidate.c_str());
    return value;
}

std::string FileStream_ReadString(FileStream* stream)
{
    std::string line;
    while (!FileStream_Eof(stream)) {
        const char c = char(FileStream_ReadChar(stream));
        if (c == '\n' || c == '\r') {
            // Steps back over the line end so that FileStream_AtLineEnd still sees it and a
            // following FileStream_ReadLine consumes it.
            FileStream_Seek(stream, -1, 1);
            break;
        }
        if (c != '\xFF')
            line += c;
    }
    return line;
}

std::string FileStream_ReadLine(FileStream* stream)
{
    std::string line;
    while (!FileStream_Eof(stream)) {
        const char c = char(FileStream_ReadChar(stream));
        line += c;
        // Only LF ends the line, so the CR of a CR LF pair is kept in the result.
        if (c == '\n')
            break;
    }
    return line;
}

int32_t FileStream_Seek(FileStream* stream, int32_t offset, int origin)
{
    switch (origin) {
    case 0:
        return stream->buffer->Seek(BUFFER_SEEK_START, offset);
    case 1:
        return stream->buffer->Seek(BUFFER_SEEK_RELATIVE, offset);
    case 2:
        return stream->buffer->Seek(BUFFER_SEEK_END, offset);
    default:
        // An unknown origin moves nothing and gives the current position.
        return stream->buffer->cursor;
    }
}

int32_t FileStream_Tell(const FileStream* stream)
{
    return stream->buffer->cursor;
}

int32_t FileStream_Size(FileStream* stream)
{
    const int32_t position = FileStream_Tell(stream);
    // Seeking to the end yields the size as the new position, so the old position is saved before
    // and put back after.
    const int32_t size = FileStream_Seek(stream, 0, 2);
    FileStream_Seek(stream, position, 0);
    return size;
}

bool FileStream_Eof(const FileStream* stream)
{
    // The test is >= because FileStream_ReadChar can move the cursor past the end.
    return stream->buffer->cursor >= stream->buffer->size;
}

bool FileStream_AtLineEnd(const FileStream* stream)
{
    const Buffer_Standard* buffer = stream->buffer;
    // The end is tested first, so the byte at the cursor is read only when there is one.
    return FileStream_Eof(stream) || buffer->data[buffer->cursor] == '\r' || buffer->data[buffer->cursor] == '\n';
}
