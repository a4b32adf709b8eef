/*
 * Makes a short-lived certificate chain in memory with libcrypto and returns it as PEM text.
 * MakeTlsIdentity builds a self-signed authority first, then a server certificate for localhost
 * signed with the authority's key, each certificate having its own P-256 key. The order matters:
 * key, names and extensions go in before signing because the signature covers them, and the
 * authority must be complete before the server's extensions refer to it. A failure seen by
 * RequireCertificate ends in a std::runtime_error naming the step, and the unique_ptr aliases free
 * what they hold.
 */
#include "tests/support/net/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace nettest {

namespace {

// Takes the free function as a template argument, so the deleter has no state and the aliases
// below need no deleter at construction.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* object) const { Free(object); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void RequireCertificate(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

Key NewKey()
{
    Key key(EVP_EC_gen("P-256"));
    RequireCertificate(key != nullptr, "key");
    return key;
}

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The subject key identifier is hashed from the certificate's key and the authority key
    // identifier is read from issuer, so both must already be filled in.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    RequireCertificate(extension != nullptr, "extension");
    X509_add_ext(certificate, extension, -1);
    // X509_add_ext stores a copy, so this one is still owned here.
    X509_EXTENSION_free(extension);
}

Certificate NewCertificate(EVP_PKEY* key, const char* commonName)
{
    Certificate certificate(X509_new());
    RequireCertificate(certificate != nullptr, "certificate");
    // Versions count from zero, so 2 is X.509 v3, the version that may carry extensions.
    X509_set_version(certificate.get(), 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof(serial));
    // A clear top bit keeps the DER integer within eight bytes; with it set, a leading zero byte
    // would be added to keep the number positive.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof(serial), nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    // Valid from an hour ago to a day ahead, so a clock slightly behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 86400);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return certificate;
}

std::string Pem(const std::function<int(BIO*)>& write)
{
    Bio bio(BIO_new(BIO_s_mem()));
    RequireCertificate(write(bio.get()) == 1, "PEM");
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    // Copies the text out, as the memory belongs to the BIO and goes with it.
    return std::string(data, size_t(length));
}

}  // namespace

TlsIdentity MakeTlsIdentity(const std::string& caName)
{
    Key caKey = NewKey();
    Certificate ca = NewCertificate(caKey.get(), caName.c_str());
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    RequireCertificate(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "CA signature");

    Key serverKey = NewKey();
    Certificate server = NewCertificate(serverKey.get(), "localhost");
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
    AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    AddExtension(server.get(), ca.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    AddExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash");
    AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    RequireCertificate(X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0, "server signature");

    TlsIdentity identity;
    identity.caPem = Pem([&](BIO* bio) { return PEM_write_bio_X509(bio, ca.get()); });
    identity.certificatePem = Pem([&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); });
    identity.keyPem = Pem([&](BIO* bio) {
        // With no cipher given, the key is written unencrypted.
        return PEM_write_bio_PrivateKey(bio, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return identity;
}

}  // namespace nettest
