// Certificates for servers of the tests: a certificate authority of their
// own and a server certificate it signs for "localhost" and 127.0.0.1, made
// with libcrypto when asked for.
#pragma once

#include <string>

namespace nettest {

struct TlsIdentity {
    // The authority's certificate, for the client to trust.
    std::string caPem;
    // The server's certificate and private key.
    std::string certificatePem;
    std::string keyPem;
};

// A new authority named caName and a server certificate signed by it.
TlsIdentity MakeTlsIdentity(const std::string& caName);

}  // namespace nettest
