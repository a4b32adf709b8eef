// A runner whose compiled game is a fixed table of event functions that print
// what happens to the output console and act on the runner's state directly,
// so that end-to-end tests can follow frames and room changes from outside.
#include <map>

#include "Files/Code/CallStack.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/GameLink.h"
#include "Files/Function/Game/Game_DirectCalls.h"
#include "Files/Layer/Layer.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room.h"
#include "Files/Runner/Runner_Form.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/PendingRoom.h"
#include "Platform/Console.h"
#include "Platform/RunnerExit.h"
#include "Win32/CommandLine_Parse.h"
#include "Win32/WinMain.h"
#include "tests/e2e_game/FrameGame.h"

namespace {

// Steps each instance has run, by id; its create event starts the count.
std::map<int32_t, int32_t> g_Steps;
// Lives outside every instance, so it keeps its value when the restart makes the instances anew,
// and the second pass can end the game.
bool g_Restarted = false;

CInstance* Self(VXObjectBase* self)
{
    return Instance_FromObject(self);
}

void Print(const char* event, VXObjectBase* self)
{
    g_pOutputConsole->Output("%s %d\n", event, Self(self)->id);
}

// The event with the room and the instance's layer.
void PrintPlace(const char* event, VXObjectBase* self)
{
    // Room, caption, layer and layer name may each be null. With no room the line for instance 5
    // reads "room_end 5 - -#-1@0".
    const CInstance* instance = Self(self);
    const char* room = Room_Current && Room_Current->caption ? Room_Current->caption : "-";
    const CLayer* layer = Room_Current ? Layer_FindByID(Room_Current, instance->layerId) : nullptr;
    const char* layerName = layer && layer->name ? layer->name : "-";
    g_pOutputConsole->Output("%s %d %s %s#%d@%d\n", event, instance->id, room, layerName, layer ? layer->id : -1,
                             layer ? layer->depth : 0);
}

// Counts the step and prints it; the instance's step count.
int32_t CountStep(VXObjectBase* self)
{
    Print("step", self);
    // The count includes the current step, so the first step gives 1 and a test against
    // kFrameSwitchSteps matches on the fourth. An id without an entry starts from 0.
    return ++g_Steps[Self(self)->id];
}

void Create(VXObjectBase* self, VXObjectBase*)
{
    Print("create", self);
    // Starting over matters when a create event runs again for the same id: the step rows test for
    // equality, so a count that ran on would pass their numbers without matching again.
    g_Steps[Self(self)->id] = 0;
    Self(self)->SetAlarm(0, kFrameAlarmPeriod);
}

void CreatePersistent(VXObjectBase* self, VXObjectBase* other)
{
    Create(self, other);
    Self(self)->instanceFlags |= INSTANCE_FLAG_PERSISTENT;
}

void Alarm(VXObjectBase* self, VXObjectBase*)
{
    Print("alarm", self);
    // The alarm is set again from its own event, which is what keeps it repeating.
    Self(self)->SetAlarm(0, kFrameAlarmPeriod);
}

void BeginStep(VXObjectBase* self, VXObjectBase*)
{
    Print("begin_step", self);
}

void Step(VXObjectBase* self, VXObjectBase*)
{
    CountStep(self);
}

void EndStep(VXObjectBase* self, VXObjectBase*)
{
    Print("end_step", self);
}

void StepGotoRoom1(VXObjectBase* self, VXObjectBase*)
{
    if (CountStep(self) == kFrameSwitchSteps)
        g_PendingRoom = 1;
}

void StepEndGame(VXObjectBase* self, VXObjectBase*)
{
    if (CountStep(self) == kFrameEndSteps)
        g_PendingRoom = PENDING_ROOM_END;
}

void StepRestartOnce(VXObjectBase* self, VXObjectBase*)
{
    if (CountStep(self) != kFrameSwitchSteps)
        return;
    // The flag is read before it is set: the first time asks for a restart, the second for the
    // end.
    g_PendingRoom = g_Restarted ? PENDING_ROOM_END : PENDING_ROOM_RESTART;
    g_Restarted = true;
}

void StepLxlGameEnd(VXObjectBase* self, VXObjectBase*)
{
    if (CountStep(self) == kFrameEndSteps)
        LXL_game_end(0, nullptr);
}

void EndCode(VXObjectBase*, VXObjectBase*)
{
    // Takes nothing from self, so unlike the other rows it prints no id.
    g_pOutputConsole->Output("end_code\n");
}

void GameStart(VXObjectBase* self, VXObjectBase*)
{
    PrintPlace("game_start", self);
}

void RoomStart(VXObjectBase* self, VXObjectBase*)
{
    PrintPlace("room_start", self);
}

void RoomEnd(VXObjectBase* self, VXObjectBase*)
{
    PrintPlace("room_end", self);
}

void GameEnd(VXObjectBase* self, VXObjectBase*)
{
    PrintPlace("game_end", self);
}

// The table holds plain void (*)() pointers, so the function must be cast back to
// CompiledEventFunction before it is called. Taking that type as the parameter lets the compiler
// check each handler's signature first.
LinkCode Row(CompiledEventFunction function)
{
    return LinkCode{"lxl_Object_test_event", reinterpret_cast<void (*)()>(function), nullptr};
}

// In the order of FrameGameRow.
LinkCode g_Rows[] = {
    Row(Create),    Row(CreatePersistent), Row(Alarm),       Row(BeginStep),       Row(Step),
    Row(EndStep),   Row(StepGotoRoom1),    Row(StepEndGame), Row(StepRestartOnce), Row(GameStart),
    Row(RoomStart), Row(RoomEnd),          Row(GameEnd),     Row(StepLxlGameEnd),  Row(EndCode),
};
// Catches a row added to only one of the enum and the table. It compares counts alone, so two rows
// in the wrong order still compile.
static_assert(sizeof(g_Rows) / sizeof(g_Rows[0]) == FRAME_ROW_COUNT);

bool FillLinkRecord(GameLinkRecord* record)
{
    *record = GameLinkRecord{};
    record->callStackHead = &g_pCallStackHead;
    record->codeCount = FRAME_ROW_COUNT;
    // The record keeps a pointer to the table, which has static storage and so outlives this call.
    record->code = g_Rows;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    char* commandLine = CommandLine_FromArgv(argc, argv);
    // The filler has to be registered before WinMain runs the game, since it is what supplies the
    // table of event functions.
    Runner_SetGameLinkFiller(FillLinkRecord);
    const int code = WinMain(commandLine);
    GC_StopThread();
    Runner_Exit(code);
}
