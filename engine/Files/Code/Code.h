// Code objects: a piece of game code (an event, a script, creation code, a
// global initialiser), bound to a compiled function of the game.
#pragma once

#include <cstdint>

#include "Files/Code/GameLink.h"
#include "Files/Code/Value/RValue.h"

class VMBuffer;

enum CodeKind : int32_t {
    CODE_KIND_ORDINARY = 1,
    CODE_KIND_SECOND = 2,
    CODE_KIND_CONSTANT = 3,
};

// The code-index bit that marks a constructor.
constexpr uint32_t CODE_INDEX_CONSTRUCTOR = 0x80000000u;

class CCode {
public:
    CCode(int32_t codeIndex, int32_t kind);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    VXObjectBase* GetStaticStruct();

    CCode* next = nullptr;
    // The newer neighbour in the list of all code objects, so that a code
    // object leaves it in constant time whatever the order they are freed in.
    CCode* prev = nullptr;
    int32_t kind = 0;
    uint8_t made = 1;
    const char* sourceText = "";
    RValue value{};
    VMBuffer* bytecode = nullptr;
    VMBuffer* lineTable = nullptr;
    const char* source = "";
    const char* name = nullptr;
    int32_t index = 0;
    LinkCode* compiled = nullptr;
    bool unlinked = false;
    int32_t scriptCall = 0;
    int32_t localsCount = 0;
    int32_t argumentCount = 0;
    uint32_t codeFlags = 0;
    VXObjectBase* staticStruct = nullptr;
};

// False while "-oldexec" has switched code execution off.
extern bool g_CodeExecutionEnabled;
extern CCode* g_pFirstCode;
extern int32_t g_CodeObjectCount;

bool Code_Execute(VXObjectBase* self, VXObjectBase* other, CCode* code, RValue* result);
bool Code_ExecuteAndReport(VXObjectBase* self, VXObjectBase* other, CCode* code, RValue* result);

// The creation-code table of instances placed in rooms.
int32_t Code_AddToTable(int32_t codeIndex, int32_t kind);
CCode* Code_Get(int32_t position);
void Code_FreeTable();

// A "[[Method]]" struct with the struct printer as its toString, kept alive for good.
VXObjectBase* Method_NewStaticStruct();
// The number of rows of the compiled-function table.
int32_t Code_CompiledCount();
// The CODE chunk's entry offsets: bytecode for the code indexes that have
// no compiled row. Read when code objects are made.
void Code_SetEntries(const uint8_t* offsets, int32_t count);
// Fails the load when two entries start at one byte with different lengths.
void Code_CheckEntries();
int32_t Code_EntryCount();
// Every valid code index lies below this: compiled rows or CODE entries.
int32_t Code_Count();
