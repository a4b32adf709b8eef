/*
 * Registers the runner's builtins by walking a fixed table of families in order. For each one it
 * writes a label to the debug console and then calls up to three registrar functions, and the JS
 * runtime's builtins follow once the table is done. The console pointer is used from the first
 * entry on, so it must be set before InitLXLFunctions runs.
 */
#include "Files/Function/Function_Families.h"

#include "Files/Code/JS/JSRuntime.h"
#include "Files/Function/Buffer/Buffer_Register.h"
#include "Files/Function/DataStructures/DataStructures_Register.h"
#include "Files/Function/File/File_Register.h"
#include "Files/Function/Game/Game_Register.h"
#include "Files/Function/Gamepad/Gamepad_Register.h"
#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Function/Graphics3D/Graphics3D_Register.h"
#include "Files/Function/Interaction/Interaction_Register.h"
#include "Files/Function/Layer/Layer_Register.h"
#include "Files/Function/Math/Math_Register.h"
#include "Files/Function/Misc/Misc_Register.h"
#include "Files/Function/Multiplayer/Multiplayer_Register.h"
#include "Files/Function/Network/Network_Register.h"
#include "Files/Function/Particle/Particle_Register.h"
#include "Files/Function/Physics/Physics_Register.h"
#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Function/Shader/Shader_Register.h"
#include "Files/Function/Sound/Sound_Register.h"
#include "Files/Function/Time/Time_Register.h"
#include "Files/Function/Vertex/Vertex_Register.h"
#include "Files/Function/Vexa/Vexa_Register.h"
#include "Files/Run/Run_Score.h"
#include "Files/Support/DS/Support_DS.h"
#include "Platform/Console.h"

namespace {

// A family's registrar with the label written before it. Families that are
// not part of this runner yet register nothing.
struct Registrar {
    const char* label;
    // Slots that an entry does not fill are null, and the loop skips them. A family with a fourth
    // registrar needs a larger array here.
    void (*registers[3])();
};

// The order of the rows is the order of registration. An entry with empty braces, such as
// "Action..", still prints its label but calls nothing.
const Registrar kFamilies[] = {
    {"HighScore..", {HighScore_Load}},
    {"Game..", {InitGameFunctions}},
    {"Math..", {InitMathFunctions}},
    {"Graphic..", {InitGraphicFunctions}},
    {"Action..", {}},
    {"File..", {File_Init}},
    {"Resource..", {InitResourceFunctions}},
    {"Interaction..", {InitInteractionFunctions}},
    {"3D..", {Graphics3D_Init}},
    {"Particle..", {InitParticleFunctions}},
    {"Misc..", {InitMiscFunctions}},
    {"Time..", {InitTimeFunctions}},
    {"DS..", {DS_Init}},
    {"Sound..", {Audio_InitBuiltins}},
    {"Physics..", {InitPhysicsFunctions}},
    {"Gamepad..", {Gamepad_RegisterFunctions}},
    {"Buffers..", {Buffer_Init, InitVertexBufferFunctions}},
    {"Networking..", {Network_Init}},
    {"Shaders..", {InitShaderFunctions, InitVertexFormatFunctions}},
    {"Vexa..", {VexaFunctions_Init, LayerFunctions_Init, Win8Functions_Init}},
    {"Multiplayer..", {Rollback_Init}},
};

}  // namespace

void InitLXLFunctions()
{
    for (const Registrar& family : kFamilies) {
        // Written without a line break, so the labels run on in one line until "Fini" ends it. If
        // start-up stops, the last label shows which family was being registered.
        g_pDebugConsole->Output("%s", family.label);
        for (void (*registerFamily)() : family.registers) {
            if (registerFamily)
                registerFamily();
        }
    }
    g_pDebugConsole->Output("Fini\n");
    // Runs after the table, so the families' builtins are already registered by then.
    JSRuntime_RegisterBuiltins();
}
