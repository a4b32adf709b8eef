// Writing a file whole or not at all: the bytes go to a new file beside the
// target (the same folder, so that the final rename never crosses file
// systems), which is flushed to disk and then renamed over the target.
// Whatever fails on the way, the target is left as it was and the new file
// is removed: readers see the old file or the whole new one, never a part.
#pragma once

#include <cstdio>
#include <string>

namespace host {

// The new file, open for writing; its path goes to temporary. A file that is
// replaced passes its permissions on. Null when the new file cannot be made.
FILE* AtomicFile_Begin(const char* target, std::string* temporary);
// Closes the new file and, when every write succeeded (written), puts it in
// place of the target. False when the target was not replaced.
bool AtomicFile_Commit(FILE* file, const char* temporary, const char* target, bool written);
// Closes and removes the new file.
void AtomicFile_Discard(FILE* file, const char* temporary);

// The same below a folder (host/fs/Beneath.h): the target and the temporary
// path are taken below it, and a link at the target that leads out of it
// refuses the write.
FILE* AtomicFile_BeginBeneath(const char* folder, const char* target, std::string* temporary);
bool AtomicFile_CommitBeneath(FILE* file, const char* folder, const char* temporary, const char* target, bool written);
void AtomicFile_DiscardBeneath(FILE* file, const char* folder, const char* temporary);

}  // namespace host
