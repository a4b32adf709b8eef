/*
 * Keeps the paths in one vector of slots, where a path's number is its place and each slot owns
 * its CPath. Path_Get makes the range check that most lookups go through, and an emptied slot
 * keeps its place with a null path, so later numbers do not shift. The table appears the first
 * time something is added, sized or set, and goes in Path_FreeAll; in between, reads treat a
 * missing table as one of no slots.
 */
#include "Files/Path/Path_Table.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Path/Path.h"
#include "Files/Path/Path_Load.h"
#include "Platform/ErrorPrint.h"

namespace {

struct PathSlot {
    std::unique_ptr<CPath> path;
    std::string name;
};

// Made on first use and deleted when the table is freed, so that no static
// destructor runs after the memory manager is gone.
std::vector<PathSlot>* g_PathTable = nullptr;

std::vector<PathSlot>& PathTable()
{
    if (!g_PathTable)
        g_PathTable = new std::vector<PathSlot>();
    return *g_PathTable;
}

std::string PathTable_NewName(int32_t index)
{
    char name[32];
    snprintf(name, sizeof(name), "__newpath%d", index);
    return name;
}

}  // namespace

CPath* Path_Get(int32_t index)
{
    // Path_Count is 0 without a table, so this test also keeps the null g_PathTable from being
    // dereferenced.
    if (index < 0 || index >= Path_Count())
        return nullptr;
    return (*g_PathTable)[size_t(index)].path.get();
}

bool Path_Exists(int32_t index)
{
    return Path_Get(index) != nullptr;
}

const char* Path_GetName(int32_t index)
{
    if (!Path_Exists(index))
        return "<undefined>";
    // The pointer leads into the slot's own string, so it holds only until the slot changes or the
    // table is resized or freed.
    return (*g_PathTable)[size_t(index)].name.c_str();
}

int32_t Path_Find(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < Path_Count(); ++i) {
        if (Path_Exists(i) && strcmp((*g_PathTable)[size_t(i)].name.c_str(), name) == 0)
            return i;
    }
    return -1;
}

int32_t Path_Count()
{
    return g_PathTable ? int32_t(g_PathTable->size()) : 0;
}

int32_t Path_CountExisting()
{
    int32_t existing = 0;
    for (int32_t i = 0; i < Path_Count(); ++i)
        existing += Path_Exists(i) ? 1 : 0;
    return existing;
}

int32_t Path_Add()
{
    // Read before the push, the old size is the new slot's index: with 3 slots the path becomes
    // number 3, "__newpath3".
    const int32_t index = Path_Count();
    PathTable().push_back({std::make_unique<CPath>(), PathTable_NewName(index)});
    return index;
}

int32_t Path_Duplicate(int32_t index)
{
    const CPath* source = Path_Get(index);
    if (!source)
        return -1;
    // Adding may move the slots, but source points at the CPath itself, which stays where it is
    // when its unique_ptr moves.
    const int32_t copy = Path_Add();
    Path_Get(copy)->Assign(source);
    return copy;
}

bool Path_Assign(int32_t destination, int32_t source)
{
    if (!Path_Exists(source) || destination < 0 || destination >= Path_Count())
        return false;
    if (destination == source) {
        Error_Print("ERROR: Can not assign a path to itself!");
        return false;
    }
    // An empty slot within the table gets a path here, but its name is left as it was.
    PathSlot& slot = (*g_PathTable)[size_t(destination)];
    if (!slot.path)
        slot.path = std::make_unique<CPath>();
    slot.path->Assign(Path_Get(source));
    return true;
}

bool Path_Delete(int32_t index)
{
    if (!Path_Exists(index))
        return false;
    (*g_PathTable)[size_t(index)] = PathSlot{};
    return true;
}

void Path_SetCount(int32_t count)
{
    // Shrinking deletes the paths past the new end.
    PathTable().resize(size_t(count));
}

void Path_SetSlot(int32_t index, CPath* path, const char* name)
{
    // The index is not checked, so the table must already reach it; the loader calls Path_SetCount
    // first.
    PathSlot& slot = PathTable()[size_t(index)];
    slot.path.reset(path);
    slot.name = name ? name : "";
}

void Path_Init()
{
    Path_FreeAll();
}

void Path_FreeAll()
{
    delete g_PathTable;
    g_PathTable = nullptr;
}
