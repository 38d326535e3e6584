/*
 * Builds, in memory, two unrelated chains, each an EC P-256 authority that signs a loopback server
 * certificate, and turns the certificates and keys into PEM text. The authorities are made first
 * because each server certificate takes its issuer name, authority key identifier and signature
 * from its authority. Keys, certificates and BIOs are held in unique_ptrs whose deleters are the
 * matching OpenSSL free functions, so a thrown error releases what was made. A failed OpenSSL call
 * that is checked throws std::runtime_error naming that call. write_to then puts the PEM text into
 * files, with the keys readable by their owner only.
 */
#include "test_certificates.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace obrix::testing {
namespace {

// Lets unique_ptr call an OpenSSL free function, fixed as a template argument, so the deleter
// holds no state.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* value) const { Free(value); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("making test certificates: ") + what);
    }
}

Key new_key() {
    // EVP_EC_gen makes a new key on the named curve and returns null on failure.
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "EVP_EC_gen");
    return key;
}

void add_extension(X509* certificate, X509* issuer, int id, const char* value) {
    X509V3_CTX context;
    // The context names the issuer so that authorityKeyIdentifier with keyid:always can read the
    // issuer's subject key identifier; no configuration database is set because every value is
    // given inline.
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
    check(extension != nullptr, "X509V3_EXT_conf_nid");
    // -1 appends at the end; X509_add_ext stores its own copy, so the local extension is freed
    // afterwards.
    check(X509_add_ext(certificate, extension, -1) == 1, "X509_add_ext");
    X509_EXTENSION_free(extension);
}

// A certificate for `subject_key` named `common_name`; self-signed when `issuer` is null.
Certificate make_certificate(const char* common_name, EVP_PKEY* subject_key, X509* issuer,
                             EVP_PKEY* issuer_key, bool authority, long serial) {
    Certificate certificate(X509_new());
    X509* c = certificate.get();
    // Version value 2 is X.509 v3, the version that carries extensions.
    check(X509_set_version(c, 2) == 1, "X509_set_version");
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    // Offsets are in seconds: notBefore is 3600 s back and notAfter 86400 s ahead of now.
    X509_gmtime_adj(X509_getm_notBefore(c), -60 * 60);
    X509_gmtime_adj(X509_getm_notAfter(c), 24 * 60 * 60);
    check(X509_set_pubkey(c, subject_key) == 1, "X509_set_pubkey");
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("OBRIX test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    // A self-signed certificate is its own signer, so its issuer name equals its subject name.
    X509* signer = issuer != nullptr ? issuer : c;
    check(X509_set_issuer_name(c, X509_get_subject_name(signer)) == 1, "X509_set_issuer_name");
    // "hash" derives the identifier from the public key, so X509_set_pubkey must run before this.
    add_extension(c, signer, NID_subject_key_identifier, "hash");
    if (authority) {
        // pathlen:0 lets the authority sign end certificates but no further authorities.
        add_extension(c, signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        add_extension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // keyid:always fails unless the signer has a subject key identifier, which every authority
        // gets above.
        add_extension(c, signer, NID_authority_key_identifier, "keyid:always");
        add_extension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(c, signer, NID_key_usage, "critical,digitalSignature");
        add_extension(c, signer, NID_ext_key_usage, "serverAuth");
        add_extension(c, signer, NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost");
    }
    // Signing comes last so the signature covers every field and extension set above; an authority
    // passes its own key here.
    check(X509_sign(c, issuer_key, EVP_sha256()) > 0, "X509_sign");
    return certificate;
}

std::string pem_of(X509* certificate) {
    Bio out(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(out.get(), certificate) == 1, "PEM_write_bio_X509");
    char* data = nullptr;
    // BIO_get_mem_data points data into the BIO's buffer, so the string is copied out before out
    // frees it.
    const long size = BIO_get_mem_data(out.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string pem_of(EVP_PKEY* key) {
    Bio out(BIO_new(BIO_s_mem()));
    // No cipher and no passphrase: the key is written unencrypted, so it loads without a prompt.
    check(PEM_write_bio_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "PEM_write_bio_PrivateKey");
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

void write_file(const std::filesystem::path& path, const std::string& text, bool secret) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // chmod runs.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    if (secret) {
        ::chmod(path.c_str(), 0600);
    }
}

}  // namespace

TestCertificates make_test_certificates() {
    // Each authority precedes the server certificate it signs because make_certificate reads the
    // issuer's name and key identifier.
    const Key authority_key = new_key();
    const Certificate authority = make_certificate("OBRIX test authority", authority_key.get(),
                                                   nullptr, authority_key.get(), true, 1);
    const Key server_key = new_key();
    const Certificate server = make_certificate("127.0.0.1", server_key.get(), authority.get(),
                                                authority_key.get(), false, 2);

    // An unrelated authority signs a certificate with the same common name, so a client trusting
    // only the first authority must reject it.
    const Key stranger_authority_key = new_key();
    const Certificate stranger_authority =
        make_certificate("OBRIX stranger authority", stranger_authority_key.get(), nullptr,
                         stranger_authority_key.get(), true, 3);
    const Key stranger_key = new_key();
    const Certificate stranger =
        make_certificate("127.0.0.1", stranger_key.get(), stranger_authority.get(),
                         stranger_authority_key.get(), false, 4);

    // The authorities' keys and the stranger authority's certificate are never exported; only
    // these five PEM texts leave.
    return TestCertificates{
        .authority_pem = pem_of(authority.get()),
        .certificate_pem = pem_of(server.get()),
        .private_key_pem = pem_of(server_key.get()),
        .stranger_certificate_pem = pem_of(stranger.get()),
        .stranger_private_key_pem = pem_of(stranger_key.get()),
    };
}

// Each file is truncated first, so writing into the same folder again replaces its contents.
void TestCertificates::write_to(const std::filesystem::path& folder) const {
    write_file(folder / "ca.pem", authority_pem, false);
    write_file(folder / "server.pem", certificate_pem, false);
    write_file(folder / "server.key", private_key_pem, true);
    write_file(folder / "stranger.pem", stranger_certificate_pem, false);
    write_file(folder / "stranger.key", stranger_private_key_pem, true);
}

}  // namespace obrix::testing
