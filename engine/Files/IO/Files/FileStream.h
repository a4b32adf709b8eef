// A file held whole in memory while it is open. Opening reads the whole
// file; reads and writes work on the memory; closing a stream opened for
// writing saves it whole through the write sandbox.
#pragma once

#include <cstdint>
#include <string>

class Buffer_Standard;

struct FileStream {
    Buffer_Standard* buffer;
    bool text;  // the mode had 't'
    char* fileName;  // where the close saves; only for writing streams
    int writing;  // the mode had 'w', 'a' or '+'
};

// The mode's letters: 'r' and 'a' read the old content (from the game's
// files first, else the save area), 'w', 'a' and '+' write, 't' text.
// Null when nothing can be read and nothing is to be written, and when a
// mode that reads and writes finds a file it cannot read.
FileStream* FileStream_Open(const char* path, const char* mode);
// A reading stream over a copy of the bytes.
FileStream* FileStream_OpenBytes(const void* bytes, int32_t length);
// Saves a writing stream and frees everything; false, after a line on the
// error console, when the save failed.
bool FileStream_Close(FileStream* stream);

// The next byte (as a signed char); at the end the position still moves on
// and 0xFF is returned.
int FileStream_ReadChar(FileStream* stream);
int32_t FileStream_Read(void* destination, int32_t size, int32_t count, FileStream* stream);
int32_t FileStream_Write(const void* source, int32_t size, int32_t count, FileStream* stream);
// Writes the text with each LF that does not follow a CR as CR LF; the bytes written.
int32_t FileStream_WriteText(FileStream* stream, const char* text);
// Skips white space and reads the longest number there; 0 when there is none.
double FileStream_ReadReal(FileStream* stream);
// The text up to the line's end, which stays to be read; 0xFF bytes are left out.
std::string FileStream_ReadString(FileStream* stream);
// The rest of the line with its LF.
std::string FileStream_ReadLine(FileStream* stream);
// Origin 0 from the start, 1 from the position, 2 back from the end; the new position.
int32_t FileStream_Seek(FileStream* stream, int32_t offset, int origin);
int32_t FileStream_Tell(const FileStream* stream);
// The size; the position stays where it was.
int32_t FileStream_Size(FileStream* stream);
bool FileStream_Eof(const FileStream* stream);
bool FileStream_AtLineEnd(const FileStream* stream);
