/*
 * Turns the window's layout into pointer positions and strings them into recording steps. Points
 * are worked out from the placements, so a moved button needs no change here. Steps_Job joins the
 * clicks into one script whose order matters, as each click relies on what the one before it
 * opened or chose.
 */
#include "tools/lxrecord/GameSteps.h"

namespace lxrecord {

using namespace zandrel;

Point Point_Centre(const Placement& placement)
{
    return {CentreX(placement), CentreY(placement)};
}

Point Point_ListEntry(const Placement& button, int entry)
{
    return {CentreX(button), button.y + ListEntryMiddle(entry)};
}

Point Point_Away()
{
    return {kRoomWidth - 8, kRoomHeight - 8};
}

std::vector<Step> Steps_Move(Point point)
{
    return {Step_Move(point.x, point.y)};
}

std::vector<Step> Steps_Click(Point point)
{
    return Steps_Click(point.x, point.y);
}

std::vector<Step> Steps_Job(JobMode mode)
{
    // The pointer starts away from the buttons, so the waiting frames hover over none.
    std::vector<Step> steps = Steps_Move(Point_Away());
    const auto add = [&steps](const std::vector<Step>& more) { steps.insert(steps.end(), more.begin(), more.end()); };
    // The room's first frames run before any click.
    add({Step_Wait(2)});
    // Each button reads the pointer and the press in the same frame.
    const auto click = [](Point point) { return Steps_QuickClick(point.x, point.y); };
    add(click(Point_Centre(mode == JobMode::Hmp ? kModeHmp : kModeDist)));
    add(click(Point_Centre(kLoad)));
    add(click(Point_Centre(kFile)));
    // File has to be clicked first, since this point lies on the list which that click opens.
    add(click(Point_ListEntry(kFile, 1)));
    add({Step_Wait(30)});
    return steps;
}

}  // namespace lxrecord
