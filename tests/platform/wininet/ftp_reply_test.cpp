// Server replies put together from the lines libcurl hands over.
#include "platform/wininet/ftp_reply.h"

#include <gtest/gtest.h>

namespace varnel::platform {
namespace {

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

  reader.StartOperation();
  EXPECT_TRUE(reader.replies().empty());
  EXPECT_EQ(reader.LastText(), "550 No such file.");  // kept for the session
}

TEST(FtpReplyTest, ReadsThePathOfA257Reply) {
  EXPECT_EQ(QuotedPath("257 \"/pub\" is the current directory."), "/pub");
  EXPECT_EQ(QuotedPath("257 \"/say \"\"hi\"\"\" created"), "/say \"hi\"");
  EXPECT_EQ(QuotedPath("257 no quotes"), std::nullopt);
}

}  // namespace
}  // namespace varnel::platform
