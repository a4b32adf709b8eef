#include "Files/Code/Variable/Variable_Arguments.h"

RValue* g_pScriptArguments = nullptr;
int32_t g_ScriptArgumentCount = 0;
