// Certificates for the TLS servers of the tests, made with openssl once per
// test program: a CA, server certificates it signed, and a self-signed one.
#pragma once

#include <filesystem>

namespace varnel::testing {

// A server's certificate and its private key (PEM files).
struct ServerCertificate {
  std::filesystem::path certificate;
  std::filesystem::path key;
};

struct TestCertificates {
  std::filesystem::path ca;        // the CA's certificate, for a CA file
  ServerCertificate signed_by_ca;  // for 127.0.0.1 and localhost
  ServerCertificate other_name;    // signed by the CA for another host name only
  ServerCertificate self_signed;   // for 127.0.0.1 and localhost, by no CA
};

const TestCertificates& Certificates();

}  // namespace varnel::testing
