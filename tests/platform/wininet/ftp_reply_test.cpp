// Server replies put together from the lines libcurl hands over.
#include "platform/wininet/ftp_reply.h"

#include <gtest/gtest.h>

namespace varnel::platform {
namespace {

// A reply opened by "230-" ends only at a line that starts with 230 and a space. Lines with
// another code, or indented lines, join its text. The header line with no code opens nothing. The
// stored text drops the final CRLF.
TEST(FtpReplyTest, JoinsTheLinesOfAReply) {
  FtpReplyReader reader;
  for (const char* line :
       {"Content-Length: 5\r\n", "230-Welcome\r\n", "220 another code does not end it\r\n",
        " 230 nor an indented one\r\n", "230 Login successful.\r\n", "550 No such file.\r\n"}) {
    reader.AddLine(line);
  }
  ASSERT_EQ(reader.replies().size(), 2u);
  EXPECT_EQ(reader.replies()[0].code, 230);
  EXPECT_EQ(reader.replies()[0].text,
            "230-Welcome\r\n220 another code does not end it\r\n 230 nor an indented one\r\n"
            "230 Login successful.");
  EXPECT_EQ(reader.LastCode(), 550);
  EXPECT_EQ(reader.LastText(), "550 No such file.");

  // Clears only the replies gathered for the last operation. The last text is still available
  // afterwards.
  reader.StartOperation();
  EXPECT_TRUE(reader.replies().empty());
  EXPECT_EQ(reader.LastText(), "550 No such file.");  // kept for the session
}

// The first quoted path is taken wherever it appears, and a doubled quote inside it stands for one
// quote. Without quotes, a word is taken only when it begins with a slash, so "no quotes" gives
// nothing. An empty or unclosed quote, a bare code or an empty reply also give nothing.
TEST(FtpReplyTest, ReadsThePathOfA257Reply) {
  struct Case {
    const char* reply;
    std::optional<std::string> path;
  } cases[] = {
      {"257 \"/pub\" is the current directory.", "/pub"},
      {"257 \"/say \"\"hi\"\"\" created", "/say \"hi\""},
      {"257 \"/a b\"", "/a b"},
      {"257-\"/multi\" is\r\n257 the folder", "/multi"},
      {"257 /home/kaiin is the current directory", "/home/kaiin"},
      {"257 /", "/"},
      {"257 Current directory is \"/x\"", "/x"},
      {"257 no quotes", std::nullopt},
      {"257 \"/unterminated", std::nullopt},
      {"257 \"\" empty", std::nullopt},
      {"257", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(PwdPath(c.reply), c.path) << c.reply;
}

}  // namespace
}  // namespace varnel::platform
