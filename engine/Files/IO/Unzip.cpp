#include "Files/IO/Unzip.h"

#include <zip.h>

#include <cstdio>
#include <cstring>

#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Win32/Console.h"

namespace {

constexpr zip_uint64_t kMaxEntrySize = 256ull << 20;
constexpr zip_uint64_t kMaxTotalSize = 1ull << 30;
constexpr int kUnzipPathCapacity = 1024;

// An entry name must stay below the destination: no root, no drive, no "..".
bool IsContainedName(const char* name)
{
    if (name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':'))
        return false;
    const char* part = name;
    while (true) {
        const size_t length = strcspn(part, "/\\");
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (part[length] == '\0')
            return true;
        part += length + 1;
    }
}

// Reads the whole entry; false when it cannot be opened.
bool ReadEntry(zip_t* archive, zip_uint64_t index, uint8_t* bytes, zip_uint64_t size)
{
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file)
        return false;
    zip_uint64_t done = 0;
    while (done < size) {
        const zip_int64_t got = zip_fread(file, bytes + done, size - done);
        if (got <= 0)
            break;
        if (zip_uint64_t(got) < size - done)
            printf("read underflow detected\n");
        done += zip_uint64_t(got);
    }
    zip_fclose(file);
    return done == size;
}

bool UnpackEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t size, const char* target)
{
    auto* bytes = static_cast<uint8_t*>(LX_ALLOC(size, false));
    bool written = false;
    if (ReadEntry(archive, index, bytes, size))
        written = LoadSave_WriteFile(target, bytes, int32_t(size));
    if (!written)
        g_pErrorConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
    MemoryManager_Free(bytes);
    return written;
}

}  // namespace

int32_t Command_Unzip(const char* path, const char* destination, int32_t maxNames, int32_t nameSize, char* names)
{
    char resolved[kUnzipPathCapacity];
    LoadSave_ResolveReadPath(resolved, sizeof(resolved), path);
    zip_t* archive = resolved[0] ? zip_open(resolved, ZIP_RDONLY, nullptr) : nullptr;
    if (!archive) {
        g_pErrorConsole->Output("Unable to open %s for decompression\n", path ? path : "");
        return 0;
    }
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    zip_uint64_t total = 0;
    int32_t unpacked = 0;
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
            !(stat.valid & ZIP_STAT_SIZE))
            continue;
        char target[kUnzipPathCapacity];
        const int length = snprintf(target, sizeof(target), "%s/%s", destination ? destination : "", stat.name);
        if (!IsContainedName(stat.name) || length < 0 || length >= kUnzipPathCapacity) {
            g_pErrorConsole->Output("UNZIP: Refused entry name %s\n", stat.name);
            continue;
        }
        if (stat.size > kMaxEntrySize || total + stat.size > kMaxTotalSize) {
            g_pErrorConsole->Output("UNZIP: Refused entry %s of %llu bytes\n", stat.name,
                                    static_cast<unsigned long long>(stat.size));
            continue;
        }
        if (stat.size != 0 && !UnpackEntry(archive, zip_uint64_t(i), stat.size, target))
            continue;
        total += stat.size;
        if (unpacked < maxNames && names && nameSize > 0)
            snprintf(names + int64_t(unpacked) * nameSize, size_t(nameSize), "%s", target);
        ++unpacked;
    }
    zip_close(archive);
    return unpacked;
}
