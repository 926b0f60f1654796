// Drovik's FTP over TLS against real servers on loopback, judged by what the
// servers saw: vsftpd's protocol log (a "SSL version" line per encrypted
// connection) and pyftpdlib's handshakes; both with certificates made by
// the test, and both also without TLS, as the Windows peers' servers are.
#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ftp/drovik.h"
#include "support/ftp_test_servers.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using platform::FtpTlsMode;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using varnel::testing::Certificates;
using varnel::testing::PyFtpServer;
using varnel::testing::ReadFileBytes;
using varnel::testing::ServerCertificate;
using varnel::testing::TempDir;
using varnel::testing::VsftpdServer;
using varnel::testing::WriteFileBytes;

using Errors = std::vector<std::pair<std::int32_t, std::string>>;

// What a server saw since the last Mark: control and data connections, how
// many of each were encrypted, and whether AUTH TLS was asked for.
struct Wire {
  int control = 0;
  int data = 0;
  int encrypted_control = 0;
  int encrypted_data = 0;
  bool auth_tls = false;
};

class Peer {
 public:
  virtual ~Peer() = default;
  virtual int port() const = 0;
  virtual fs::path root() const = 0;
  virtual std::string user() const = 0;
  virtual void Mark() = 0;
  virtual Wire Seen() const = 0;
};

class Vsftpd final : public Peer {
 public:
  explicit Vsftpd(const std::optional<ServerCertificate>& tls) : server_("127.0.0.1", 0, tls) {}
  int port() const override { return server_.port(); }
  fs::path root() const override { return server_.root(); }
  std::string user() const override { return "anonymous"; }
  void Mark() override { mark_ = server_.Log().size(); }
  Wire Seen() const override {
    Wire seen;
    std::istringstream log(server_.Log().substr(mark_));
    bool after_auth = false;
    for (std::string line; std::getline(log, line);) {
      seen.control += line.find("CONNECT: Client") != std::string::npos;
      // A data connection opens with a 150 reply.
      seen.data += line.find("\"150 ") != std::string::npos;
      seen.auth_tls |= line.find("\"AUTH TLS\"") != std::string::npos;
      // The control connection's handshake follows the reply to AUTH TLS.
      if (line.find("SSL version: ") != std::string::npos) {
        ++(after_auth ? seen.encrypted_control : seen.encrypted_data);
      }
      after_auth = line.find("\"234 ") != std::string::npos;
    }
    return seen;
  }
  // The log since the mark: the control connection is encrypted before the
  // user name crosses.
  bool EncryptedBeforeLogin() const {
    const std::string log = server_.Log().substr(mark_);
    auto tls = log.find("SSL version: ");
    return tls != std::string::npos && tls < log.find("\"USER ");
  }

 private:
  VsftpdServer server_;
  std::size_t mark_ = 0;
};

class Pyftpdlib final : public Peer {
 public:
  explicit Pyftpdlib(const std::optional<ServerCertificate>& tls) : server_(tls) {}
  int port() const override { return server_.port(); }
  fs::path root() const override { return server_.root(); }
  std::string user() const override { return testing::kFtpUser; }
  void Mark() override { mark_ = Now(); }
  Wire Seen() const override {
    const Counts now = Now();
    return {now.wire.control - mark_.wire.control, now.wire.data - mark_.wire.data,
            now.wire.encrypted_control - mark_.wire.encrypted_control,
            now.wire.encrypted_data - mark_.wire.encrypted_data, now.auth_tls > mark_.auth_tls};
  }

 private:
  struct Counts {
    Wire wire;
    int auth_tls = 0;
  };
  Counts Now() const {
    Counts now;
    for (const std::string& command : server_.Commands()) {
      const std::string verb = command.substr(0, 4);
      now.wire.data += verb == "STOR" || verb == "RETR" || verb == "LIST" || verb == "MLSD";
      now.auth_tls += command == "AUTH TLS";
    }
    now.wire.control = server_.Connections();
    now.wire.encrypted_control = server_.TlsControlConnections();
    now.wire.encrypted_data = server_.TlsDataConnections();
    return now;
  }
  PyFtpServer server_;
  Counts mark_;
};

enum class Kind { kVsftpd, kPyftpdlib };
enum class Cert { kNone, kSignedByCa, kSelfSigned, kOtherName };
enum class CaFile { kNone, kTestCa, kMissing };
// kControlOnly: the control connection encrypted, data connections in clear.
enum class Outcome { kPlain, kEncrypted, kControlOnly, kRefused };

struct Case {
  Kind kind;
  Cert cert;
  FtpTlsMode mode;
  CaFile ca;
  Outcome outcome;
  std::int32_t error = 0;  // when refused
  const char* cause = "";  // a piece of the refusal's text
  bool passive = true;
};

std::string Describe(const Case& c) {
  static const char* kinds[] = {"vsftpd", "pyftpdlib"};
  static const char* certs[] = {"no TLS", "CA-signed", "self-signed", "other name"};
  static const char* modes[] = {"off", "try", "require"};
  static const char* cas[] = {"no CA file", "test CA", "missing CA file"};
  return std::string(kinds[static_cast<int>(c.kind)]) + ", " + certs[static_cast<int>(c.cert)] +
         ", " + modes[static_cast<int>(c.mode)] + ", " + cas[static_cast<int>(c.ca)] +
         (c.passive ? "" : ", active");
}

class DrovikTlsTest : public ::testing::Test {
 protected:
  Peer& PeerFor(Kind kind, Cert cert) {
    auto& peer = peers_[{kind, cert}];
    if (!peer) {
      std::optional<ServerCertificate> tls;
      if (cert == Cert::kSignedByCa) tls = Certificates().signed_by_ca;
      if (cert == Cert::kSelfSigned) tls = Certificates().self_signed;
      if (cert == Cert::kOtherName) tls = Certificates().other_name;
      if (kind == Kind::kVsftpd) {
        peer = std::make_unique<Vsftpd>(tls);
      } else {
        peer = std::make_unique<Pyftpdlib>(tls);
      }
    }
    return *peer;
  }

  std::string CaPath(CaFile ca) const {
    if (ca == CaFile::kTestCa) return Certificates().ca.string();
    if (ca == CaFile::kMissing) return (local_ / "missing-ca.pem").string();
    return "";
  }

  // Opens a session as the case says; when it opens, sends a file, lists
  // and fetches it back (three data connections) and closes.
  void Run(const Case& c, int number) {
    Peer& peer = PeerFor(c.kind, c.cert);
    peer.Mark();
    Errors errors;
    Drovik ftp;
    ftp.FtpError.Add(
        [&errors](std::int32_t n, const std::string& text) { errors.emplace_back(n, text); });
    ftp.RemoteHost("127.0.0.1");
    ftp.RemotePort(peer.port());
    ftp.User(peer.user());
    ftp.Password(testing::kFtpPassword);
    ftp.PassiveFlag(c.passive);
    ftp.Tls({c.mode, CaPath(c.ca)});
    ftp.OpenSession();

    if (c.outcome == Outcome::kRefused) {
      EXPECT_EQ(ftp.hFTP(), 0u);
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].first, c.error);
      EXPECT_THAT(
          errors[0].second,
          HasSubstr("FTP over TLS with 127.0.0.1:" + std::to_string(peer.port()) + " failed: "));
      EXPECT_THAT(errors[0].second, HasSubstr(c.cause));
      return;
    }
    ASSERT_NE(ftp.hFTP(), 0u) << ::testing::PrintToString(errors);
    const std::string name = "case" + std::to_string(number) + ".txt";
    const std::string bytes = "shipped log " + std::to_string(number) + "\r\n";
    WriteFileBytes(local_ / name, bytes);
    fs::create_directories(peer.root() / "pub");
    EXPECT_EQ(ftp.PutFile((local_ / name).string(), "pub/" + name, 0), 1);
    ftp.FindFile("pub/" + name);
    EXPECT_EQ(ftp.RemoteFile()->FileName, name);
    EXPECT_EQ(ftp.GetFile("pub/" + name, (local_ / "back.txt").string(), false, 0), 1);
    ftp.CloseSession();
    EXPECT_EQ(ReadFileBytes(peer.root() / "pub" / name), bytes);
    EXPECT_EQ(ReadFileBytes(local_ / "back.txt"), bytes);
    EXPECT_THAT(errors, IsEmpty());

    const Wire seen = peer.Seen();
    EXPECT_GE(seen.control, 1);
    EXPECT_GE(seen.data, 3);
    const bool control_encrypted = c.outcome != Outcome::kPlain;
    const bool data_encrypted = c.outcome == Outcome::kEncrypted;
    EXPECT_EQ(seen.encrypted_control, control_encrypted ? seen.control : 0);
    EXPECT_EQ(seen.encrypted_data, data_encrypted ? seen.data : 0);
    if (control_encrypted && c.kind == Kind::kVsftpd) {
      EXPECT_TRUE(static_cast<Vsftpd&>(peer).EncryptedBeforeLogin());
    }
    // AUTH TLS is asked for unless TLS is off; a server that refuses it gets
    // the session in clear under "try".
    EXPECT_EQ(seen.auth_tls, c.mode != FtpTlsMode::kOff);
  }

  TempDir local_;
  std::map<std::pair<Kind, Cert>, std::unique_ptr<Peer>> peers_;
};

TEST_F(DrovikTlsTest, EncryptsWhereTheServerOffersTlsAndAsTheSettingSays) {
  using enum Outcome;
  constexpr auto kOff = FtpTlsMode::kOff;
  constexpr auto kTry = FtpTlsMode::kTry;
  constexpr auto kRequire = FtpTlsMode::kRequire;
  constexpr auto kVsftpd = Kind::kVsftpd;
  constexpr auto kPy = Kind::kPyftpdlib;
  const unsigned curl = curl_version_info(CURLVERSION_NOW)->version_num;
  const bool active_data_tls = curl < 0x075700 || curl >= 0x080000;
  const Case cases[] = {
      // A server with a certificate the CA file vouches for.
      {kVsftpd, Cert::kSignedByCa, kOff, CaFile::kNone, kPlain},
      {kVsftpd, Cert::kSignedByCa, kTry, CaFile::kNone, kEncrypted},
      {kVsftpd, Cert::kSignedByCa, kRequire, CaFile::kTestCa, kEncrypted},
      {kVsftpd, Cert::kSignedByCa, kRequire, CaFile::kNone, kRefused, 12045,
       "does not verify against the system's CA certificates"},
      {kVsftpd, Cert::kSignedByCa, kRequire, CaFile::kMissing, kRefused, 12157,
       "missing-ca.pem cannot be read (No such file or directory)"},
      {kPy, Cert::kSignedByCa, kOff, CaFile::kNone, kPlain},
      {kPy, Cert::kSignedByCa, kTry, CaFile::kNone, kEncrypted},
      {kPy, Cert::kSignedByCa, kRequire, CaFile::kTestCa, kEncrypted},
      // Active mode: libcurl 7.87 and 7.88 cannot encrypt its data
      // connections, so "try" encrypts the control connection only and
      // "require" refuses.
      {kPy, Cert::kSignedByCa, kTry, CaFile::kNone, active_data_tls ? kEncrypted : kControlOnly, 0,
       "", false},
      active_data_tls
          ? Case{kPy, Cert::kSignedByCa, kRequire, CaFile::kTestCa, kEncrypted, 0, "", false}
          : Case{kPy, Cert::kSignedByCa, kRequire, CaFile::kTestCa, kRefused, 12157,
                 "active data connections cannot be encrypted with libcurl", false},
      // Certificates that cannot be verified: encryption without
      // authentication under "try", refused under "require".
      {kVsftpd, Cert::kSelfSigned, kOff, CaFile::kNone, kPlain},
      {kVsftpd, Cert::kSelfSigned, kTry, CaFile::kTestCa, kEncrypted},
      {kVsftpd, Cert::kSelfSigned, kRequire, CaFile::kTestCa, kRefused, 12045,
       "the server's certificate does not verify against the CA file"},
      {kVsftpd, Cert::kOtherName, kTry, CaFile::kNone, kEncrypted},
      {kVsftpd, Cert::kOtherName, kRequire, CaFile::kTestCa, kRefused, 12045,
       "the server's certificate does not verify against the CA file"},
      // Servers without TLS, as the Windows peers run them.
      {kVsftpd, Cert::kNone, kOff, CaFile::kNone, kPlain},
      {kVsftpd, Cert::kNone, kTry, CaFile::kNone, kPlain},
      {kVsftpd, Cert::kNone, kRequire, CaFile::kTestCa, kRefused, 12157,
       "the server refused TLS (\"530 Please login with USER and PASS.\")"},
      {kPy, Cert::kNone, kTry, CaFile::kNone, kPlain},
      {kPy, Cert::kNone, kTry, CaFile::kNone, kPlain, 0, "", false},
      {kPy, Cert::kNone, kRequire, CaFile::kTestCa, kRefused, 12157, "the server refused TLS"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c));
    Run(c, ++number);
  }
}

}  // namespace
}  // namespace varnel
