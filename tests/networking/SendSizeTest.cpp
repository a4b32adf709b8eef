// Send sizes past 32 bits are held at the nearest end: cut to the buffer
// above it, refused below 0, never wrapped to a small size.
#include "tests/networking/ServerTestSupport.h"

namespace sendsize {

using dstest::Int64;
using dstest::Real;
using dstest::Str;
using dstest::Val;

class SendSizeTest : public srvtest::NetworkTest { };

TEST_F(SendSizeTest, SizesPast32BitsAreHeldNotWrapped)
{
    const Val socket = Real(Number(Call("network_create_socket", {Real(1)})));
    const Val buffer = Real(buffertest::NewBuffer(8, BUFFER_FIXED));
    const Val port = Real(srvtest::FreePort(SOCK_DGRAM));
    const Val address = Str("127.0.0.1");
    const double whole = Number(Call("network_send_udp", {socket, address, port, buffer, Real(8)}));
    for (const Val& size : {Real(4294967298.0), Real(4294967295.0), Real(2147483648.0), Real(INFINITY), Real(1e300),
                            Int64((int64_t(1) << 32) + 2)}) {
        EXPECT_EQ(Number(Call("network_send_udp_raw", {socket, address, port, buffer, size})), 8) << Number(size);
        EXPECT_EQ(Number(Call("network_send_udp", {socket, address, port, buffer, size})), whole) << Number(size);
    }
    for (const Val& size : {Real(-4294967294.0), Real(-INFINITY)})
        EXPECT_EQ(Number(Call("network_send_udp_raw", {socket, address, port, buffer, size})), -1) << Number(size);
}

}  // namespace sendsize
