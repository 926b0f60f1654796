#include "platform/wininet/ftp_reply.h"

#include <cctype>

namespace varnel::platform {
namespace {

int CodeOf(std::string_view line) {
  if (line.size() < 3) return 0;
  for (int i = 0; i < 3; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return 0;
  }
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

}  // namespace

void FtpReplyReader::AddLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  int code = CodeOf(line);
  // "123-" opens a reply of several lines, "123 " ends one.
  bool last_line = code && (line.size() == 3 || line[3] == ' ');
  if (pending_.code == 0) {
    if (!code) return;
    pending_.code = code;
    pending_.text = std::string(line);
  } else {
    pending_.text += "\r\n";
    pending_.text += line;
    last_line = last_line && code == pending_.code;
  }
  if (last_line) {
    last_text_ = pending_.text;
    replies_.push_back(std::move(pending_));
    pending_ = FtpReply{};
  }
}

void FtpReplyReader::StartOperation() {
  replies_.clear();
  pending_ = FtpReply{};
}

std::optional<std::string> QuotedPath(const std::string& reply_text) {
  auto open = reply_text.find('"');
  if (open == std::string::npos) return std::nullopt;
  std::string path;
  for (std::size_t i = open + 1; i < reply_text.size(); ++i) {
    if (reply_text[i] == '"') {
      if (i + 1 < reply_text.size() && reply_text[i + 1] == '"') {
        path.push_back('"');
        ++i;
        continue;
      }
      return path;
    }
    path.push_back(reply_text[i]);
  }
  return std::nullopt;
}

}  // namespace varnel::platform
