// Writing a file whole or not at all: the bytes go to a new file beside the
// target (the same folder, so that the final rename never crosses file
// systems), which is flushed to disk and then renamed over the target.
// Whatever fails on the way, the target is left as it was and the new file
// is removed: readers see the old file or the whole new one, never a part.
// New files that a process left when it died in the middle of a save are
// removed by the first save into their folder of a later run; the new files
// of live writers, and every other file, stay.
#pragma once

#include <cstdio>
#include <string>

namespace host {

// The new file, open for writing; its path goes to temporary. A file that is
// replaced passes its permissions on. Null when the new file cannot be made,
// and when what is at the target is neither a file nor a link (a pipe, a
// device, a folder), which is never replaced.
FILE* AtomicFile_Begin(const char* target, std::string* temporary);
// When every write succeeded (written), puts the new file in place of the
// target, then closes it. False when the target was not replaced, and when
// the close fails after the new file, whole on disk, took its place.
bool AtomicFile_Commit(FILE* file, const char* temporary, const char* target, bool written);
// Closes and removes the new file.
void AtomicFile_Discard(FILE* file, const char* temporary);

// The same below a folder (host/fs/Beneath.h): the target is taken below
// it, and a link at the target that leads out of it refuses the write. The
// target's folder stays open until the commit or the discard, which so need
// no descriptor of their own: a process that has none free by then still
// puts the new file in place, or removes it.
struct AtomicFileBeneath {
    FILE* file = nullptr;
    int folder = -1;
    std::string temporary;  // the new file's name in the folder
    std::string target;  // the target's name in the folder
};
bool AtomicFile_BeginBeneath(const char* folder, const char* target, AtomicFileBeneath* out);
bool AtomicFile_CommitBeneath(AtomicFileBeneath* file, bool written);
void AtomicFile_DiscardBeneath(AtomicFileBeneath* file);

}  // namespace host
