/*
 * Connects the layers by installing functions they call in one another. Window, world, physics and
 * graphics install their own sets; the shader error context and the two registrars are handed over
 * here. WinMain calls this once, ahead of the restart loop.
 */
#include "Win32/RunnerServices.h"

#include "Files/Function/Function_Families.h"
#include "Files/Graphics/Surface/Graphics_SurfaceBuffer.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Room/World_Services.h"
#include "Files/Run/ErrorReport.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Shader/Shader_Services.h"
#include "Files/Variable/Variable_Rows.h"
#include "Window/Window_Services.h"
#include "multiplayer/Rollback_Variables.h"

void Runner_InstallServices()
{
    Window_InstallServices();
    World_InstallServices();
    PhysicsObject_InstallServices();
    Graphics_InstallBufferServices();
    g_ShaderServices.setErrorContext = ErrorContext_Shader;
    Runner_SetBuiltinRegistrar(InitLXLFunctions);
    Variable_SetRollbackRegistrar(Rollback_InitVariables);
}
