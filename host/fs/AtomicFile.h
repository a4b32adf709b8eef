// Writing a file whole or not at all: the bytes go to a new file in a save
// folder of its own beside the target (in the same folder, so that the final
// rename never crosses file systems), which is flushed to disk and then
// renamed over the target. Whatever fails on the way, the target is left as
// it was and the new file and its save folder are removed: readers see the
// old file or the whole new one, never a part.
//
// A save folder is known by what no other folder has: its name (".", the
// target's name, the process id, a count, ".save") and a mode no folder a
// game makes can have (the sticky bit with the owner's access alone, the
// group bit a parent folder passes on aside). Its writer holds its lock
// until the new file is in place. The first save into a folder in a run
// removes the save folders there that killed saves left, with what they hold
// (readable or not): those of this user whose process is gone and whose lock
// no writer holds; a sweep short of descriptors is tried again at the next
// save. Every other file and folder stays.
#pragma once

#include <cstdio>
#include <string>

namespace host {

struct AtomicSave {
    FILE* file = nullptr;  // the new file, open for writing
    int folder = -1;  // the target's folder
    int saveFolder = -1;  // the save folder, locked
    std::string saveName;  // the save folder's name in the folder
    std::string target;  // the target's name in the folder
};

// The new file, open for writing, beside the target (a path as it is). A
// file that is replaced passes its permissions on. False when the new file
// cannot be made, and when what is at the target is neither a file nor a
// link (a pipe, a device, a folder), which is never replaced.
bool AtomicFile_Begin(const char* target, AtomicSave* out);
// The same below a folder (host/fs/Beneath.h): the target is taken below
// it, and a link at the target that leads out of it refuses the write. A
// link at the target is replaced, never followed.
bool AtomicFile_BeginBeneath(const char* folder, const char* target, AtomicSave* out);
// When every write succeeded (written), puts the new file in place of the
// target, then closes it. False when the target was not replaced, and when
// the close fails after the new file, whole on disk, took its place. The
// folders stay open until here, so that a process with no descriptor free by
// then still puts the new file in place, or removes it.
bool AtomicFile_Commit(AtomicSave* save, bool written);
// Closes and removes the new file and its save folder.
void AtomicFile_Discard(AtomicSave* save);

}  // namespace host
