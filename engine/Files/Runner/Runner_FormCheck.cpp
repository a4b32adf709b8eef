/*
 * Judges a game file from its headers alone, seeking from one to the next without loading the
 * contents. Form_CheckFile tests the file's kind, its container tag and its size in turn, and the
 * first test that fails decides the result. FindGameHeader runs only once the size on disk equals
 * the size the container declares.
 */
#include "Files/Runner/Runner_FormCheck.h"

#include <cstring>
#include <fstream>

#include "Files/IO/Files/LoadSave.h"
#include "Files/Runner/ChunkWalk.h"
#include "Lumbrix/GameData.h"
#include "host/fs/FileStat.h"

namespace {

constexpr uint64_t kHeaderBytes = 8;

bool ReadHeaderAt(std::ifstream& file, uint64_t at, uint8_t header[kHeaderBytes])
{
    file.seekg(std::streamoff(at));
    file.read(reinterpret_cast<char*>(header), std::streamsize(kHeaderBytes));
    return file.gcount() == std::streamsize(kHeaderBytes);
}

// The tag is accepted in either byte order.
bool IsForm(const uint8_t* header)
{
    return memcmp(header, "FORM", 4) == 0 || memcmp(header, "MROF", 4) == 0;
}

// Walks the chunk headers from the first chunk on.
FormCheckResult FindGameHeader(std::ifstream& file, uint64_t size)
{
    // The first chunk starts right behind the container's own 8-byte header.
    uint64_t at = kHeaderBytes;
    while (at + kHeaderBytes <= size) {
        uint8_t header[kHeaderBytes];
        if (!ReadHeaderAt(file, at, header))
            return FORM_CHECK_UNREADABLE;
        const uint64_t length = GameData_ReadU32(header + 4);
        // The sum is 64 bits wide, so a length near 4 GiB cannot wrap round and pass as small.
        if (at + kHeaderBytes + length > size)
            return FORM_CHECK_OK;
        const char tag[5] = {char(header[0]), char(header[1]), char(header[2]), char(header[3]), '\0'};
        if (length > 0 && Chunk_IsGameHeader(tag))
            return FORM_CHECK_OK;
        at += kHeaderBytes + length;
    }
    // With a size of 100, a walk that ends at 100 has seen every chunk and found no header; one
    // that ends at 96 has 4 stray bytes left and passes.
    return at == size ? FORM_CHECK_NO_HEADER : FORM_CHECK_OK;
}

}  // namespace

FormCheck Form_CheckFile(const char* path)
{
    FormCheck check{FORM_CHECK_UNREADABLE, 0, 0};
    host::FileStat stat;
    if (!path || !host::FileStat_Get(path, &stat) || stat.kind != host::FileKind::File)
        return check;
    check.fileSize = stat.size;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return check;
    uint8_t header[kHeaderBytes];
    if (check.fileSize < kHeaderBytes || !ReadHeaderAt(file, 0, header) || !IsForm(header)) {
        check.result = FORM_CHECK_NOT_FORM;
        return check;
    }
    // Widened before the addition: a length word of 92 gives 100, and the largest one does not
    // wrap to 7.
    check.formSize = uint64_t(GameData_ReadU32(header + 4)) + kHeaderBytes;
    // Tested before the size comparison, so an oversized file is reported as such even when its
    // length word is wrong too.
    if (check.fileSize > LOADSAVE_MAX_WHOLE_FILE)
        check.result = FORM_CHECK_TOO_LARGE;
    else if (check.fileSize != check.formSize)
        check.result = FORM_CHECK_WRONG_SIZE;
    else
        check.result = FindGameHeader(file, check.fileSize);
    return check;
}
