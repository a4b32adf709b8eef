// The records of the extension packages the game data describes: packages,
// their files, the files' functions, and the packages' options. Every text
// is a private copy; a setter frees the text it replaces.
#pragma once

#include <cstdint>

class CExtensionPackage;

// Argument and return types of an extension function.
constexpr int32_t EXTENSION_TYPE_STRING = 1;
constexpr int32_t EXTENSION_TYPE_REAL = 2;
constexpr int32_t EXTENSION_MAX_ARGUMENTS = 16;

// Option kinds.
constexpr int32_t EXTENSION_OPTION_BOOL = 0;
constexpr int32_t EXTENSION_OPTION_NUMBER = 1;
constexpr int32_t EXTENSION_OPTION_STRING = 2;

// Replaces a record's text with a copy of another (null for none).
void Extension_SetText(char** slot, const char* text);

// An owning array of records; resizing deletes the records past the new
// count and fills new slots with default records.
template <typename Record>
class CExtensionArray {
public:
    CExtensionArray() = default;
    ~CExtensionArray() { Resize(0); }
    CExtensionArray(const CExtensionArray&) = delete;
    CExtensionArray& operator=(const CExtensionArray&) = delete;

    // A negative count counts as 0.
    void Resize(int32_t newCount);
    // Null out of range.
    Record* At(int32_t index) const { return index >= 0 && index < count ? items[index] : nullptr; }

    Record** items = nullptr;
    int32_t count = 0;
};

class CExtensionFunction {
public:
    CExtensionFunction() = default;
    virtual ~CExtensionFunction();
    CExtensionFunction(const CExtensionFunction&) = delete;
    CExtensionFunction& operator=(const CExtensionFunction&) = delete;

    // Types past the 16th read as real and are not stored.
    int32_t GetArgumentType(int32_t index) const;
    void SetArgumentType(int32_t index, int32_t type);

    char* name = nullptr;
    char* externalName = nullptr;
    int32_t kind = 0;
    int32_t id = 0;
    int32_t argumentCount = -1;
    int32_t argumentTypes[EXTENSION_MAX_ARGUMENTS] = {
        EXTENSION_TYPE_REAL, EXTENSION_TYPE_REAL, EXTENSION_TYPE_REAL, EXTENSION_TYPE_REAL,
        EXTENSION_TYPE_REAL, EXTENSION_TYPE_REAL, EXTENSION_TYPE_REAL, EXTENSION_TYPE_REAL,
        EXTENSION_TYPE_REAL, EXTENSION_TYPE_REAL, EXTENSION_TYPE_REAL, EXTENSION_TYPE_REAL,
        EXTENSION_TYPE_REAL, EXTENSION_TYPE_REAL, EXTENSION_TYPE_REAL, EXTENSION_TYPE_REAL};
    int32_t returnType = EXTENSION_TYPE_REAL;
    // Set by the start-up for functions of library files.
    CExtensionPackage* package = nullptr;
};

class CExtensionFile {
public:
    CExtensionFile() = default;
    virtual ~CExtensionFile();
    CExtensionFile(const CExtensionFile&) = delete;
    CExtensionFile& operator=(const CExtensionFile&) = delete;

    // Resets the texts and deletes the functions.
    void Clear();

    char* fileName = nullptr;
    int32_t kind = 0;
    char* initFunction = nullptr;
    char* finalFunction = nullptr;
    CExtensionArray<CExtensionFunction> functions;
};

class CExtensionOption {
public:
    CExtensionOption() = default;
    virtual ~CExtensionOption();
    CExtensionOption(const CExtensionOption&) = delete;
    CExtensionOption& operator=(const CExtensionOption&) = delete;

    char* name = nullptr;
    char* value = nullptr;
    int32_t kind = EXTENSION_OPTION_BOOL;
};

class CExtensionPackage {
public:
    // Labelled "temp" and a random number below 999 until the loader sets it.
    CExtensionPackage();
    virtual ~CExtensionPackage();
    CExtensionPackage(const CExtensionPackage&) = delete;
    CExtensionPackage& operator=(const CExtensionPackage&) = delete;

    char* label = nullptr;
    char* name = nullptr;
    char* thirdString = nullptr;
    CExtensionArray<CExtensionFile> files;
    CExtensionArray<CExtensionOption> options;
};
