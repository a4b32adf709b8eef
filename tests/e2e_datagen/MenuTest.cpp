// The menu bar through recorded input. What a list does shows from outside:
// Help's entry prints the about text (the scripted dialogs send message boxes
// to standard error) and File's first entry ends the game.
#include <string>
#include <vector>

#include "tests/e2e_datagen/DatagenRun.h"

namespace datagentest {
namespace {

using namespace lxrecord;
using namespace zandrel;

const char kAboutStart[] = "Zandrel Data Generator, designed for use\nwith Zandrel Framework\n\nVersion: 1.1\n";

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::vector<Step> Start()
{
    return Steps({Steps_Move(Point_Away()), {Step_Wait(2)}});
}

std::vector<Step> About()
{
    return Steps({Steps_Click(Point_Centre(kHelp)), Steps_Click(Point_ListEntry(kHelp, 1))});
}

std::vector<Step> Exit()
{
    return Steps({Steps_Click(Point_Centre(kFile)), Steps_Click(Point_ListEntry(kFile, 1)), {Step_Wait(20)}});
}

struct MenuCase {
    const char* name;
    std::vector<Step> steps;
    int abouts;  // how often the about text is shown
};

TEST_F(DatagenTest, MenusOpenCloseAndChooseThroughRecordedClicks)
{
    const MenuCase cases[] = {
        {"Help's entry shows the about text", Steps({Start(), About(), Exit()}), 1},
        // The open File list moves to Help by hovering alone; its entry then acts.
        {"hovering moves an open list to another button",
         Steps({Start(), Steps_Click(Point_Centre(kFile)), Steps_Move(Point_Centre(kHelp)),
                Steps_Click(Point_ListEntry(kHelp, 1)), Exit()}),
         1},
        // File's second entry closes the list: hovering Help opens nothing and the
        // press where Help's entry would be does nothing; the game goes on.
        {"File's later entries only close the list",
         Steps({Start(), Steps_Click(Point_Centre(kFile)), Steps_Click(Point_ListEntry(kFile, 2)),
                Steps_Move(Point_Centre(kHelp)), Steps_Click(Point_ListEntry(kHelp, 1)), About(), Exit()}),
         1},
        {"a press on the title row keeps the list open",
         Steps({Start(), Steps_Click(Point_Centre(kHelp)), Steps_Click(Point_ListEntry(kHelp, 0)),
                Steps_Click(Point_ListEntry(kHelp, 1)), Exit()}),
         1},
        {"a press outside the list closes it",
         Steps({Start(), Steps_Click(Point_Centre(kHelp)), Steps_Click(Point_Away()),
                Steps_Click(Point_ListEntry(kHelp, 1)), Exit()}),
         0},
        {"View's entry closes its list",
         Steps({Start(), Steps_Click(Point_Centre(kView)), Steps_Click(Point_ListEntry(kView, 1)),
                Steps_Move(Point_Centre(kHelp)), Steps_Click(Point_ListEntry(kHelp, 1)), Exit()}),
         0},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = RunTool(c.steps, {});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(Count(run.output, kAboutStart), c.abouts) << run.output;
    }
}

TEST_F(DatagenTest, FilesFirstEntryEndsTheGameThere)
{
    // Had the game gone on, the About click after the exit would show the text.
    const RunResult run = RunTool(Steps({Start(), Exit(), About(), {Step_Wait(10)}}), {});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Count(run.output, kAboutStart), 0) << run.output;
}

}  // namespace
}  // namespace datagentest
