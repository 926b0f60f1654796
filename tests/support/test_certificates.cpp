/*
 * Builds a test CA and three server certificates with the openssl command on first use and hands
 * out their file paths. Make writes the configuration, creates the CA, then the two CA-signed
 * certificates and last the self-signed one. SignedByCa reads ca.key from the same folder, so the
 * CA must be made first.
 */
#include "support/test_certificates.h"

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;

// Our own openssl configuration, so that the system's defaults add nothing.
constexpr char kConfig[] =
    "[req]\n"
    "distinguished_name = dn\n"
    "prompt = no\n"
    "[dn]\n"
    "CN = unused\n"
    "[ca]\n"
    "basicConstraints = critical, CA:TRUE\n"
    "keyUsage = critical, keyCertSign, cRLSign\n"
    "subjectKeyIdentifier = hash\n"
    "[server]\n"
    "basicConstraints = CA:FALSE\n"
    "keyUsage = critical, digitalSignature, keyEncipherment\n"
    "extendedKeyUsage = serverAuth\n"
    "subjectAltName = IP:127.0.0.1, DNS:localhost\n"
    "[other]\n"
    "basicConstraints = CA:FALSE\n"
    "keyUsage = critical, digitalSignature, keyEncipherment\n"
    "extendedKeyUsage = serverAuth\n"
    "subjectAltName = DNS:other.invalid\n";

void OpenSsl(std::vector<std::string> args) {
  args.insert(args.begin(), "openssl");
  CommandOutput(args);
}

fs::path NewKey(const fs::path& path) {
  OpenSsl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
           path.string()});
  return path;
}

ServerCertificate SignedByCa(const fs::path& dir, const std::string& name,
                             const std::string& extensions, const std::string& serial,
                             const fs::path& config, const TestCertificates& made) {
  // Makes a key, then a request with CN set to name, then a certificate the CA signs with the
  // named extension section of the configuration, valid for 2 days.
  ServerCertificate server{dir / (name + ".pem"), NewKey(dir / (name + ".key"))};
  const fs::path request = dir / (name + ".csr");
  OpenSsl({"req", "-new", "-config", config.string(), "-key", server.key.string(), "-subj",
           "/CN=" + name, "-out", request.string()});
  OpenSsl({"x509", "-req", "-in", request.string(), "-CA", made.ca.string(), "-CAkey",
           (dir / "ca.key").string(), "-set_serial", serial, "-days", "2", "-extfile",
           config.string(), "-extensions", extensions, "-out", server.certificate.string()});
  return server;
}

TestCertificates Make(const fs::path& dir) {
  const fs::path config = dir / "openssl.cnf";
  WriteFileBytes(config, kConfig);
  TestCertificates made;
  made.ca = dir / "ca.pem";
  OpenSsl({"req", "-new", "-x509", "-config", config.string(), "-extensions", "ca", "-key",
           NewKey(dir / "ca.key").string(), "-subj", "/CN=varnel test CA", "-days", "2", "-out",
           made.ca.string()});
  // Serials 2 and 3 give the two CA-signed certificates different serial numbers.
  made.signed_by_ca = SignedByCa(dir, "localhost", "server", "2", config, made);
  made.other_name = SignedByCa(dir, "other", "other", "3", config, made);
  made.self_signed = {dir / "self.pem", NewKey(dir / "self.key")};
  OpenSsl({"req", "-new", "-x509", "-config", config.string(), "-extensions", "server", "-key",
           made.self_signed.key.string(), "-subj", "/CN=localhost", "-days", "2", "-out",
           made.self_signed.certificate.string()});
  return made;
}

}  // namespace

const TestCertificates& Certificates() {
  // Function-local statics: the certificates are made on the first call only, and the folder lasts
  // as long as the program and is removed at its end.
  static TempDir dir;
  static const TestCertificates made = Make(dir.path());
  return made;
}

}  // namespace varnel::testing
