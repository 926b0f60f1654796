// varnel in the operator's language: Japanese under a Japanese locale, English
// otherwise; JSON keys and codes the same in both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "varnel/varnel_fixture.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;

class LanguageTest : public VarnelTest {
 protected:
  void SetUp() override {
    VarnelTest::SetUp();
    // The catalogs where the copied varnel looks for them: share/locale
    // beside the folder of its executable, as in the build tree.
    fs::create_directories(dir_ / "share");
    fs::create_directory_symlink(fs::path(VARNEL_BIN_DIR).parent_path() / "share" / "locale",
                                 dir_ / "share" / "locale");
  }
  void TearDown() override {
    ::setenv("LC_ALL", "C", 1);
    ::unsetenv("LANG");
    VarnelTest::TearDown();
  }
  // A run with LC_ALL (or LANG alone, when `lang_only`) naming `locale`.
  CommandRun In(const char* locale, const std::vector<std::string>& args, bool lang_only = false) {
    if (lang_only) {
      ::unsetenv("LC_ALL");
      ::setenv("LANG", locale, 1);
    } else {
      ::setenv("LC_ALL", locale, 1);
    }
    CommandRun run = Varnel(args);
    ::setenv("LC_ALL", "C", 1);
    ::unsetenv("LANG");
    return run;
  }
};

// Half-width kana (U+FF61 to U+FF9F, EF BD A1 to EF BE 9F in UTF-8).
bool HasHalfWidthKana(const std::string& text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    const auto b2 = static_cast<unsigned char>(text[i + 2]);
    if (b0 == 0xEF && ((b1 == 0xBD && b2 >= 0xA1) || (b1 == 0xBE && b2 <= 0x9F))) return true;
  }
  return false;
}

TEST_F(LanguageTest, MessagesFollowTheLocale) {
  struct Case {
    const char* locale;
    bool lang_only;
    std::vector<std::string> args;
    int status;
    std::string expected;  // in standard output or error
  };
  const std::string today_rows = "元金管理テーブル 1 件、自動釣銭機テーブル 3 件 を削除しました";
  const std::vector<Case> cases = {
      // A usage error with its suggestion.
      {"ja_JP.UTF-8",
       false,
       {"relase"},
       2,
       "varnel: 不明なサブコマンド「relase」です。「release」のことですか？\n"
       "「varnel --help」で使い方を確認してください\n"},
      {"C",
       false,
       {"relase"},
       2,
       "varnel: unknown verb 'relase'; did you mean 'release'?\ntry 'varnel --help'\n"},
      {"ja_JP.UTF-8", true, {"tax"}, 2, "varnel tax: AMOUNT がありません（金額（円））"},
      // A verb's help: its description, option texts and headings.
      {"ja_JP.UTF-8",
       false,
       {"tax", "--help"},
       0,
       "  --rounding TEXT:{0,1,2}\n"
       "                        店舗の設定の代わりに使う端数処理"},
      {"ja_JP.UTF-8", false, {"tax", "--help"}, 0, "\nオプション:\n"},
      {"C", false, {"tax", "--help"}, 0, "Rounding kind instead of the shop's"},
      // A Japanese locale this machine has not generated still gives Japanese.
      {"ja_JP", false, {"relase"}, 2, "不明なサブコマンド「relase」です"},
      {"fr_FR.UTF-8", false, {"relase"}, 2, "unknown verb 'relase'"},
      // A failure line: what, where, cause.
      {"ja_JP.UTF-8",
       false,
       {"release-journal", "9"},
       1,
       "varnel release-journal: エントリ 9 を表示できません（"},
      {"C.UTF-8",
       false,
       {"release-journal", "9"},
       1,
       "varnel release-journal: cannot show entry 9 ("},
      // Counts: the rows per table.
      {"ja_JP.UTF-8", false, {"release", "--yes"}, 0, "エントリ 1：" + today_rows},
      {"C", false, {"release", "--yes"}, 0, "nothing to release: no rows of "},
  };
  for (const Case& c : cases) {
    const CommandRun run = In(c.locale, c.args, c.lang_only);
    const std::string shown = run.out + run.err;
    EXPECT_EQ(run.status, c.status) << c.locale << " " << c.args[0] << "\n" << shown;
    EXPECT_NE(shown.find(c.expected), std::string::npos)
        << c.locale << " " << c.args[0] << ": no \"" << c.expected << "\" in\n"
        << shown;
    EXPECT_FALSE(HasHalfWidthKana(shown)) << shown;
  }
}

// Keys, results and codes stay for scripts; the texts follow the language.
TEST_F(LanguageTest, JsonKeepsItsKeysAndCodes) {
  const CommandRun run = In("ja_JP.UTF-8", {"--json", "relase"});
  EXPECT_EQ(run.status, 2);
  const auto json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["result"], "usage");
  EXPECT_EQ(json["exit_status"], 2);
  EXPECT_EQ(json["suggestions"], nlohmann::json::array({"release"}));
  EXPECT_EQ(json["problem"]["what"], "コマンドライン");
  EXPECT_EQ(json["problem"]["cause"], "不明なサブコマンド「relase」です");
  EXPECT_EQ(json["messages"][1], "「varnel --help」で使い方を確認してください");
}

}  // namespace
}  // namespace varnel::testing
