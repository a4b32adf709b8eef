// errno as the codes of SocketLastError.
#pragma once

namespace host {

int SocketErrorCode(int error);

}  // namespace host
