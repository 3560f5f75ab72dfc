#include "test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace zova::test {

namespace {

// Lets unique_ptr release the key through OpenSSL's own free function, also when a later step
// throws.
struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
    void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key newKey() {
    Key key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context tells OpenSSL which certificates to read for values such as "hash" and "keyid",
    // which are computed from subject and issuer.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension != nullptr, "extension");
    // The certificate takes a copy, appended at the end (-1), so the extension made here still has
    // to be freed.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for `commonName` with `key`, signed by `issuerKey` as `issuer` (itself
// when issuer is null). `altNames` empty makes an authority.
Cert makeCert(EVP_PKEY* key, const char* commonName, EVP_PKEY* issuerKey, X509* issuer, const char* altNames) {
    // Counts on over all calls in the process, so certificates of the same issuer get different
    // serial numbers.
    static long serial = 1;
    Cert cert(X509_new());
    require(cert != nullptr, "new");
    // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Valid from an hour ago, so a small clock difference does no harm, until seven days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    // The subject must be filled in by now: for a self-signed certificate the issuer name is
    // copied from this same certificate.
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));

    // The subject key identifier hashes the public key set above. It comes before the authority
    // key identifier, which takes the signer's identifier, and the signer may be this certificate.
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (altNames[0] == '\0') {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        addExtension(cert.get(), signer, NID_subject_alt_name, altNames);
    }
    // Without an issuer key the certificate signs itself with its own key. A field changed after
    // this would make the signature invalid.
    require(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "sign");
    return cert;
}

void writeCert(const std::string& path, X509* cert) {
    FILE* file = std::fopen(path.c_str(), "w");
    require(file != nullptr, "open");
    const bool ok = PEM_write_X509(file, cert) == 1;
    // Closed before the check, so the file is not left open when the check throws.
    std::fclose(file);
    require(ok, "write certificate");
}

void writeKey(const std::string& path, EVP_PKEY* key) {
    FILE* file = std::fopen(path.c_str(), "w");
    require(file != nullptr, "open");
    // The null cipher writes the key unencrypted, so a server can load it without a passphrase.
    const bool ok = PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(file);
    require(ok, "write key");
}

}  // namespace

TestCertificates::TestCertificates() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zova-certs.XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr, "temporary folder");
    dir_ = pattern;

    const Key goodKey = newKey();
    const Cert goodCa = makeCert(goodKey.get(), "Zova Test Authority", nullptr, nullptr, "");
    const Key otherKey = newKey();
    const Cert otherCa = makeCert(otherKey.get(), "Zova Other Authority", nullptr, nullptr, "");
    const Key serverKey = newKey();
    const Cert server =
        makeCert(serverKey.get(), "127.0.0.1", goodKey.get(), goodCa.get(), "IP:127.0.0.1,DNS:localhost");
    const Key wrongKey = newKey();
    const Cert wrong = makeCert(wrongKey.get(), "other.example", goodKey.get(), goodCa.get(), "DNS:other.example");

    writeCert(goodCaFile(), goodCa.get());
    writeCert(otherCaFile(), otherCa.get());
    writeCert(serverCertFile(), server.get());
    writeKey(serverKeyFile(), serverKey.get());
    writeCert(wrongNameCertFile(), wrong.get());
    writeKey(wrongNameKeyFile(), wrongKey.get());
}

TestCertificates::~TestCertificates() {
    std::error_code ignored;
    // With the error code a failed removal is ignored instead of thrown out of the destructor.
    std::filesystem::remove_all(dir_, ignored);
}

}  // namespace zova::test
