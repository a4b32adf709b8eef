#include "Files/Support/Ini/IniFile.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/Value/RValue.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

bool IsBlank(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == ';';
}

char* CopyRange(const char* start, size_t count)
{
    auto* copy = static_cast<char*>(LX_ALLOC(count + 1, false));
    memcpy(copy, start, count);
    copy[count] = '\0';
    return copy;
}

void FreeKey(IniKey* key)
{
    MemoryManager_Free(key->name);
    MemoryManager_Free(key->value);
    delete key;
}

void FreeSection(IniSection* section)
{
    while (IniKey* key = section->keys) {
        section->keys = key->next;
        FreeKey(key);
    }
    MemoryManager_Free(section->name);
    delete section;
}

// A value holding '"' is written between apostrophes so that it reads back
// whole; the reader takes either quote.
char Quote(const char* value)
{
    return strchr(value, '"') && !strchr(value, '\'') ? '\'' : '"';
}

}  // namespace

IniFile::IniFile() = default;

IniFile::IniFile(const char* name, bool load)
{
    fileName = name ? String_Duplicate(name) : nullptr;
    if (load)
        LoadText();
    Parse();
}

IniFile::~IniFile()
{
    while (IniSection* section = sections) {
        sections = section->next;
        FreeSection(section);
    }
    MemoryManager_Free(fileName);
    MemoryManager_Free(text);
}

bool IniFile::LoadText()
{
    if (!fileName)
        return false;
    MemoryManager_Free(text);
    if (!sandboxed) {
        text = reinterpret_cast<char*>(LoadSave_ReadWholeFile(fileName, &length));
        return text != nullptr;
    }
    // A file of the save area that cannot be read hides the program's own
    // as one that can would.
    if (LoadSave_SaveFilePresent(fileName)) {
        text = reinterpret_cast<char*>(LoadSave_ReadSaveFile(fileName, &length));
        unreadable = !text;
    } else {
        text = reinterpret_cast<char*>(LoadSave_ReadBundleFile(fileName, &length));
        unreadable = !text && LoadSave_BundleFilePresent(fileName);
    }
    return text != nullptr;
}

bool IniFile::SetText(const char* newText)
{
    MemoryManager_Free(text);
    text = String_Duplicate(newText ? newText : "");
    length = int32_t(strlen(text));
    return Parse();
}

void IniFile::SkipBlanks()
{
    while (!AtEnd() && IsBlank(text[position])) {
        const char c = text[position];
        if (c == '#' || c == ';') {
            while (!AtEnd() && text[position] != '\r' && text[position] != '\n')
                ++position;
            if (!AtEnd() && text[position] == '\r') {
                ++position;
                ++lineCount;
            }
            if (!AtEnd() && text[position] == '\n') {
                ++position;
                ++lineCount;
            }
            continue;
        }
        if (c == '\r' || c == '\n')
            ++lineCount;
        ++position;
    }
}

IniSection* IniFile::ReadSection()
{
    SkipBlanks();
    while (!AtEnd() && text[position] != '[')
        ++position;
    if (AtEnd())
        return nullptr;
    const int32_t start = position + 1;
    const void* close = memchr(text + start, ']', size_t(length - start));
    if (!close) {
        position = length;
        return nullptr;
    }
    const int32_t end = int32_t(static_cast<const char*>(close) - text);
    auto* section = new IniSection{nullptr, nullptr, CopyRange(text + start, size_t(end - start))};
    position = end + 1;
    return section;
}

IniKey* IniFile::ReadEntry()
{
    SkipBlanks();
    if (AtEnd() || text[position] == '[')
        return nullptr;
    const int32_t keyStart = position;
    const void* equals = memchr(text + keyStart, '=', size_t(length - keyStart));
    if (!equals) {
        position = length;
        return nullptr;
    }
    int32_t keyEnd = int32_t(static_cast<const char*>(equals) - text);
    position = keyEnd + 1;
    while (keyEnd > keyStart && IsBlank(text[keyEnd - 1]))
        --keyEnd;

    const int32_t linesBefore = lineCount;
    SkipBlanks();
    if (lineCount != linesBefore)
        return nullptr;

    int32_t valueStart = position;
    int32_t valueEnd;
    const char quote = AtEnd() ? '\0' : text[position];
    if (quote == '"' || quote == '\'') {
        valueStart = ++position;
        while (!AtEnd() && text[position] != quote && text[position] != '\r' && text[position] != '\n')
            ++position;
        valueEnd = position;
        if (!AtEnd() && text[position] == quote) {
            while (!AtEnd() && text[position] != '\r' && text[position] != '\n')
                ++position;
        }
    } else {
        while (!AtEnd() && !strchr(";#\r\n", text[position]))
            ++position;
        valueEnd = position;
        while (valueEnd > valueStart && (text[valueEnd - 1] == ' ' || text[valueEnd - 1] == '\t'))
            --valueEnd;
    }
    return new IniKey{nullptr, CopyRange(text + keyStart, size_t(keyEnd - keyStart)),
                      CopyRange(text + valueStart, size_t(valueEnd - valueStart))};
}

bool IniFile::Parse()
{
    if (!text && !LoadText())
        return false;
    position = length > 2 && memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    lineCount = 0;
    IniSection* current = ReadSection();
    if (current) {
        current->next = sections;
        sections = current;
    }
    while (current && !AtEnd()) {
        if (IniKey* key = ReadEntry()) {
            key->next = current->keys;
            current->keys = key;
            continue;
        }
        if (AtEnd() || text[position] != '[')
            continue;
        current = ReadSection();
        if (current) {
            current->next = sections;
            sections = current;
        }
    }
    MemoryManager_Free(text);
    text = nullptr;
    return true;
}

IniSection* IniFile::FindSection(const char* section) const
{
    for (IniSection* s = sections; s; s = s->next) {
        if (strcmp(s->name, section) == 0)
            return s;
    }
    return nullptr;
}

IniKey* IniFile::FindKey(const char* section, const char* key) const
{
    const IniSection* s = FindSection(section);
    for (IniKey* k = s ? s->keys : nullptr; k; k = k->next) {
        if (strcmp(k->name, key) == 0)
            return k;
    }
    return nullptr;
}

bool IniFile::WriteString(const char* section, const char* key, const char* value)
{
    dirty = 1;
    if (!section || !key)
        return false;
    if (strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (strcmp(key, "INI_FILE_FLUSH") == 0 && value && strcmp(value, "NOW") == 0)
            MemoryManager_Free(Serialise());
        return true;
    }
    IniKey* found = FindKey(section, key);
    if (!found) {
        IniSection* s = FindSection(section);
        if (!s) {
            s = new IniSection{sections, nullptr, String_Duplicate(section)};
            sections = s;
        }
        found = new IniKey{s->keys, String_Duplicate(key), nullptr};
        s->keys = found;
    }
    MemoryManager_Free(found->value);
    found->value = String_Duplicate(value ? value : "");
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key)
{
    IniSection* s = FindSection(section);
    for (IniKey** link = s ? &s->keys : nullptr; link && *link; link = &(*link)->next) {
        if (strcmp((*link)->name, key) == 0) {
            IniKey* removed = *link;
            *link = removed->next;
            FreeKey(removed);
            dirty = 1;
            return true;
        }
    }
    return false;
}

bool IniFile::DeleteSection(const char* section)
{
    for (IniSection** link = &sections; *link; link = &(*link)->next) {
        if (strcmp((*link)->name, section) == 0) {
            IniSection* removed = *link;
            *link = removed->next;
            FreeSection(removed);
            dirty = 1;
            return true;
        }
    }
    return false;
}

char* IniFile::Serialise()
{
    size_t size = 1;
    for (const IniSection* s = sections; s; s = s->next) {
        size += strlen(s->name) + 4;
        for (const IniKey* k = s->keys; k; k = k->next)
            size += strlen(k->name) + strlen(k->value) + 5;
    }
    auto* out = static_cast<char*>(LX_ALLOC(size, false));
    char* at = out;
    for (const IniSection* s = sections; s; s = s->next) {
        at += sprintf(at, "[%s]\r\n", s->name);
        for (const IniKey* k = s->keys; k; k = k->next)
            at += sprintf(at, "%s=%c%s%c\r\n", k->name, Quote(k->value), k->value, Quote(k->value));
    }
    *at = '\0';
    if (dirty && fileName)
        Write(out, int32_t(at - out));
    return out;
}

// The changes stay marked until the file holds them: a close after a flush
// that failed writes again.
void IniFile::Write(const char* serialised, int32_t size)
{
    const bool written = sandboxed ? LoadSave_WriteFile(fileName, serialised, size)
                                   : LoadSave_WriteWholeFile(fileName, serialised, size);
    if (!written) {
        if (sandboxed)
            LoadSave_ReportFailedSaveOf(fileName);
        else
            LoadSave_ReportFailedSave(fileName);
        return;
    }
    dirty = 0;
}
