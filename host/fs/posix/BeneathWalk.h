// The walk below a folder that the functions of host/fs/Beneath.h share.
#pragma once

#include <string>

namespace host {

// A name in an open folder, closed with it (AT_FDCWD: the name is a path
// as it is).
struct BeneathName {
    BeneathName() = default;
    BeneathName(const BeneathName&) = delete;
    BeneathName& operator=(const BeneathName&) = delete;
    ~BeneathName();

    int folder = -1;
    std::string name;  // empty: the folder itself
};

enum class BeneathWalk {
    ToTarget,  // a link at the end is followed to what it leads to
    ToName,  // the last name itself, though a link there must lead inside too
    MakingFolders,  // as ToTarget, making missing folders on the way
};

// False when the path leads out of the folder or a folder on the way is
// missing. The last name need not exist.
bool Beneath_Walk(const char* folder, const char* path, BeneathWalk walk, BeneathName* out);

}  // namespace host
