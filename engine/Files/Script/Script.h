// Script resources: the SCPT chunk, the script table and its lookups, and
// running a script by id.
#pragma once

#include <cstdint>

#include "Files/Code/GameLink.h"
#include "Files/Code/Value/RValue.h"

class CCode;

class CScript {
public:
    explicit CScript(const char* name);
    virtual ~CScript();

    void Load(const uint8_t* fileBase, const uint32_t* record, bool hasCode);
    bool Prepare();
    CCode* GetCode() const { return code; }
    VXObjectBase* GetStaticStruct();

    CCode* code = nullptr;
    LinkCode* compiled = nullptr;
    VXObjectBase* staticStruct = nullptr;
    int32_t codeIndex = 0;
    const char* name = nullptr;
    int32_t extra = 0;
};

// A script that an extension package adds after the data file's scripts.
struct ExtensionScriptRecord {
    const char* name;
    int32_t codeIndex;
    int32_t extra;
};

struct ArgumentList {
    int32_t count;
    RValue* values;
};

// Reads the SCPT chunk: offsets are absolute offsets into the data file image.
bool Script_Load(const uint8_t* fileBase, const uint8_t* chunk, const ExtensionScriptRecord* extensions,
                 int32_t extensionCount);
void Script_Init();
void Script_Free();
bool Script_Prepare(const int32_t* globalCodeIndexes, int32_t globalCount, VXObjectBase* globalObject);
bool Script_Execute(int32_t id, VXObjectBase* self, VXObjectBase* other, int32_t argc, RValue* result,
                    const ArgumentList* arguments);

CScript* Script_Get(int32_t index);
int32_t Script_Count();
bool Script_Exists(int32_t id);
int32_t Script_Find(const char* name);
int32_t Script_FindId(const char* name);
const char* Script_GetName(int32_t id);
CScript* Script_FindByCodeFunction(CompiledScriptFunction function);
CScript* Script_FindByCodeIndex(int32_t index);
// The static struct a method of the script is made with: the script's own,
// else its code object's, else a new one; both then hold it.
VXObjectBase* Script_ShareStaticStruct(CScript* script);
// The "[[Method]]" struct of a script or code id (100000 + index), made on first use.
VXObjectBase* Script_GetFunctionObject(int32_t id);
