/*
 * Manages the memory behind the extension records: the texts are private copies, and the arrays
 * own the records they point to. Deleting a package therefore releases the whole tree, as its
 * destructor frees its own texts and the array members then delete the files, functions and
 * options.
 */
#include "Files/Extension/Extension_Class.h"

#include <cstdio>

#include "Files/Base/Random.h"
#include "Files/Code/Value/RValue.h"
#include "Platform/MemoryManager.h"

void Extension_SetText(char** slot, const char* text)
{
    // The old text goes before the new one is copied, so the text passed in must not be the slot's
    // own.
    MemoryManager_Free(*slot);
    *slot = text ? String_Duplicate(text) : nullptr;
}

template <typename Record>
void CExtensionArray<Record>::Resize(int32_t newCount)
{
    newCount = newCount < 0 ? 0 : newCount;
    // Records past the end are deleted while their pointers are still held: going from 5 to 2
    // deletes items 2 to 4, then shrinks the block.
    for (int32_t i = newCount; i < count; ++i)
        delete items[i];
    if (newCount == 0) {
        MemoryManager_Free(items);
        items = nullptr;
        count = 0;
        return;
    }
    items = static_cast<Record**>(LX_REALLOC(items, sizeof(Record*) * uint64_t(newCount)));
    for (int32_t i = count; i < newCount; ++i)
        items[i] = new Record();
    count = newCount;
}

// The body of Resize is visible only here, so an array of another record type needs its own line
// or it will not link.
template class CExtensionArray<CExtensionFunction>;
template class CExtensionArray<CExtensionFile>;
template class CExtensionArray<CExtensionOption>;

CExtensionFunction::~CExtensionFunction()
{
    MemoryManager_Free(name);
    MemoryManager_Free(externalName);
}

int32_t CExtensionFunction::GetArgumentType(int32_t index) const
{
    return index >= 0 && index < EXTENSION_MAX_ARGUMENTS ? argumentTypes[index] : EXTENSION_TYPE_REAL;
}

void CExtensionFunction::SetArgumentType(int32_t index, int32_t type)
{
    if (index >= 0 && index < EXTENSION_MAX_ARGUMENTS)
        argumentTypes[index] = type;
}

CExtensionFile::~CExtensionFile()
{
    Clear();
}

void CExtensionFile::Clear()
{
    // The file's kind is left as it was.
    Extension_SetText(&fileName, nullptr);
    Extension_SetText(&initFunction, nullptr);
    Extension_SetText(&finalFunction, nullptr);
    functions.Resize(0);
}

CExtensionOption::~CExtensionOption()
{
    MemoryManager_Free(name);
    MemoryManager_Free(value);
}

CExtensionPackage::CExtensionPackage()
{
    char temporary[16];
    snprintf(temporary, sizeof(temporary), "temp%d", int(Random_Int(999)));
    Extension_SetText(&label, temporary);
}

CExtensionPackage::~CExtensionPackage()
{
    MemoryManager_Free(label);
    MemoryManager_Free(name);
    MemoryManager_Free(thirdString);
}
