/*
 * Collects buffer saves and loads as entries in g_Group and turns them into requests that do the
 * file work later. A call outside a group submits its entry at once; inside one, entries gather
 * until BufferAsync_GroupEnd. The request then owns the entries: Work reads or writes the files,
 * Result gives back the buffer references and builds the event's map, and the destructor frees the
 * rest. Saves carry their own copy of the bytes, while loads carry a handle with its generation,
 * checked again before the buffer is touched.
 */
#include "Files/Buffer/Buffer_Async.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Result.h"
#include "Files/IO/Files/FileSandbox.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/IO/Files/TempDir.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Lumbrix/GamePaths.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"
#include "host/fs/Paths.h"

namespace {

constexpr int32_t kPathCapacity = 1024;

// Options a group may carry; nothing in this runner reads them.
struct GroupOptions {
    char* subtitle = nullptr;
    char* slotTitle = nullptr;
    bool showDialog = false;
    int32_t savePadIndex = 0;
    int32_t saveSlotSize = 0;
    int32_t outOfSpaceMessage = 0;
    int32_t accountIndex = -1;
    int32_t createBackup = 0;
};

// The one group being collected. A non-null name is what marks it as open; single saves and loads
// pass through the same lists with the name null.
struct AsyncGroup {
    char* name = nullptr;
    BufferAsyncEntry* saves = nullptr;
    BufferAsyncEntry* loads = nullptr;
    GroupOptions options;
};

AsyncGroup g_Group;

void ReleaseLoad(BufferAsyncEntry* entry, bool report)
{
    if (entry->handle < 0)
        return;
    const int32_t handle = entry->handle;
    // Cleared before the release, so a second call for the same entry does nothing. Result
    // releases first and FreeEntries comes by again when the request is destroyed.
    entry->handle = -1;
    // A buffer freed since the load was asked for counts as gone, also when its slot holds a new one.
    IBuffer* buffer = Buffer_GetIfGeneration(handle, entry->generation);
    if (!buffer) {
        if (report)
            Console_Printf("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n", handle);
        return;
    }
    if (!Buffer_Release(handle) && report)
        Console_Printf("Decrementing buffer ref count to less than zero\n");
}

// Frees a whole list with its names and data. A load still holding its reference gives it back
// quietly here, which covers requests whose Result never ran.
void FreeEntries(BufferAsyncEntry* entry)
{
    while (entry) {
        BufferAsyncEntry* next = entry->next;
        ReleaseLoad(entry, false);
        MemoryManager_Free(entry->fileName);
        MemoryManager_Free(entry->data);
        MemoryManager_Free(entry);
        entry = next;
    }
}

BufferAsyncEntry* NewEntry(const char* fileName)
{
    auto* entry = static_cast<BufferAsyncEntry*>(LX_ALLOC(sizeof(BufferAsyncEntry), true));
    // A handle of -1 makes ReleaseLoad skip the entry; saves keep it for good, and
    // BufferAsync_Load replaces it.
    entry->handle = -1;
    entry->fileName = String_Duplicate(fileName ? fileName : "");
    return entry;
}

std::string JoinPath(const char* base, const char* fileName)
{
    // An empty base leaves the name alone, and so does a name starting with \\?\, the Windows
    // prefix for a path that is already complete.
    if (!*base || strncmp(fileName, "\\\\?\\", 4) == 0)
        return fileName;
    return std::string(base) + "/" + fileName;
}

bool SaveEntry(const char* base, const BufferAsyncEntry* entry)
{
    return LoadSave_WriteFile(JoinPath(base, entry->fileName).c_str(), entry->data, entry->size);
}

// The save area wins over the bundle when both hold the name. The caller frees the block.
uint8_t* ReadEither(const char* name, int32_t* size)
{
    if (LoadSave_SaveFileExists(name))
        return LoadSave_ReadSaveFile(name, size);
    return LoadSave_ReadBundleFile(name, size);
}

bool LoadEntry(const char* base, const BufferAsyncEntry* entry)
{
    int32_t fileSize = 0;
    uint8_t* block = ReadEither(JoinPath(base, entry->fileName).c_str(), &fileSize);
    // The group's folder is tried first, then the bare name. For "a.dat" in the group "default"
    // that is "default/a.dat" in the save area and the bundle, then "a.dat" in both.
    if (!block)
        block = ReadEither(entry->fileName, &fileSize);
    if (!block)
        return false;
    // A buffer freed (and its slot maybe reused) since the load was asked for takes nothing.
    if (IBuffer* buffer = Buffer_GetIfGeneration(entry->handle, entry->generation)) {
        IBuffer::CopyMemoryToBuffer(buffer, block, fileSize, 0, entry->size, entry->offset, buffer->type == BUFFER_GROW,
                                    buffer->type == BUFFER_WRAP, false);
    }
    MemoryManager_Free(block);
    // Reading the file is what counts as success, so a load whose buffer has gone meanwhile still
    // reports true.
    return true;
}

void Work(HTTP_REQ_CONTEXT* record)
{
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
    // The file work runs once; later polls of a finished request leave its files and result alone.
    if (request->status == ASYNC_STATUS_FINISHED)
        return;
    char base[kPathCapacity] = "";
    // Saves go below the resolved write path for the group's name. Loads keep the plain name as
    // base, since ReadEither does its own lookup.
    if (request->isSave)
        LoadSave_ResolveWritePath(base, kPathCapacity, request->name);
    else
        snprintf(base, sizeof(base), "%s", request->name);
    for (BufferAsyncEntry* entry = request->entries; entry; entry = entry->next) {
        const bool done = request->isSave ? SaveEntry(base, entry) : LoadEntry(base, entry);
        // One failed file marks the whole request as failed, but the remaining entries are still
        // worked through.
        if (!done)
            request->result = 0;
    }
    request->status = ASYNC_STATUS_FINISHED;
}

int32_t Result(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncLoad)
{
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
    // The references go back before the event number is returned, so by then these loads no longer
    // keep buffer_delete from freeing the buffers.
    if (!request->isSave) {
        for (BufferAsyncEntry* entry = request->entries; entry; entry = entry->next)
            ReleaseLoad(entry, true);
    }
    *asyncLoad = DsMap_CreateFromPairs(3, "id", double(request->id), static_cast<const char*>(nullptr), "status",
                                       double(request->result), static_cast<const char*>(nullptr), "error",
                                       double(request->error), static_cast<const char*>(nullptr));
    return ASYNC_EVENT_SAVE_LOAD;
}

int32_t CountEntries(const BufferAsyncEntry* entry)
{
    int32_t count = 0;
    for (; entry; entry = entry->next)
        ++count;
    return count;
}

// A load group may not take files of the program's own.
bool MixesBundleFiles(const BufferAsyncEntry* entries, int32_t count)
{
    // A single load may come from the bundle. From two files on, one bundle file is enough to
    // refuse the group, even when all of them are in the bundle.
    if (count < 2)
        return false;
    for (const BufferAsyncEntry* entry = entries; entry; entry = entry->next) {
        Console_Printf("LOAD: checking file %s\n", entry->fileName);
        if (LoadSave_FileExistsInBundle(entry->fileName))
            return true;
    }
    return false;
}

// Turns the collected list into a request and returns its id, or -1 when a load group is refused.
// Only one of the two lists may be filled: BufferAsync_Save and BufferAsync_Load do not check this
// themselves, so BufferAsync_MaySave or BufferAsync_MayLoad has to be asked first.
int32_t Submit(bool save, const char* name, bool fromGroup)
{
    BufferAsyncEntry* entries = save ? g_Group.saves : g_Group.loads;
    // Detached before anything can fail, so the next save or load starts a fresh list and no entry
    // has two owners.
    g_Group.saves = nullptr;
    g_Group.loads = nullptr;
    if (!save) {
        const int32_t count = CountEntries(entries);
        if (MixesBundleFiles(entries, count)) {
            Console_Printf("LOAD: numFiles %d, numBundleFiles %d\n", count, 1);
            // No request takes these entries over, so they are freed here, which also gives back
            // the buffer references.
            FreeEntries(entries);
            Error_Print("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
        Console_Printf("LOAD: numFiles %d, numBundleFiles %d\n", count, 0);
    }
    auto* request = new ASYNC_SAVE_LOAD_REQ_CONTEXT(save, entries, name, fromGroup);
    return request->id;
}

// Submits at once outside a group; -1 inside one (the entry waits for the group's end).
int32_t SubmitUnlessGrouped(bool save)
{
    return g_Group.name ? -1 : Submit(save, "default", false);
}

bool MixesWith(const BufferAsyncEntry* other)
{
    if (!other)
        return false;
    Error_Print("mixing async save and loads in the same group");
    return true;
}

void ReplaceText(char** slot, const char* text)
{
    // The old text is freed before the new one is copied, so text must not point into the slot's
    // own string.
    MemoryManager_Free(*slot);
    *slot = String_Duplicate(text ? text : "");
}

// The absolute form with "." and ".." folded, links not followed.
std::string NormalPath(const char* path)
{
    return host::NormalAbsolutePath(path);
}

// The integer options and where each is kept.
int32_t* IntegerOption(const char* option)
{
    // The table holds addresses inside g_Group, which stay valid because BufferAsync_Reset assigns
    // to the same object.
    GroupOptions& options = g_Group.options;
    const struct {
        const char* name;
        int32_t* slot;
    } kIntegers[] = {{"savepadindex", &options.savePadIndex},
                     {"saveslotsize", &options.saveSlotSize},
                     {"vita_outofspace_msg", &options.outOfSpaceMessage},
                     {"accountindex", &options.accountIndex},
                     {"ps_create_backup", &options.createBackup}};
    for (const auto& integer : kIntegers) {
        if (strcmp(option, integer.name) == 0)
            return integer.slot;
    }
    return nullptr;
}

}  // namespace

// Takes over the entry list but copies the group name, so the caller keeps its own string. Work is
// hooked in as the poll callback and Result as the one that makes the event.
ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(bool save, BufferAsyncEntry* list, const char* groupName,
                                                         bool fromGroup)
    : HTTP_REQ_CONTEXT(nullptr, 0, Result, nullptr, nullptr, true),
      entries(list),
      name(String_Duplicate(groupName)),
      isSave(save),
      group(fromGroup)
{
    pollCallback = Work;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT()
{
    FreeEntries(entries);
    MemoryManager_Free(name);
}

void BufferAsync_Reset()
{
    FreeEntries(g_Group.saves);
    FreeEntries(g_Group.loads);
    MemoryManager_Free(g_Group.name);
    MemoryManager_Free(g_Group.options.subtitle);
    MemoryManager_Free(g_Group.options.slotTitle);
    // Assigning a fresh group nulls the pointers just freed and restores the defaults, an account
    // index of -1 among them.
    g_Group = AsyncGroup();
}

void BufferAsync_AllowTemporaryLocation(const char* text)
{
    if (!text || !*text)
        return;
    // Both sides are compared in normal form, so ".." cannot disguise the place: with a save area
    // of /s, the text /s/../x becomes /x and does not count as below it.
    const std::string path = NormalPath(text);
    const char* save = GetSavePrePend();
    const bool underSave = save && *save && Path_IsUnder(path.c_str(), NormalPath(save).c_str(), nullptr);
    const bool underTemp = g_TempDirectory && *g_TempDirectory &&
        Path_IsUnder(path.c_str(), NormalPath(g_TempDirectory).c_str(), nullptr);
    if (!underSave && !underTemp) {
        Console_Printf("temprloc '%s' refused: only the save area or the temporary folder may be used\n", text);
        return;
    }
    FileSandbox_AddPath(&g_FileSandboxWrite, path.c_str(), true);
}

bool BufferAsync_MaySave()
{
    return !MixesWith(g_Group.loads);
}

bool BufferAsync_MayLoad()
{
    return !MixesWith(g_Group.saves);
}

int32_t BufferAsync_Save(const IBuffer* buffer, const char* fileName, int32_t offset, int32_t size)
{
    // Only bytes of the buffer are taken, however the range was given.
    const int32_t start = std::clamp(offset, 0, buffer->size);
    // With a 10-byte buffer, offset 8 and size 5 give start 8 and length 2; offset 12 gives start
    // 10 and length 0.
    const int32_t length = size < 0 ? buffer->size - start : std::min(size, buffer->size - start);
    BufferAsyncEntry* entry = NewEntry(fileName);
    // The extra byte keeps the request above zero for an empty range, and widening first keeps the
    // sum from overflowing.
    entry->data = static_cast<uint8_t*>(LX_ALLOC(uint64_t(length) + 1, false));
    if (length > 0)
        memcpy(entry->data, buffer->data + start, size_t(length));
    entry->size = length;
    entry->offset = start;
    // New entries go to the front, so a request handles its files in the reverse of the order they
    // were asked for.
    entry->next = g_Group.saves;
    g_Group.saves = entry;
    return SubmitUnlessGrouped(true);
}

int32_t BufferAsync_Load(int32_t handle, const char* fileName, int32_t offset, int32_t size)
{
    // The handle must name a live buffer, as the pointer is used directly. The count makes
    // buffer_delete refuse the buffer until ReleaseLoad takes it back.
    ++Buffer_Get(handle)->refCount;
    BufferAsyncEntry* entry = NewEntry(fileName);
    entry->handle = handle;
    entry->generation = Buffer_Generation(handle);
    entry->offset = offset;
    entry->size = size;
    entry->next = g_Group.loads;
    g_Group.loads = entry;
    return SubmitUnlessGrouped(false);
}

void BufferAsync_GroupBegin(const char* name)
{
    if (g_Group.name) {
        Error_Print("only one buffer group at a time");
        return;
    }
    // The name becomes the folder part of the group's paths. An empty name passes this test.
    if (!name || strpbrk(name, " \t\r\n\\/")) {
        Error_Print("Group name should not contain whitespace or slash characters.");
        return;
    }
    g_Group.name = String_Duplicate(name);
}

int32_t BufferAsync_GroupEnd()
{
    if (!g_Group.name) {
        Error_Print("no matching buffer_group_begin");
        return -1;
    }
    // An empty group stays open after the message, so entries can still be added and the group
    // ended again.
    if (!g_Group.saves && !g_Group.loads) {
        Error_Print("no content in group to save");
        return -1;
    }
    // The group is closed before the submission, which may report an error.
    ScopedText name(g_Group.name);
    g_Group.name = nullptr;
    // Of the options only the account index returns to its default here; the others last until
    // they are set again or BufferAsync_Reset runs.
    g_Group.options.accountIndex = -1;
    return Submit(g_Group.saves != nullptr, name.text, true);
}

BufferAsyncOption BufferAsync_OptionKind(const char* option)
{
    if (strcmp(option, "subtitle") == 0 || strcmp(option, "slottitle") == 0)
        return BUFFER_ASYNC_OPTION_TEXT;
    if (strcmp(option, "showdialog") == 0)
        return BUFFER_ASYNC_OPTION_FLAG;
    if (strcmp(option, "temprloc") == 0)
        return BUFFER_ASYNC_OPTION_LOCATION;
    return IntegerOption(option) ? BUFFER_ASYNC_OPTION_INTEGER : BUFFER_ASYNC_OPTION_UNKNOWN;
}

void BufferAsync_SetTextOption(const char* option, const char* text)
{
    // The second letter tells "subtitle" from "slottitle", so call this only for options that
    // BufferAsync_OptionKind reports as text.
    ReplaceText(option[1] == 'u' ? &g_Group.options.subtitle : &g_Group.options.slotTitle, text);
}

void BufferAsync_SetShowDialog(bool show)
{
    g_Group.options.showDialog = show;
}

void BufferAsync_SetIntegerOption(const char* option, int32_t value)
{
    // A name missing from the table is ignored.
    if (int32_t* slot = IntegerOption(option))
        *slot = value;
}
