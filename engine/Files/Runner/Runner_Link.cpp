/*
 * Writes the ids of variables, builtins and code into the compiled game's link record, in two
 * passes over g_pGameLink. The first sizes the name tables and numbers the game's own variables;
 * the second fills in the remaining ids by name, so it needs those tables. Without a link record
 * the first only returns the current counts and the second succeeds at once.
 */
#include "Files/Runner/Runner_Link.h"

#include <algorithm>

#include "Files/Code/Code_Function.h"
#include "Files/Code/GameLink.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

int32_t GameLink_NameVariables()
{
    const GameLinkRecord* link = g_pGameLink;
    // Once the global object exists the tables are left alone and only the count is returned.
    if (link && !g_pGlobalObject) {
        // A count below 1 leaves the present table size in force.
        if (link->ownVariableCount >= 1)
            g_VarGlobalCount = link->ownVariableCount;
        if (link->ownVariableIdCount >= 1)
            g_VarInstanceCount = link->ownVariableIdCount;
        Variable_InitNameTables(g_VarGlobalCount, g_VarInstanceCount, 0);
        for (int32_t i = 0; i < link->ownVariableCount && link->variables && link->variables[i]; ++i) {
            LinkVariable* variable = link->variables[i];
            variable->id = Variable_InstanceNameToId(variable->name, 0);
            Variable_AddGlobalName(variable->name);
        }
    }
    // The larger count wins: 120 global and 300 instance names give 300.
    return std::max(g_VarGlobalCount, g_VarInstanceCount);
}

bool GameLink_Resolve()
{
    const GameLinkRecord* link = g_pGameLink;
    if (!link)
        return true;
    for (LinkVariable* const* at = link->variables; at && *at; ++at) {
        LinkVariable* variable = *at;
        // A lower id means the variable has no id yet and is looked up by name; any other id is
        // kept and just gets its name recorded.
        if (variable->id < VARIABLE_ID_BASE)
            variable->id = Variable_GlobalNameToId(variable->name);
        else
            Variable_StoreName(variable->name, variable->id);
    }
    // A name the runner does not know, or one that finds a script or an
    // extension function first, would only fail at its first call.
    bool resolved = true;
    for (LinkBuiltin* const* at = link->builtins; at && *at; ++at) {
        if (Function_Find((*at)->name, &(*at)->index) && (*at)->index >= 0 && (*at)->index < g_FunctionCount)
            continue;
        g_pErrorConsole->Output(
            "The compiled game calls the builtin function \"%s\", which is not registered for this game\n",
            (*at)->name ? (*at)->name : "");
        // The loop goes on, so one run reports every missing builtin.
        resolved = false;
    }
    for (int32_t i = 0; i < link->codeCount && link->code; ++i) {
        LinkCodeId* record = link->code[i].idRecord;
        int32_t id;
        // When nothing above 0 is found, the record keeps the id it had.
        if (record && Function_Find(link->code[i].name, &id) && id > 0)
            record->id = id;
    }
    return resolved;
}

void GameLink_Free()
{
    MemoryManager_Free(g_pGameLink);
    g_pGameLink = nullptr;
}
