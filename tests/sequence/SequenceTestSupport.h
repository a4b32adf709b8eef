// Shared fixture of the sequence tests: a writer-made game loaded as start-up
// loads it (the collector then has its global object and thread), script
// errors and console lines collected, and the sequence tables emptied and
// collected between tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/AnimCurve/AnimCurve_Find.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Sequence/SequenceManager.h"
#include "tests/support/DataFileTestSupport.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/TestValues.h"
#include "tests/support/WorldTestSupport.h"
#include "tools/gamedata/Samples.h"

// A full collection with its freeing finished.
inline void CollectAll()
{
    GC_Collect(GC_LOAD_GENERATION);
    GC_WaitForThread();
}

// Forgets the earlier load before the fixture's error capture is installed.
struct SequenceLoaderReset {
    SequenceLoaderReset() { ResetLoaderState(); }
};

class SequenceTest : public ::testing::Test, private SequenceLoaderReset {
protected:
    void SetUp() override
    {
        GameData_SetExitFunction(ThrowInsteadOfExit);
        Load(lxdata::MinimalGame());
    }

    void TearDown() override
    {
        Sequence_FreeAll();
        GC_SetThreadedFreeing(true);
        if (g_pGlobalObject)
            CollectAll();
        ResetLoaderState();
        image.reset();
        GameData_SetExitFunction(nullptr);
    }

    // A fresh load of the bytes; the tables start empty.
    void Load(const std::vector<uint8_t>& bytes)
    {
        Sequence_FreeAll();
        ResetLoaderState();
        image = std::make_unique<LoadedImage>(bytes);
        ASSERT_TRUE(LoadImage(*image));
        errors.reset();
        errors = std::make_unique<ErrorCapture>();
    }

    std::unique_ptr<LoadedImage> image;
    ConsoleCapture consoles;
    std::unique_ptr<ErrorCapture> errors;
};

// The member's slot id, as the struct prototypes name their members.
inline int32_t MemberSlot(const char* name)
{
    const int32_t builtin = Variable_BuiltIn_Find(name);
    return builtin >= 0 ? builtin : Variable_FindOrAllocSlot(nullptr, name);
}

// A script read of a member, with an array index or without.
inline Val ReadMember(VXObjectBase* object, const char* name, int32_t index = ARRAY_INDEX_NO_INDEX)
{
    Val out;
    RValue_GetIndexed(&out.v, object->GetMemberForWrite(MemberSlot(name)), object, index, false, false);
    return out;
}

// A script write of a member, with an array index or without.
inline void WriteMember(VXObjectBase* object, const char* name, const Val& value, int32_t index = ARRAY_INDEX_NO_INDEX)
{
    RValue_StoreElement(object->GetMemberForWrite(MemberSlot(name)), &value.v, object, index);
}

inline CAnimCurveChannel* NewChannel(int32_t type, int32_t iterations, const std::vector<std::pair<float, float>>& xy)
{
    auto* channel = new CAnimCurveChannel();
    channel->type = type;
    channel->iterations = iterations;
    std::vector<CCurvePoint*> points;
    for (const auto& [x, y] : xy) {
        points.push_back(new CCurvePoint());
        points.back()->posx = x;
        points.back()->value = y;
    }
    channel->SetPoints(points.data(), int32_t(points.size()));
    return channel;
}
