// Runs the Data Generator (build/runner with build/data.win) in a temporary
// folder: input played back from steps, dialogs answered from a list, and
// images made and read with libpng.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/RunnerProcess.h"
#include "tools/lxrecord/GameSteps.h"

namespace datagentest {

using lxrecord::Step;

// A pixel of an 8-bit RGBA image, red in the low byte.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // rows from the top
};

// An image whose pixel (x, y) is solid (opaque green) when solid(x, y) is
// true and transparent otherwise.
Image Image_Make(int32_t width, int32_t height, const std::function<bool(int32_t, int32_t)>& solid);
bool Image_WritePNG(const std::string& path, const Image& image);
// False when the file is not a PNG libpng reads.
bool Image_ReadPNG(const std::string& path, Image* image);

bool FileExists(const std::string& path);

// The offscreen tool in a temporary folder of its own.
class DatagenTest : public testing::Test {
protected:
    // Runs the runner with the steps played back and these dialog answers.
    RunResult RunTool(const std::vector<Step>& steps, const std::vector<std::string>& answers,
                      const std::vector<std::string>& environment = {});
    // The main job's recording in the mode, answering the input and output paths.
    RunResult RunJob(lxrecord::JobMode mode, const std::string& input, const std::string& output);
    // scripts/datagen with these arguments, on the tree the tests were built in
    // unless the environment names another (LX_BUILD_DIR).
    RunResult RunScript(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
    // A path among the inputs and outputs, outside the runner's working folder
    // (where the sandbox would redirect writes).
    std::string File(const std::string& name) const { return files.File(name); }

    TempFolder folder;
    TempFolder files;
};

// The steps joined in order.
std::vector<Step> Steps(std::initializer_list<std::vector<Step>> parts);

}  // namespace datagentest
