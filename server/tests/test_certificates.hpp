// A certificate authority made for one test run, and a server certificate it signed for
// loopback (127.0.0.1, ::1, localhost): nothing checked in, nothing that outlives the test.
#pragma once

#include <filesystem>
#include <string>

namespace obrix::testing {

struct TestCertificates {
    std::string authority_pem;    // the authority's certificate, for a client to trust
    std::string certificate_pem;  // the server's certificate
    std::string private_key_pem;  // the server's key
    // Another authority's server certificate: signed by nobody the client trusts.
    std::string stranger_certificate_pem;
    std::string stranger_private_key_pem;

    // Writes ca.pem, server.pem, server.key, stranger.pem and stranger.key into `folder`.
    void write_to(const std::filesystem::path& folder) const;
};

// New keys (ECDSA P-256) and certificates valid from an hour ago for a day.
TestCertificates make_test_certificates();

}  // namespace obrix::testing
