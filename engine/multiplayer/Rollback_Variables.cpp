/*
 * Registers getters that answer script reads from g_Rollback and its session at the moment of the
 * read, so no value is cached here. Each getter fills the result and returns true, also when no
 * session exists.
 */
#include "multiplayer/Rollback_Variables.h"

#include "Files/Code/Result.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "multiplayer/Rollback_Game.h"
#include "multiplayer/Rollback_State.h"

namespace {

bool CurrentFrame(VXObjectBase*, int32_t, RValue* out)
{
    Result_SetInt64(*out, g_Rollback.currentFrame);
    return true;
}

bool ConfirmedFrame(VXObjectBase*, int32_t, RValue* out)
{
    // The session must be tested first, because its pointer is null between games; -1 is the
    // answer then.
    Result_SetInt64(*out, g_Rollback.session ? RollbackSession_ConfirmedFrame(g_Rollback.session) : -1);
    return true;
}

bool EventId(VXObjectBase*, int32_t, RValue* out)
{
    Result_SetInt64(*out, g_Rollback.eventId);
    return true;
}

bool EventParam(VXObjectBase*, int32_t, RValue* out)
{
    RValue_Copy(out, &g_Rollback.eventParam);
    return true;
}

bool GameRunning(VXObjectBase*, int32_t, RValue* out)
{
    Result_SetBool(*out, g_Rollback.running);
    return true;
}

bool ApiServer(VXObjectBase*, int32_t, RValue* out)
{
    // The string is a temporary that dies at the end of this statement, so the pointer is good
    // only during the call.
    Result_SetString(*out, Rollback_ApiServer().c_str());
    return true;
}

}  // namespace

void Rollback_InitVariables()
{
    Variable_BuiltIn_Add("rollback_current_frame", CurrentFrame, nullptr, true);
    Variable_BuiltIn_Add("rollback_confirmed_frame", ConfirmedFrame, nullptr, true);
    Variable_BuiltIn_Add("rollback_event_id", EventId, nullptr, true);
    Variable_BuiltIn_Add("rollback_event_param", EventParam, nullptr, true);
    Variable_BuiltIn_Add("rollback_game_running", GameRunning, nullptr, true);
    Variable_BuiltIn_Add("rollback_api_server", ApiServer, nullptr, true);
}

std::string Rollback_ApiServer()
{
    // Must come before the host is used, because the parameter it reads can replace it.
    Rollback_ReadApiEnv();
    return "https://" + g_Rollback.apiHost;
}
