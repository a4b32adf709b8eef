// Where temporary files go.
#pragma once

#include <string>

namespace host {

// $TMPDIR when it is set, else "/tmp"; always ends with "/".
std::string TemporaryFolder();

}  // namespace host
