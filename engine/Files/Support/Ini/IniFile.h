// An INI file parsed whole into sections and keys, changed in memory and
// written back whole. Names compare byte-exact and case-sensitive. The lists
// keep the order parsing gives them (new entries at the front); an index by
// name beside each list finds an entry without walking it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>

struct IniKey {
    IniKey* next;
    char* name;
    char* value;
    IniKey* prev = nullptr;
    // A write of it that will not read back was reported.
    bool reported = false;
};

// Every entry of a name, in the order they were added: the last is the one
// found, the first in list order.
template <typename Entry>
using IniIndex = std::multimap<std::string_view, Entry*, std::less<>>;

struct IniSection {
    IniSection* next;
    IniKey* keys;  // new keys go to the front
    char* name;
    IniSection* prev = nullptr;
    IniIndex<IniKey> index{};
    // Keys added while their name was already there.
    int32_t repeats = 0;
};

// Why the entry cannot be written so that it reads back as it is, or null
// when it can: a section name holding ']'; a key name holding '=', starting
// with '[', or starting or ending with a blank, '#' or ';'; a value holding a
// line break, or both quote marks where it cannot go without them.
const char* IniFile_Unwritable(const char* section, const char* key, const char* value);

class IniFile {
public:
    // An empty INI without a name.
    IniFile();
    // Copies the name; with load, reads the text at once. Then parses.
    IniFile(const char* fileName, bool load);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Loads the text when there is none and parses it; false when there was nothing to load.
    bool Parse();
    bool SetText(const char* text);
    IniSection* FindSection(const char* section) const;
    IniKey* FindKey(const char* section, const char* key) const;
    // Stores the value whatever it holds (IniFile_Unwritable tells what
    // will not read back); false, storing nothing, when a name is null.
    bool WriteString(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // The whole INI as a new text (the caller frees it); writes the file when
    // dirty and named, and stays dirty when the write fails (reported).
    // Sections and keys go out in list order, except that entries sharing a
    // name trade places so that they read back in the order they have.
    char* Serialise();

    char* fileName = nullptr;
    int32_t length = 0;
    IniSection* sections = nullptr;  // new sections go to the front
    int32_t position = 0;
    char* text = nullptr;
    int32_t lineCount = 0;
    int32_t dirty = 0;
    // Read from the save area or the program's files and written through the
    // write sandbox (the ini builtins); otherwise the name is a plain path.
    bool sandboxed = false;
    // The sandboxed file is there but could not be read (no permission, too
    // large): nothing was parsed.
    bool unreadable = false;

private:
    bool LoadText();
    // Writes the text to the file; a write that fails is reported.
    void Write(const char* serialised, int32_t size);
    void SkipBlanks();
    // Reads a section header into a new section at the front; null at the end.
    IniSection* ReadSection();
    // Reads an entry into a new key at the front of the section; false when there is none.
    bool ReadEntry(IniSection* section);
    IniSection* AddSection(char* name);
    bool AtEnd() const { return position >= length; }

    IniIndex<IniSection> m_index;
    // Sections added while their name was already there.
    int32_t m_repeats = 0;
};
