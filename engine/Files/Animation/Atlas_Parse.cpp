// The atlas text reader (docs/skeleton-formats.md): pages separated by blank
// lines, each a file name, its size and its regions with indented keys.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Animation/Atlas.h"
#include "Files/Animation/Atlas_Internal.h"
#include "Files/Animation/Skeleton_Error.h"
#include "Files/Animation/Skeleton_Memory.h"

namespace {

// Keeps sums such as position plus size far inside int32_t, so the bounds checks below cannot
// overflow.
constexpr int32_t kLargest = 65535;

// A stretch of the atlas text, not copied and not ended by a zero, so it must be used with its
// length.
struct Text {
    const char* at;
    int32_t length;

    bool Is(const char* word) const { return int32_t(strlen(word)) == length && memcmp(at, word, size_t(length)) == 0; }
};

// The state carried from line to line. A page is open while page is set, and a region while region
// is set; the flags note which keys the open one has had.
struct AtlasReader {
    const char* at;
    const char* end;
    int32_t line;
    const char* directory;
    Atlas* atlas;
    // The page being read stays out of the atlas until its image is made.
    AtlasPage* page;
    // Kept because some faults show only when the page or region ends, and the message should name
    // the line where it began.
    int32_t pageLine;
    int32_t pageFirstRegion;
    bool pageSized;
    int32_t pageWidth;
    int32_t pageHeight;
    AtlasRegion* region;
    int32_t regionLine;
    bool regionPlaced;
    bool regionSized;
    bool regionFullSized;
};

// Returns false so that callers can report and give up in one statement. The attribute lets the
// compiler check the arguments against the format.
bool Fail(const AtlasReader& reader, int32_t line, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool Fail(const AtlasReader&, int32_t line, const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    Skeleton_FormatLastError("atlas line %d: %s", line, message);
    return false;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

Text Trim(Text text)
{
    while (text.length > 0 && IsBlank(text.at[0])) {
        ++text.at;
        --text.length;
    }
    // The carriage return is dropped at the end, so text with Windows line ends reads the same.
    while (text.length > 0 && (IsBlank(text.at[text.length - 1]) || text.at[text.length - 1] == '\r'))
        --text.length;
    return text;
}

bool NextLine(AtlasReader& reader, Text* line)
{
    if (reader.at >= reader.end)
        return false;
    // The last line may lack a newline; it then runs to the end of the text.
    const char* newline = static_cast<const char*>(memchr(reader.at, '\n', size_t(reader.end - reader.at)));
    const char* stop = newline ? newline : reader.end;
    *line = {reader.at, int32_t(stop - reader.at)};
    reader.at = newline ? newline + 1 : reader.end;
    ++reader.line;
    return true;
}

// A whole number from 0 to 65535 at *at, moving past it.
bool ReadNumber(const char** at, const char* end, int32_t* number)
{
    const char* p = *at;
    int32_t value = 0;
    // Stops once the value passes the limit, so a long row of digits cannot overflow: the value
    // never exceeds 65535 * 10 + 9.
    while (p < end && *p >= '0' && *p <= '9' && value <= kLargest)
        value = value * 10 + (*p++ - '0');
    if (p == *at || value > kLargest)
        return false;
    *at = p;
    *number = value;
    return true;
}

bool ReadPair(Text value, int32_t* first, int32_t* second)
{
    const char* p = value.at;
    const char* end = value.at + value.length;
    if (!ReadNumber(&p, end, first))
        return false;
    while (p < end && IsBlank(*p))
        ++p;
    if (p == end || *p++ != ',')
        return false;
    while (p < end && IsBlank(*p))
        ++p;
    // Nothing may follow the second number: "12 , 34" is a pair, "12, 34, 5" is not.
    return ReadNumber(&p, end, second) && p == end;
}

// Names climbing out of the atlas's folder or naming a place of their own
// would let outside text choose which file is read.
bool IsInsideFolder(const char* name)
{
    if (!name[0] || name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':'))
        return false;
    for (const char* part = name;;) {
        const char* stop = part;
        while (*stop && *stop != '/' && *stop != '\\')
            ++stop;
        // Whole parts are compared, so "a..b/c.png" passes and "a/../c.png" does not.
        if (stop - part == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (!*stop)
            return true;
        part = stop + 1;
    }
}

// Closes the open region, if there is one, and checks what can be known only once all its keys are
// read, since they may come in any order.
bool EndRegion(AtlasReader& reader)
{
    AtlasRegion* region = reader.region;
    if (!region)
        return true;
    reader.region = nullptr;
    if (!reader.regionPlaced)
        return Fail(reader, reader.regionLine, "region \"%s\" has no \"position\"", region->name);
    if (!reader.regionSized)
        return Fail(reader, reader.regionLine, "region \"%s\" has no \"size\"", region->name);
    // Without a full size the image counts as untrimmed, so any offset above 0 then fails the
    // check below.
    if (!reader.regionFullSized) {
        region->fullWidth = region->width;
        region->fullHeight = region->height;
    }
    if (region->offsetX + region->width > region->fullWidth || region->offsetY + region->height > region->fullHeight)
        return Fail(reader, reader.regionLine, "region \"%s\": \"offset\" and \"size\" reach past \"full_size\"",
                    region->name);
    return true;
}

// Runs at the end of the page because the page's size may come after its regions, and u and v need
// it.
bool PlaceRegions(AtlasReader& reader)
{
    const double width = reader.pageWidth;
    const double height = reader.pageHeight;
    for (int32_t i = reader.pageFirstRegion; i < reader.atlas->regionCount; ++i) {
        AtlasRegion* region = reader.atlas->regions[i];
        // A turned region swaps its sides on the page. One shown as 30 by 10 at 0, 0 on a page of
        // 100 by 100 covers 10 across and 30 down, so u2 is 0.1 and v2 is 0.3.
        const int32_t across = region->rotated ? region->height : region->width;
        const int32_t down = region->rotated ? region->width : region->height;
        if (region->x + across > reader.pageWidth || region->y + down > reader.pageHeight)
            return Fail(reader, reader.pageLine, "region \"%s\" lies outside page \"%s\"", region->name,
                        reader.page->name);
        region->u = float(region->x / width);
        region->v = float(region->y / height);
        region->u2 = float((region->x + across) / width);
        region->v2 = float((region->y + down) / height);
    }
    return true;
}

// Finishes the open page: checks it, hands it to the atlas, then calls the create hook. With no
// page open it does nothing, so several blank lines in a row are harmless.
bool EndPage(AtlasReader& reader)
{
    if (!EndRegion(reader))
        return false;
    AtlasPage* page = reader.page;
    if (!page)
        return true;
    if (!reader.pageSized)
        return Fail(reader, reader.pageLine, "page \"%s\" has no \"size\"", page->name);
    if (!PlaceRegions(reader))
        return false;
    page->width = reader.pageWidth;
    page->height = reader.pageHeight;
    const size_t folder = strlen(reader.directory);
    const size_t name = strlen(page->name);
    // The closing zero is not written below, so it rests on SKELETON_NEW_ARRAY giving zeroed
    // memory.
    char* path = SKELETON_NEW_ARRAY(char, folder + name + 1);
    if (!path || !Atlas_AppendPage(reader.atlas, page)) {
        MemoryManager_Free(path);
        return Fail(reader, reader.pageLine, "out of memory");
    }
    // The atlas owns the page from here on; leaving it set would make Atlas_Parse free it a second
    // time if a later page fails.
    reader.page = nullptr;
    memcpy(path, reader.directory, folder);
    memcpy(path + folder, page->name, name);
    // The page has its size and atlas by now. The path is freed right after the call, so a hook
    // that needs it longer must copy it.
    Atlas_CallCreateHook(page, path);
    MemoryManager_Free(path);
    return true;
}

bool StartPage(AtlasReader& reader, Text name)
{
    AtlasPage* page = Atlas_NewPage(name.at, name.length);
    if (!page)
        return Fail(reader, reader.line, "out of memory");
    // Stored before the name is checked, so that Atlas_Parse frees the page if the check fails.
    reader.page = page;
    reader.pageLine = reader.line;
    // Regions are appended in reading order, so this page's regions run from here to the end of
    // the array when the page closes.
    reader.pageFirstRegion = reader.atlas->regionCount;
    reader.pageSized = false;
    if (!IsInsideFolder(page->name))
        return Fail(reader, reader.line, "page \"%s\" must name a file inside the atlas's folder", page->name);
    return true;
}

bool StartRegion(AtlasReader& reader, Text name)
{
    if (!EndRegion(reader))
        return false;
    reader.region = Atlas_NewRegion(reader.atlas, reader.page, name.at, name.length);
    if (!reader.region)
        return Fail(reader, reader.line, "out of memory");
    reader.regionLine = reader.line;
    reader.regionPlaced = reader.regionSized = reader.regionFullSized = false;
    return true;
}

bool SplitKey(Text line, Text* key, Text* value)
{
    const char* colon = static_cast<const char*>(memchr(line.at, ':', size_t(line.length)));
    if (!colon)
        return false;
    *key = Trim({line.at, int32_t(colon - line.at)});
    *value = Trim({colon + 1, int32_t(line.at + line.length - colon - 1)});
    return true;
}

bool ReadPageKey(AtlasReader& reader, Text key, Text value)
{
    // Unknown page keys are skipped, so text with further keys still reads.
    if (!key.Is("size"))
        return true;
    if (!ReadPair(value, &reader.pageWidth, &reader.pageHeight) || reader.pageWidth < 1 || reader.pageHeight < 1)
        return Fail(reader, reader.line, "\"size\" of page \"%s\" needs two whole numbers from 1 to 65535",
                    reader.page->name);
    reader.pageSized = true;
    return true;
}

// The least value is 1 for sizes, as an empty image makes no sense, and 0 for positions and
// offsets.
bool ReadRegionPair(AtlasReader& reader, Text value, const char* key, int32_t* first, int32_t* second, int32_t least)
{
    if (ReadPair(value, first, second) && *first >= least && *second >= least)
        return true;
    return Fail(reader, reader.line, "\"%s\" of region \"%s\" needs two whole numbers from %d to 65535", key,
                reader.region->name, least);
}

bool ReadRegionKey(AtlasReader& reader, Text key, Text value)
{
    AtlasRegion* region = reader.region;
    // The assignment both marks the key as read and passes the result on.
    if (key.Is("position"))
        return (reader.regionPlaced = ReadRegionPair(reader, value, "position", &region->x, &region->y, 0));
    if (key.Is("size"))
        return (reader.regionSized = ReadRegionPair(reader, value, "size", &region->width, &region->height, 1));
    if (key.Is("full_size")) {
        reader.regionFullSized = true;
        return ReadRegionPair(reader, value, "full_size", &region->fullWidth, &region->fullHeight, 1);
    }
    if (key.Is("offset"))
        return ReadRegionPair(reader, value, "offset", &region->offsetX, &region->offsetY, 0);
    if (!key.Is("rotated"))
        return true;
    if (!value.Is("true") && !value.Is("false"))
        return Fail(reader, reader.line, "\"rotated\" of region \"%s\" must be true or false", region->name);
    region->rotated = value.Is("true");
    return true;
}

bool ReadLine(AtlasReader& reader, Text raw)
{
    const Text line = Trim(raw);
    if (line.length == 0)
        return EndPage(reader);
    // The first line after a gap is the page's name, whatever its form, even if it is indented or
    // holds a colon.
    if (!reader.page)
        return StartPage(reader, line);
    Text key;
    Text value;
    // Taken from the raw line, as trimming removes the indent. The raw line has at least one
    // character here, because its trimmed form is not empty.
    const bool indented = IsBlank(raw.at[0]);
    // A line at the margin with a colon is a page key and one without is a region name, so a
    // region's name cannot contain a colon.
    if (!indented)
        return SplitKey(line, &key, &value) ? ReadPageKey(reader, key, value) : StartRegion(reader, line);
    if (!reader.region)
        return Fail(reader, reader.line, "an indented key needs a region name above it");
    if (!SplitKey(line, &key, &value))
        return Fail(reader, reader.line, "expected \"key: value\" in region \"%s\"", reader.region->name);
    return ReadRegionKey(reader, key, value);
}

}  // namespace

Atlas* Atlas_Parse(const char* text, int32_t length, const char* directory)
{
    AtlasReader reader{};
    reader.at = text ? text : "";
    // Null text or a length below 1 reads as empty text and gives an atlas without pages.
    reader.end = reader.at + (text && length > 0 ? length : 0);
    reader.directory = directory ? directory : "";
    reader.atlas = Atlas_Create();
    if (!reader.atlas) {
        Skeleton_SetLastErrorText("atlas: out of memory");
        return nullptr;
    }
    Text line;
    bool read = true;
    while (read && NextLine(reader, &line))
        read = ReadLine(reader, line);
    // The last page needs no blank line after it, so it is closed here.
    if (read && EndPage(reader))
        return reader.atlas;
    // A page still held by the reader was never added to the atlas, so Atlas_Dispose would not
    // reach it; it has seen no create hook and gets no dispose hook.
    if (reader.page)
        Atlas_FreePage(reader.page);
    Atlas_Dispose(reader.atlas);
    return nullptr;
}
