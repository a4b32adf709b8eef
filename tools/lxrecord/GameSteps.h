// Click points of the Data Generator's window, from its layout, and the
// main job's steps: choose the mode, press Load, then File and its first
// entry to end the game.
#pragma once

#include <vector>

#include "game/data/Layout.h"
#include "tools/lxrecord/Recording.h"

namespace lxrecord {

struct Point {
    int32_t x;
    int32_t y;
};

enum class JobMode { Dist, Hmp };

// The middle of a placed instance's sprite.
Point Point_Centre(const zandrel::Placement& placement);
// A point of entry k of a menu button's open list, below the button's middle
// (k = 0: the title row, that is on the button).
Point Point_ListEntry(const zandrel::Placement& button, int entry);
// A point of the window that lies on no button and no open list.
Point Point_Away();

std::vector<Step> Steps_Move(Point point);
std::vector<Step> Steps_Click(Point point);
// Chooses the mode's button, then Load (its dialogs and the scan run in that
// frame), then ends the game through File and its first entry; a few frames
// spare at the end.
std::vector<Step> Steps_Job(JobMode mode);

}  // namespace lxrecord
