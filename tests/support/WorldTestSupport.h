// Shared fixture of the world tests: writer-made games loaded as start-up
// loads them, with the objects, rooms, layers and cameras freed between tests.
#pragma once

#include "Files/Camera/CameraManager.h"
#include "Files/Camera/Camera_Load.h"
#include "Files/Layer/Layer.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Table.h"
#include "tests/support/DataFileTestSupport.h"

// Thrown where the loader would end the process.
struct LoadEnded { };

[[noreturn]] inline void ThrowInsteadOfExit(int)
{
    throw LoadEnded{};
}

inline void FreeWorld()
{
    Room_FreeAll();
    Object_FreeAll();
    CameraManager_Shutdown();
    Layer_LastId = 0;
    Layer_DataLastId = 0;
}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeWorld();
        ResetLoaderState();
        GameData_SetExitFunction(ThrowInsteadOfExit);
    }
    void TearDown() override
    {
        FreeWorld();
        image.reset();
        ResetLoaderState();
        GameData_SetExitFunction(nullptr);
    }

    // Loads the file; false when the load failed or a corrupt file ended it.
    bool Load(const lxdata::GameDataFile& file)
    {
        image = std::make_unique<LoadedImage>(file.Build());
        try {
            return LoadImage(*image);
        } catch (const LoadEnded&) {
            return false;
        }
    }

    ConsoleCapture consoles;
    std::unique_ptr<LoadedImage> image;
};

// A game of the given format version with these objects.
inline lxdata::GameDataFile GameWithObjects(lxdata::ObjectsDesc objects)
{
    lxdata::GameHeaderDesc header;
    header.formatVersion = objects.formatVersion;
    lxdata::GameDataFile file = GameWith(header);
    file.Add("OBJT", lxdata::BuildObjects(objects));
    return file;
}

inline lxdata::ObjectDesc Object(const char* name, int32_t parent = -1)
{
    lxdata::ObjectDesc object;
    object.name = name;
    object.parent = parent;
    return object;
}
