// The replies of an FTP server, put together from the lines libcurl hands to
// its header callback (a reply may span several lines).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::platform {

struct FtpReply {
  int code = 0;
  std::string text;  // all its lines, joined by CR LF
};

class FtpReplyReader {
 public:
  // Takes one line; lines outside a reply (no code) are ignored.
  void AddLine(std::string_view line);
  // Forgets the replies of the previous operation.
  void StartOperation();

  const std::vector<FtpReply>& replies() const { return replies_; }
  int LastCode() const { return replies_.empty() ? 0 : replies_.back().code; }
  // The text of the server's last reply of the session, or the one set.
  const std::string& LastText() const { return last_text_; }
  void SetLastText(std::string text) { last_text_ = std::move(text); }

 private:
  std::vector<FtpReply> replies_;
  FtpReply pending_;  // a reply whose last line has not come yet
  std::string last_text_;
};

// The folder a 257 reply names: the path in quotes that follows the code
// (RFC 959; a doubled quote inside stands for one), else a first word that is
// an absolute path, else a quoted path further on. Nothing when none can be
// read.
std::optional<std::string> PwdPath(std::string_view reply_text);

}  // namespace varnel::platform
