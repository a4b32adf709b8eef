// Sockets asked for while the process has no descriptor free: no id names a
// socket that was never made, and the slots stay free for later sockets.
#include "Files/Networking/Socket/vxSocket.h"
#include "tests/networking/ServerTestSupport.h"
#include "tests/support/DescriptorShortage.h"

namespace {

using dstest::Real;
using dstest::Str;
using SocketWithoutDescriptor = srvtest::NetworkTest;

TEST_F(SocketWithoutDescriptor, ASocketThatCannotBeOpenedGivesMinusOneAndFreesItsSlot)
{
    const int port = srvtest::FreePort(SOCK_DGRAM);
    consoles.debug.Clear();
    fdtest::DescriptorShortage shortage;
    ASSERT_TRUE(shortage.TakeAll());
    const double made[] = {
        Number(Call("network_create_socket", {Real(eSocketType_UDP)})),
        Number(Call("network_create_socket_ext", {Real(eSocketType_UDP), Real(0)})),
        Number(Call("network_create_socket_ext", {Real(3), Real(0)})),
    };
    shortage.GiveBack();
    for (const double id : made)
        EXPECT_EQ(id, -1);
    EXPECT_EQ(consoles.debug.Text(),
              "Error: Can't create socket\nError: Can't create socket\nError: Can't create socket\n");

    const double socket = Number(Call("network_create_socket", {Real(eSocketType_UDP)}));
    EXPECT_EQ(socket, 0) << "the first slot was given back";
    const double buffer = buffertest::NewBuffer(4, BUFFER_FIXED);
    EXPECT_EQ(Number(Call("network_send_udp_raw", {Real(socket), Str("127.0.0.1"), Real(port), Real(buffer), Real(4)})),
              4);
}

}  // namespace
