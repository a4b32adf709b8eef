// An INI file parsed whole into sections and keys, changed in memory and
// written back whole. Names compare byte-exact and case-sensitive.
#pragma once

#include <cstdint>

struct IniKey {
    IniKey* next;
    char* name;
    char* value;
};

struct IniSection {
    IniSection* next;
    IniKey* keys;  // new keys go to the front
    char* name;
};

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
    // False only when a name is null.
    bool WriteString(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // The whole INI as a new text (the caller frees it); writes the file when
    // dirty and named, and stays dirty when the write fails (reported).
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
    IniSection* ReadSection();
    IniKey* ReadEntry();
    bool AtEnd() const { return position >= length; }
};
