#include "Files/IO/Unzip.h"

#include <zip.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "Files/IO/Files/FileAtomic.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr zip_uint64_t kMaxEntrySize = 256ull << 20;
constexpr zip_uint64_t kMaxTotalSize = 1ull << 30;
constexpr int kUnzipPathCapacity = 1024;
constexpr zip_uint64_t kChunkSize = 64 * 1024;

enum class Unpacked { Written, NotWritten, Corrupt };

// An entry name must name something below the destination: not empty, no
// root, no drive, no "..", and no "." as its last part (that names a folder).
bool IsContainedName(const char* name)
{
    if (name[0] == '\0' || name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':'))
        return false;
    const char* part = name;
    while (true) {
        const size_t length = strcspn(part, "/\\");
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (part[length] == '\0')
            return !(length == 1 && part[0] == '.');
        part += length + 1;
    }
}

// Copies the open entry to the writer, reading it to its end, where libzip
// checks its size and CRC. Null, or why the entry does not hold what its
// record says.
const char* CopyEntry(zip_file_t* file, zip_uint64_t size, FileAtomicWriter* writer)
{
    auto* chunk = static_cast<uint8_t*>(LX_ALLOC(kChunkSize, false));
    zip_uint64_t done = 0;
    zip_int64_t got;
    while ((got = zip_fread(file, chunk, kChunkSize)) > 0 && done + zip_uint64_t(got) <= size) {
        FileAtomic_Write(writer, chunk, size_t(got));
        done += zip_uint64_t(got);
    }
    MemoryManager_Free(chunk);
    if (got < 0)
        return zip_file_strerror(file);
    return got == 0 && done == size ? nullptr : "its data does not match its size";
}

// The caller's name buffers: count slots of size bytes each.
struct NameSlots {
    char* names;
    int32_t count;
    int32_t size;
};

void NameSlots_Set(const NameSlots& slots, int32_t i, const char* name)
{
    if (i < slots.count)
        snprintf(slots.names + int64_t(i) * slots.size, size_t(slots.size), "%s", name);
}

// Streams the entry into the target, which is replaced only by the whole
// entry read back intact.
Unpacked UnpackEntry(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, const char* target)
{
    char path[kUnzipPathCapacity];
    LoadSave_ResolveWritePath(path, sizeof(path), target);
    zip_file_t* file = path[0] ? zip_fopen_index(archive, index, 0) : nullptr;
    if (!file)
        return Unpacked::NotWritten;
    File_CreateParentDirectory(path);
    FileAtomicWriter writer;
    if (!FileAtomic_Open(&writer, path)) {
        zip_fclose(file);
        return Unpacked::NotWritten;
    }
    if (const char* fault = CopyEntry(file, stat.size, &writer)) {
        g_pErrorConsole->Output("UNZIP: Entry %s is corrupt: %s\n", stat.name, fault);
        FileAtomic_Abort(&writer);
        zip_fclose(file);
        return Unpacked::Corrupt;
    }
    zip_fclose(file);
    return FileAtomic_Commit(&writer) ? Unpacked::Written : Unpacked::NotWritten;
}

// The archive of the save area, else the program's, read from the file the
// save area's rules let open.
zip_t* OpenArchive(const char* name)
{
    char resolved[kUnzipPathCapacity];
    if (!LoadSave_ResolveExisting(resolved, sizeof(resolved), name))
        return nullptr;
    FILE* file = LoadSave_OpenFile(resolved, "rb");
    if (!file)
        return nullptr;
    // The source owns the file from here on.
    zip_source_t* source = zip_source_filep_create(file, 0, -1, nullptr);
    if (!source) {
        fclose(file);
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, nullptr);
    if (!archive)
        zip_source_free(source);
    return archive;
}

}  // namespace

int32_t Command_Unzip(const char* path, const char* destination, int32_t maxNames, int32_t nameSize, char* names)
{
    zip_t* archive = path ? OpenArchive(path) : nullptr;
    if (!archive) {
        g_pErrorConsole->Output("Unable to open %s for decompression\n", path ? path : "");
        return 0;
    }
    const NameSlots slots{names, names && nameSize > 0 ? maxNames : 0, nameSize};
    const int32_t entries = int32_t(std::clamp<zip_int64_t>(zip_get_num_entries(archive, 0), 0, INT32_MAX));
    zip_uint64_t total = 0;
    for (int32_t i = 0; i < entries; ++i) {
        NameSlots_Set(slots, i, "");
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
        const Unpacked result = stat.size != 0 ? UnpackEntry(archive, zip_uint64_t(i), stat, target)
                                               : Unpacked::Written;
        if (result == Unpacked::Corrupt) {
            zip_close(archive);
            return 0;
        }
        // An entry that cannot be written keeps its name and counts, as every entry does.
        if (result == Unpacked::NotWritten)
            g_pErrorConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
        else
            total += stat.size;
        NameSlots_Set(slots, i, target);
    }
    zip_close(archive);
    return entries;
}
