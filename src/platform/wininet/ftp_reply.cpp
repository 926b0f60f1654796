/*
 * FtpReplyReader joins server lines into replies. A line with a three-digit code opens a pending
 * reply, later lines are added after CR LF, and a line with the same code followed by a blank or
 * by nothing closes it; the reply then goes to replies_ and its text to last_text_. StartOperation
 * empties the list but keeps last_text_. PwdPath reads a folder out of a reply's first line.
 */
#include "platform/wininet/ftp_reply.h"

#include <algorithm>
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
    // With no reply open, a line without a code is dropped.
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

namespace {

// The quoted path that starts at `open` (a quote), or nothing when its
// closing quote is missing.
std::optional<std::string> Quoted(std::string_view text, std::size_t open) {
  std::string path;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == '"') {
      // "/a""b" in quotes reads as /a"b.
      if (i + 1 < text.size() && text[i + 1] == '"') {
        path.push_back('"');
        ++i;
        continue;
      }
      return path;
    }
    path.push_back(text[i]);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> PwdPath(std::string_view reply_text) {
  std::string_view line = reply_text.substr(0, reply_text.find_first_of("\r\n"));
  if (!CodeOf(line)) return std::nullopt;
  // Skips the code and the character after it; "257" alone leaves an empty rest.
  std::string_view rest = line.substr(std::min<std::size_t>(4, line.size()));
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  std::optional<std::string> path;
  if (!rest.empty() && rest.front() == '"') {
    path = Quoted(rest, 0);
  } else if (!rest.empty() && rest.front() == '/') {
    path = std::string(rest.substr(0, rest.find(' ')));
  } else if (auto open = rest.find('"'); open != std::string_view::npos) {
    path = Quoted(rest, open);
  }
  // An empty quoted path counts as none.
  if (path && path->empty()) return std::nullopt;
  return path;
}

}  // namespace varnel::platform
