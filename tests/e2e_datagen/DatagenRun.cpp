/*
 * Prepares the files for a run of the tool, starts it, and reads images back. RunJob turns a mode
 * into steps and passes them with two paths to RunTool, which writes a recording and an answers
 * file into the fixture's folder and starts the runner with both. RunScript starts the script
 * directly instead. The image helpers share one layout: rows without padding, one uint32_t a
 * pixel.
 */
#include "tests/e2e_datagen/DatagenRun.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

namespace datagentest {

Image Image_Make(int32_t width, int32_t height, const std::function<bool(int32_t, int32_t)>& solid)
{
    // Widened before the multiplication, so that a large area does not overflow int32_t.
    Image image{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            image.pixels[size_t(y) * size_t(width) + size_t(x)] = solid(x, y) ? Rgba(40, 160, 60) : 0;
    }
    return image;
}

bool Image_WritePNG(const std::string& path, const Image& image)
{
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
}

bool Image_ReadPNG(const std::string& path, Image* image)
{
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    // Set only after the header is read, which fills in the file's own format; libpng then
    // converts to four bytes a pixel, the size the buffer below counts on.
    png.format = PNG_FORMAT_RGBA;
    image->width = int32_t(png.width);
    image->height = int32_t(png.height);
    image->pixels.assign(size_t(png.width) * png.height, 0);
    return png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr) != 0;
}

bool FileExists(const std::string& path)
{
    struct stat info;
    // Also true for a directory, and false whenever stat fails, whatever the reason.
    return stat(path.c_str(), &info) == 0;
}

RunResult DatagenTest::RunTool(const std::vector<Step>& steps, const std::vector<std::string>& answers,
                               const std::vector<std::string>& environment)
{
    const std::string recording = folder.File("input.rec");
    const std::string answerFile = folder.File("answers.txt");
    EXPECT_TRUE(lxrecord::Recording_Write(recording, lxrecord::Recording_Build(steps)));
    // The name is fixed, so a second run in the same test replaces the earlier answers.
    std::ofstream out(answerFile, std::ios::binary);
    for (const std::string& answer : answers)
        out << answer << '\n';
    // Closed before the run, so that no answer is still buffered when the runner starts.
    out.close();
    std::vector<std::string> env = {"LX_DIALOG_ANSWERS=" + answerFile};
    env.insert(env.end(), environment.begin(), environment.end());
    return RunRunner(folder, {"-playback", recording}, env);
}

RunResult DatagenTest::RunJob(lxrecord::JobMode mode, const std::string& input, const std::string& output)
{
    return RunTool(lxrecord::Steps_Job(mode), {input, output});
}

RunResult DatagenTest::RunScript(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    std::vector<std::string> env = environment;
    // Searching back from position 0 can match only at the start, so this tests for a prefix.
    const auto namesTree = [](const std::string& entry) { return entry.rfind("LX_BUILD_DIR=", 0) == 0; };
    if (std::none_of(env.begin(), env.end(), namesTree))
        env.push_back("LX_BUILD_DIR=" LX_BUILD_DIR);
    return RunExecutable(LX_DATAGEN_SCRIPT, folder, arguments, env);
}

std::vector<Step> Steps(std::initializer_list<std::vector<Step>> parts)
{
    std::vector<Step> steps;
    for (const std::vector<Step>& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

}  // namespace datagentest
