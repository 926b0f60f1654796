// The FTP session class of the common module: one Internet session, at most
// one FTP connection and one directory search. Failures never throw: a
// method returns 0 or an empty result and announces the failure through the
// FtpError event.
//
// The error numbers FtpError carries, and their texts:
//      2  the local file is missing: "指定されたファイルが見つかりません。"
//      3  the local folder is missing: "指定されたパスが見つかりません。"
//      5  the local file may not be read or written: "アクセスが拒否されました。"
//      6  no connection (before OpenSession, after CloseSession): "ハンドルが無効です。"
//      8  out of memory: "このコマンドを実行するのに十分な記憶域がありません。"
//     18  the search has no further entry: no event; SearchEnd is set
//     31  any other local failure: "システムに接続されたデバイスが機能していません。"
//     80  GetFile with bFailExists, the local file exists: "ファイルが存在します。"
//     87  no host, or a line break in user or password: "パラメーターが間違っています。"
//    112  the local disk is full: "ディスクに十分な空き領域がありません。"
//    123  a line break in a remote name:
//         "ファイル名、ディレクトリ名、またはボリューム ラベルの構文が間違っています。"
//  12002  the server did not answer in time
//  12003  the server refused; the text is its reply ("530 Login incorrect.",
//         "550 No such file.", ...), cut to 255 bytes of the ANSI code page
//  12004  an internal failure of the transport
//  12007  the host name does not resolve: "サーバー名を解決できませんでした。"
//  12017  a transfer broken off on the local side
//  12018  a handle of the wrong kind
//  12029  the server cannot be reached (refused, unreachable)
//  12030  the connection broke while a command was under way: the server may
//         have carried it out (a rename, a delete) although the call failed
//  12045  FTP over TLS: the server's certificate does not verify
//  12157  FTP over TLS: the server refused TLS under kRequire, the handshake
//         failed, or the CA file cannot be read
// The texts of 12045 and 12157 name the server (host:port), the cause and
// what to do.
// Numbers from 12000 on have no system text: "エラーが発生しています。".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ftp/ftp_file.h"
#include "platform/wininet/wininet.h"

namespace varnel {

// The FtpError event: any number of listeners, called in the order they were
// added with the error number and text.
class FtpErrorEvent {
 public:
  using Listener = std::function<void(std::int32_t ErrNumber, const std::string& ErrString)>;

  // Returns an id for Remove.
  int Add(Listener listener);
  void Remove(int id);

 private:
  friend class Drovik;
  void Raise(std::int32_t ErrNumber, const std::string& ErrString) const;

  std::vector<std::pair<int, Listener>> listeners_;
  int next_id_ = 1;
};

class Drovik {
 public:
  Drovik();
  ~Drovik();
  Drovik(const Drovik&) = delete;
  Drovik& operator=(const Drovik&) = delete;

  FtpErrorEvent FtpError;

  // The entry found by the last FindFile / NextFile; a fresh record when none.
  // FindFile puts a new record in place; a record the caller holds stays
  // valid and keeps what it had.
  std::shared_ptr<FTPFile> RemoteFile();

  std::string ClassName() const;
  std::string Version() const;
  std::string Copyright() const;
  platform::HInternet hInternet() const { return hInternet_; }
  platform::HInternet hFTP() const { return hFTP_; }

  std::int32_t RemotePort() const { return RemotePort_; }
  void RemotePort(std::int32_t nRemotePort) { RemotePort_ = nRemotePort; }
  // "" is stored as no value and read back as "".
  std::string RemoteHost() const { return RemoteHost_.value_or(""); }
  void RemoteHost(const std::string& szRemoteHost) { RemoteHost_ = NoValueIfEmpty(szRemoteHost); }
  std::string User() const { return User_.value_or(""); }
  void User(const std::string& szUser) { User_ = NoValueIfEmpty(szUser); }
  std::string Password() const { return Password_.value_or(""); }
  void Password(const std::string& szPassword) { Password_ = NoValueIfEmpty(szPassword); }
  bool PassiveFlag() const { return ConnectFlags_ == platform::kInternetFlagPassive; }
  void PassiveFlag(bool bPassive) { ConnectFlags_ = bPassive ? platform::kInternetFlagPassive : 0; }
  // FTP over TLS for the next OpenSession (see platform::FtpTls); kTry, no
  // CA file, until set.
  const platform::FtpTls& Tls() const { return Tls_; }
  void Tls(const platform::FtpTls& tls) { Tls_ = tls; }

  // The current remote directory; "" after a failure.
  std::string CurDir();
  // A leading "/" or "\" is dropped, so the path is taken from the current
  // directory.
  void CurDir(std::string szDir);

  void OpenSession();
  void CloseSession();
  // nTransfer 1 is ASCII mode, anything else image mode. Non-zero on success.
  std::int32_t PutFile(const std::string& szLocalFile, const std::string& szRemoteFile,
                       std::int32_t nTransfer);
  std::int32_t GetFile(const std::string& szRemoteFile, const std::string& szLocalFile,
                       bool bFailExists, std::int32_t nTransfer);
  std::int32_t RenameFile(const std::string& szExistFile, const std::string& szNewFile);
  std::int32_t DeleteFile(const std::string& szRemoteFile);
  std::int32_t CreateDir(const std::string& szRemoteDir);
  std::int32_t RemoveDir(const std::string& szRemoteDir);
  void FindFile(const std::string& szSearchString);
  void NextFile();

 private:
  static std::optional<std::string> NoValueIfEmpty(const std::string& text);
  static unsigned long TransferType(std::int32_t nTransfer);
  void CloseFind();
  void SetRemoteFile(const platform::FindData& data);
  void ReportError(unsigned long code);
  std::string SysErrorText(unsigned long code);
  static unsigned long MakeLangId(unsigned long primary, unsigned long sub);

  std::shared_ptr<FTPFile> RemoteFile_;
  platform::HInternet hInternet_ = 0;
  platform::HInternet hFTP_ = 0;
  std::int32_t RemotePort_ = 0;
  std::optional<std::string> RemoteHost_, User_, Password_;
  unsigned long ConnectFlags_ = 0;
  platform::FtpTls Tls_;
  platform::HInternet hFind_ = 0;
};

}  // namespace varnel
