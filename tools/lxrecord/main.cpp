// lxrecord: writes a "-playback" input recording from a list of steps.
//   lxrecord FILE STEP...
//   STEP: move X Y | press | release | wait N | click X Y | job dist|hmp
// Each step is one frame (wait: N frames); positions are window pixels.
// "job" is the Data Generator's main job: mode, Load, File and its first entry.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/lxrecord/GameSteps.h"
#include "tools/lxrecord/Recording.h"

namespace {

using namespace lxrecord;

int Usage()
{
    fprintf(stderr,
            "usage: lxrecord FILE STEP...\n"
            "  STEP: move X Y | press | release | wait N | click X Y | job dist|hmp\n");
    return 2;
}

bool ReadInt(const char* text, int32_t low, int32_t* value)
{
    char* end = nullptr;
    errno = 0;
    const long number = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || number < low || number > INT32_MAX)
        return false;
    *value = int32_t(number);
    return true;
}

// Reads the steps from the words; false, with a message, on the first bad one.
bool ParseSteps(int count, char** words, std::vector<Step>* steps)
{
    for (int i = 0; i < count; ++i) {
        const std::string word = words[i];
        const int left = count - i - 1;
        int32_t a = 0;
        int32_t b = 0;
        if (word == "press") {
            steps->push_back(Step_Press());
        } else if (word == "release") {
            steps->push_back(Step_Release());
        } else if (word == "wait" && left >= 1 && ReadInt(words[i + 1], 1, &a)) {
            steps->push_back(Step_Wait(a));
            i += 1;
        } else if (word == "job" && left >= 1 && (!strcmp(words[i + 1], "dist") || !strcmp(words[i + 1], "hmp"))) {
            const std::vector<Step> job = Steps_Job(!strcmp(words[i + 1], "hmp") ? JobMode::Hmp : JobMode::Dist);
            steps->insert(steps->end(), job.begin(), job.end());
            i += 1;
        } else if ((word == "move" || word == "click") && left >= 2 && ReadInt(words[i + 1], INT32_MIN, &a) &&
                   ReadInt(words[i + 2], INT32_MIN, &b)) {
            const std::vector<Step> more = word == "move" ? std::vector<Step>{Step_Move(a, b)}
                                                          : Steps_Click(Point{a, b});
            steps->insert(steps->end(), more.begin(), more.end());
            i += 2;
        } else {
            fprintf(stderr, "lxrecord: bad step at \"%s\"\n", words[i]);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    std::vector<Step> steps;
    if (!ParseSteps(argc - 2, argv + 2, &steps))
        return Usage();
    if (!Recording_Write(argv[1], Recording_Build(steps))) {
        fprintf(stderr, "lxrecord: cannot write %s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    return 0;
}
