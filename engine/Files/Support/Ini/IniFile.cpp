/*
 * Turns INI text into linked lists of sections and keys, answers lookups by name, and builds the
 * text again for the caller and the file. Parse takes the text at a moving position, adding each
 * section and key through Link, and frees the text at its end; from then on the lists are the
 * data. Each list has a multimap beside it whose keys are views of the entries' own names, so Link
 * and Unlink must change both together and a name must stay in place while its entry is indexed.
 * Changes set dirty, which Serialise needs before it writes a named file.
 */
#include "Files/Support/Ini/IniFile.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "Files/Code/Value/RValue.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

// The comment marks count as blanks, so one test serves for skipping and trimming; SkipBlanks
// passes over the rest of a comment itself.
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

// The key names go before the index that holds views of them. Destroying a multimap compares no
// keys, so those views are not read again.
void FreeSection(IniSection* section)
{
    while (IniKey* key = section->keys) {
        section->keys = key->next;
        FreeKey(key);
    }
    MemoryManager_Free(section->name);
    delete section;
}

// The entry of the name that is found: the last one added.
template <typename Entry>
typename IniIndex<Entry>::const_iterator Newest(const IniIndex<Entry>& index, std::string_view name)
{
    // Equal names sit in the multimap in the order they were added, so the one before upper_bound
    // is the latest. With a, b, b stored, b gives the second b; aa lands on a, whose name differs,
    // and gives end().
    auto it = index.upper_bound(name);
    if (it == index.begin() || std::prev(it)->first != name)
        return index.end();
    return std::prev(it);
}

// Puts the entry at the front of its list and in the index; counts it when
// its name was there already.
template <typename Entry>
void Link(Entry** head, IniIndex<Entry>* index, int32_t* repeats, Entry* entry)
{
    entry->prev = nullptr;
    entry->next = *head;
    if (*head)
        (*head)->prev = entry;
    *head = entry;
    // Looked up before the insertion, or the entry would find itself. Three entries of one name
    // leave repeats at 2.
    if (index->find(std::string_view(entry->name)) != index->end())
        ++*repeats;
    index->emplace(std::string_view(entry->name), entry);
}

// Takes the entry the index points at out of its list and the index.
template <typename Entry>
Entry* Unlink(Entry** head, IniIndex<Entry>* index, int32_t* repeats, typename IniIndex<Entry>::const_iterator at)
{
    // Erased before the lookup, so a hit is another entry of the name: going from two to one
    // brings repeats from 1 to 0. The caller owns the entry returned and frees it.
    Entry* entry = at->second;
    index->erase(at);
    if (index->find(std::string_view(entry->name)) != index->end())
        --*repeats;
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        *head = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    return entry;
}

// Entries that share a name go out in the order they were added, each in
// the place of another of the name: reading puts the last one written
// first, so the one found stays the one found. Without repeats every entry
// goes out as it is.
template <typename Entry>
class InPlaceOrder {
public:
    // Keeps a reference to the index, which must outlive this object and stay unchanged while it
    // is in use.
    InPlaceOrder(const IniIndex<Entry>& index, int32_t repeats) : m_index(index), m_repeats(repeats) { }

    // Call it once for each slot, in list order. If x was added as 1 and then 2, the list holds 2,
    // 1: the first slot gives 1 and the second 2. Reading adds them in that order again, so 2 is
    // found as before.
    const Entry* Next(const Entry* slot)
    {
        if (m_repeats == 0)
            return slot;
        const std::string_view name(slot->name);
        auto cursor = m_cursors.find(name);
        if (cursor == m_cursors.end())
            cursor = m_cursors.emplace(name, m_index.lower_bound(name)).first;
        // The list and the index hold the same entries, so a name has as many slots as index
        // entries and its cursor does not run into the next name.
        return (cursor->second++)->second;
    }

private:
    const IniIndex<Entry>& m_index;
    int32_t m_repeats;
    std::map<std::string_view, typename IniIndex<Entry>::const_iterator, std::less<>> m_cursors;
};

// The quote a value is written between, or '\0' when it goes without one.
char QuoteOf(const char* value)
{
    // The format has no escapes, so the mark chosen must not occur in the value: one holding a
    // double quote goes between single ones, and one holding both kinds goes bare.
    if (!strchr(value, '"'))
        return '"';
    if (!strchr(value, '\''))
        return '\'';
    return '\0';
}

// What reading takes whole without quotes: no blank, '#' or ';' before it,
// no comment or line break in it, no space or tab after it.
bool ReadsBackBare(const char* value)
{
    const size_t size = strlen(value);
    // A quote mark in front would be read as the opening of a quoted value. Testing size first
    // also keeps value[size - 1] below within the text.
    if (size == 0 || IsBlank(value[0]) || value[0] == '"' || value[0] == '\'')
        return false;
    if (strpbrk(value, ";#\r\n"))
        return false;
    return value[size - 1] != ' ' && value[size - 1] != '\t';
}

const char* SectionUnwritable(const char* section)
{
    // Reading ends a section name at the first ']'.
    return strchr(section, ']') ? "a section name cannot hold ']'" : nullptr;
}

const char* KeyUnwritable(const char* key)
{
    const size_t size = strlen(key);
    if (strchr(key, '='))
        return "a key name cannot hold '='";
    // ReadEntry skips blanks ahead of a key and takes a '[' there as the next section header.
    if (size > 0 && (IsBlank(key[0]) || key[0] == '['))
        return "a key name cannot start with a blank, '#', ';' or '['";
    if (size > 0 && IsBlank(key[size - 1]))
        return "a key name cannot end with a blank, '#' or ';'";
    return nullptr;
}

const char* ValueUnwritable(const char* value)
{
    // Reading ends a value at a line break even between quotes.
    if (strpbrk(value, "\r\n"))
        return "a value cannot hold a line break";
    if (QuoteOf(value) == '\0' && !ReadsBackBare(value))
        return "a value holding both quote marks cannot start or end with a blank or hold '#' or ';'";
    return nullptr;
}

}  // namespace

const char* IniFile_Unwritable(const char* section, const char* key, const char* value)
{
    if (const char* why = SectionUnwritable(section))
        return why;
    if (const char* why = KeyUnwritable(key))
        return why;
    // The texts returned are literals, not to be freed. A null value is judged as the empty one
    // WriteString stores for it.
    return ValueUnwritable(value ? value : "");
}

IniFile::IniFile() = default;

// sandboxed is still false here, so the name is read as a plain path. An INI for the save area is
// made empty, given its name and flag, and then parsed, as IniFile_Open does.
IniFile::IniFile(const char* name, bool load)
{
    fileName = name ? String_Duplicate(name) : nullptr;
    if (load)
        LoadText();
    Parse();
}

// Writes nothing: changes that should reach the file must go through Serialise first.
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
        // A file in neither place leaves unreadable false, which sets a missing file apart from
        // one that failed to load.
        unreadable = !text && LoadSave_BundleFilePresent(fileName);
    }
    return text != nullptr;
}

bool IniFile::SetText(const char* newText)
{
    MemoryManager_Free(text);
    text = String_Duplicate(newText ? newText : "");
    // Must match the text, since AtEnd goes by length and not by the NUL. Sections already held
    // stay; the parsed ones go in front of them.
    length = int32_t(strlen(text));
    return Parse();
}

void IniFile::SkipBlanks()
{
    // Each '\r' and each '\n' adds one to lineCount, so "\r\n" adds two. ReadEntry just compares
    // the count before and after to see whether a break was crossed.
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

// Takes over the name, which FreeSection frees later. A name already present gets a second
// section, not a merged one.
IniSection* IniFile::AddSection(char* name)
{
    auto* section = new IniSection{nullptr, nullptr, name};
    Link(&sections, &m_index, &m_repeats, section);
    return section;
}

IniSection* IniFile::ReadSection()
{
    SkipBlanks();
    // Whatever stands before the next '[' is passed over, so entries ahead of the first header are
    // dropped.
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
    position = end + 1;
    return AddSection(CopyRange(text + start, size_t(end - start)));
}

// False means the end, a section header, or a key with no value on its line. Parse tells them
// apart by where position stands.
bool IniFile::ReadEntry(IniSection* section)
{
    SkipBlanks();
    if (AtEnd() || text[position] == '[')
        return false;
    const int32_t keyStart = position;
    const void* equals = memchr(text + keyStart, '=', size_t(length - keyStart));
    if (!equals) {
        position = length;
        return false;
    }
    int32_t keyEnd = int32_t(static_cast<const char*>(equals) - text);
    position = keyEnd + 1;
    while (keyEnd > keyStart && IsBlank(text[keyEnd - 1]))
        --keyEnd;

    // A break crossed here means nothing followed the '=': in "a=", break, "b=1" the key a is
    // dropped and the next call reads b. Serialise writes an empty value as a="", which does read
    // back.
    const int32_t linesBefore = lineCount;
    SkipBlanks();
    if (lineCount != linesBefore)
        return false;

    int32_t valueStart = position;
    int32_t valueEnd;
    const char quote = AtEnd() ? '\0' : text[position];
    if (quote == '"' || quote == '\'') {
        valueStart = ++position;
        while (!AtEnd() && text[position] != quote && text[position] != '\r' && text[position] != '\n')
            ++position;
        valueEnd = position;
        if (!AtEnd() && text[position] == quote) {
            // The rest of the line after the closing mark is ignored: a="1" x gives 1.
            while (!AtEnd() && text[position] != '\r' && text[position] != '\n')
                ++position;
        }
    } else {
        while (!AtEnd() && !strchr(";#\r\n", text[position]))
            ++position;
        valueEnd = position;
        // With the trimming of the key above, "a = 1 ; note" gives the key a and the value 1.
        while (valueEnd > valueStart && (text[valueEnd - 1] == ' ' || text[valueEnd - 1] == '\t'))
            --valueEnd;
    }
    auto* key = new IniKey{nullptr, CopyRange(text + keyStart, size_t(keyEnd - keyStart)),
                           CopyRange(text + valueStart, size_t(valueEnd - valueStart))};
    Link(&section->keys, &section->index, &section->repeats, key);
    return true;
}

bool IniFile::Parse()
{
    if (!text && !LoadText())
        return false;
    // Passes over a UTF-8 byte order mark.
    position = length > 2 && memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    lineCount = 0;
    IniSection* current = ReadSection();
    while (current && !AtEnd()) {
        if (ReadEntry(current))
            continue;
        // Anywhere else short of the end, a key without a value was dropped and the same section
        // goes on. An unclosed header makes current null and ends the loop.
        if (!AtEnd() && text[position] == '[')
            current = ReadSection();
    }
    // With text null again, another Parse would load the file anew.
    MemoryManager_Free(text);
    text = nullptr;
    return true;
}

IniSection* IniFile::FindSection(const char* section) const
{
    const auto found = Newest(m_index, section);
    return found == m_index.end() ? nullptr : found->second;
}

IniKey* IniFile::FindKey(const char* section, const char* key) const
{
    // Searches just the newest section of the name; keys in an older section that shares it are
    // not found.
    const IniSection* s = FindSection(section);
    if (!s)
        return nullptr;
    const auto found = Newest(s->index, key);
    return found == s->index.end() ? nullptr : found->second;
}

bool IniFile::WriteString(const char* section, const char* key, const char* value)
{
    // Set ahead of the command below, so that a flush makes Serialise write a named file even when
    // nothing was changed.
    dirty = 1;
    if (!section || !key)
        return false;
    if (strcmp(section, "SYSTEM_COMMAND") == 0) {
        // Serialise is called for its write to the file, and the text it returns is dropped. Other
        // keys under this section name are accepted without being stored.
        if (strcmp(key, "INI_FILE_FLUSH") == 0 && value && strcmp(value, "NOW") == 0)
            MemoryManager_Free(Serialise());
        return true;
    }
    IniKey* found = FindKey(section, key);
    if (!found) {
        IniSection* s = FindSection(section);
        if (!s)
            s = AddSection(String_Duplicate(section));
        // Linked with a null value, which must be replaced before returning: Serialise takes
        // strlen of each value.
        found = new IniKey{nullptr, String_Duplicate(key), nullptr};
        Link(&s->keys, &s->index, &s->repeats, found);
    }
    MemoryManager_Free(found->value);
    found->value = String_Duplicate(value ? value : "");
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key)
{
    IniSection* s = FindSection(section);
    // The empty iterator only fills the place when there is no section; s is tested first, so it
    // is not compared.
    const auto found = s ? Newest(s->index, key) : IniIndex<IniKey>::const_iterator{};
    if (!s || found == s->index.end())
        return false;
    // Unlink still reads the name, so freeing comes last. If the name was repeated, the entry
    // added before this one is now the one found.
    FreeKey(Unlink(&s->keys, &s->index, &s->repeats, found));
    dirty = 1;
    return true;
}

bool IniFile::DeleteSection(const char* section)
{
    const auto found = Newest(m_index, section);
    if (found == m_index.end())
        return false;
    FreeSection(Unlink(&sections, &m_index, &m_repeats, found));
    dirty = 1;
    return true;
}

char* IniFile::Serialise()
{
    // One for the NUL; 4 per section for the brackets and line break; 5 per key for '=', two
    // quotes and the line break. Section a with b set to 1 needs 1 + 5 + 7 = 13 bytes. Trading
    // places does not change the sum.
    size_t size = 1;
    for (const IniSection* s = sections; s; s = s->next) {
        size += strlen(s->name) + 4;
        for (const IniKey* k = s->keys; k; k = k->next)
            size += strlen(k->name) + strlen(k->value) + 5;
    }
    auto* out = static_cast<char*>(LX_ALLOC(size, false));
    char* at = out;
    InPlaceOrder<IniSection> sectionOrder(m_index, m_repeats);
    for (const IniSection* slot = sections; slot; slot = slot->next) {
        const IniSection* s = sectionOrder.Next(slot);
        at += sprintf(at, "[%s]\r\n", s->name);
        // Made from s, the section going out, and not from slot, whose place it takes: keys stay
        // with their own section.
        InPlaceOrder<IniKey> keyOrder(s->index, s->repeats);
        for (const IniKey* keySlot = s->keys; keySlot; keySlot = keySlot->next) {
            const IniKey* k = keyOrder.Next(keySlot);
            const char quote = QuoteOf(k->value);
            if (quote)
                at += sprintf(at, "%s=%c%s%c\r\n", k->name, quote, k->value, quote);
            else
                at += sprintf(at, "%s=%s\r\n", k->name, k->value);
        }
    }
    *at = '\0';
    // The size leaves out the NUL, so the file gets just the text. The caller gets the text
    // whether or not it was written.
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
    // Cleared here and not in Serialise, as just this point knows that the write succeeded.
    dirty = 0;
}
