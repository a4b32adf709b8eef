// Each table's owner reports its figures; the members keep a fixed order.
#include "Files/Function/Misc/Misc_ResourceCounts.h"

#include <cstdint>
#include <string>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Font/Font_Table.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Particle/ParticleEmitter.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/ParticleType.h"
#include "Files/Path/MotionPlanning_Grid.h"
#include "Files/Path/Path_Table.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Table.h"
#include "Files/Run/TimeSources.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/TimeLine/TimeLine.h"
#include "Platform/Console.h"

namespace {

// Used slots, the highest used slot (-1 for none) and the table's length.
using TableUsage = int32_t (*)(int32_t* lastIndex, int32_t* length);

// One table to report: the stem of its member names, the printf line for its count, and the
// function that measures it.
struct HandleTable {
    const char* member;  // the prefix of the three members
    const char* line;
    TableUsage usage;
};

// The order here is the order in which the members are added and the lines are printed. Each line
// needs exactly one %d, which receives the count.
const HandleTable kDsTables[] = {
    {"list", "DS Lists: %d\n", DS_ListUsage},
    {"map", "DS Maps: %d\n", DS_MapUsage},
    {"queue", "DS Queues: %d\n", DS_QueueUsage},
    {"grid", "DS Grids: %d\n", DS_GridUsage},
    {"priority", "DS Priority: %d\n", DS_PriorityUsage},
    {"stack", "DS Stacks: %d\n", DS_StackUsage},
    {"mpGrid", "MP Grids: %d\n", MP_GridCount},
    {"buffer", "Buffers: %d\n", Buffer_Count},
};

// Carries the target struct and the quiet flag through the report, so that each figure is stored
// and printed in one place. It does not own the struct.
struct Counts {
    VXObjectBase* result;
    bool quiet;

    // Quiet stops only the printing; the member is added either way.
    void Add(const char* member, const char* line, int32_t count) const
    {
        result->AddReal(member, count, 0);
        if (!quiet)
            g_pOutputConsole->Output(line, count);
    }

    // Turns one measurement into three members. The stem "list" gives listCount, listMaxIndex and
    // listArrayAllocatedSize; only the count is also printed.
    void AddTable(const char* member, const char* line, TableUsage usage) const
    {
        // These starting values describe an empty table: no highest slot and no length.
        int32_t lastIndex = -1;
        int32_t length = 0;
        const int32_t count = usage(&lastIndex, &length);
        // The joined name is a temporary that lives until the end of this statement, so its
        // c_str() is good for the whole call but must not be kept after it.
        Add((std::string(member) + "Count").c_str(), line, count);
        result->AddReal((std::string(member) + "MaxIndex").c_str(), lastIndex, 0);
        result->AddReal((std::string(member) + "ArrayAllocatedSize").c_str(), length, 0);
    }
};

}  // namespace

void Debug_ResourceCounts(VXObjectBase* result, bool quiet)
{
    if (!quiet)
        g_pOutputConsole->Output("Resource Counts\n");
    const Counts counts{result, quiet};
    for (const HandleTable& table : kDsTables)
        counts.AddTable(table.member, table.line, table.usage);
    // Figures added with Add have a count alone, without the MaxIndex and ArrayAllocatedSize
    // members that AddTable gives.
    counts.Add("surfaceCount", "Surfaces: %d\n", Surface_CountUsed());
    counts.AddTable("audioEmitter", "Audio Emitters: %d\n", Audio_GetEmitterStats);
    counts.AddTable("partSystem", "Particle Systems: %d\n", ParticleSystem_GetCounts);
    counts.Add("partEmitterCount", "Particle Emitters: %d\n", ParticleEmitter_GetCount());
    counts.AddTable("partType", "Particle Types: %d\n", ParticleType_GetCounts);
    counts.Add("timeSourceCount", "Time Sources: %d\n", TimeSource_Count());
    counts.Add("spriteCount", "Sprites: %d\n", Sprite_CountUsed());
    counts.Add("pathCount", "Paths: %d\n", Path_CountExisting());
    counts.Add("fontCount", "Fonts: %d\n", Font_Count());
    counts.Add("roomCount", "Rooms: %d\n", Room_Count());
    counts.Add("timelineCount", "Timelines: %d\n", TimeLine_Count());
    // Without a current room the instanceCount member is not added at all, rather than added as 0,
    // so a reader of the struct must allow for its absence.
    if (Room_Current)
        counts.Add("instanceCount", "Instances: %d\n", Room_Current->activeCount);
}
