// varnel tax: the consumption tax of an amount with the shop's settings.
#include <CLI/CLI.hpp>
#include <map>

#include "common/state/state.h"
#include "common/store/tax_calc.h"
#include "common/store/tax_rate_get.h"
#include "platform/text/clock.h"
#include "platform/text/regional.h"
#include "platform/text/translation.h"
#include "varnel/arguments.h"
#include "varnel/json_values.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;

// Tax kinds of TaxCalc by name.
const std::map<std::string, std::string> kKinds = {
    {"included", "0"}, {"added", "1"}, {"exempt", "2"}};

// Rounding kinds of TaxCalc, in words translated where they are shown.
const std::map<std::string, const char*> kRoundings = {
    {"0", platform::TrMark("half away from zero")},
    {"1", platform::TrMark("toward zero")},
    {"2", platform::TrMark("away from zero")}};

// Tax is one verb: AddArguments fills amount_, kind_, date_ and rounding_ from the command line,
// then Run turns them into a tax split and prints each value through the session.
class Tax final : public Verb {
 public:
  const char* Summary() const override { return Tr("Split an amount into net amount and tax"); }
  const char* Description() const override {
    return Tr(
        "Split AMOUNT (yen) into net amount and consumption tax (TaxCalc) at the rate in\n"
        "force on the date (TaxRateGet), with the shop's tax settings of the management\n"
        "record: new and old rate, the new rate's first day, and the rounding kind: 0 half\n"
        "away from zero, 1 toward zero, 2 away from zero, from 端数処理区分, or from\n"
        "丸め区分 where 端数処理区分 is empty (the output says which it used).\n"
        "Kinds: included, the amount includes the tax; added, the tax is added to the\n"
        "amount; exempt, no tax.");
  }
  void AddArguments(CLI::App& command) override {
    command.add_option("AMOUNT", amount_, Tr("The amount in yen"))
        ->required()
        ->check(WholeNumber(INT32_MIN, INT32_MAX));
    command.add_option("--kind", kind_, Tr("included (default), added or exempt"))
        ->check(OneOf({"included", "added", "exempt"}));
    command.add_option("--date", date_, Tr("Day whose rate applies, yyyy/mm/dd (default today)"));
    command.add_option("--rounding", rounding_, Tr("Rounding kind instead of the shop's"))
        ->check(OneOf({"0", "1", "2"}));
  }

  // The steps run in this order: the date is checked first, so a bad --date gives a usage error
  // before any setting is read. The rounding kind is checked before TaxCalc, so no answer is
  // printed for an unusable kind.
  Exit Run(Session& s) override {
    // Without --date the rate is the one in force now; a parsed --date replaces it.
    platform::DateTime day = platform::Now();
    if (!date_.empty()) {
      const auto parsed = platform::ParseDateText(date_);
      if (!parsed) {
        return s.UsageError(Format(Tr("--date: '%s' is not a date (yyyy/mm/dd)"), date_.c_str()));
      }
      day = *parsed;
    }
    // --rounding is limited to 0, 1 and 2 by its check, so only a value from the management record
    // can miss here, for example a HasuKbn of "3" or a MarumeKbn of 5.
    const Rounding rounding = ChosenRounding();
    const auto meaning = kRoundings.find(rounding.code);
    if (meaning == kRoundings.end()) {
      // TaxCalc would answer a tax of 0 for it: no answer to print.
      return s.Fail({Tr("no usable rounding kind"), rounding.setting,
                     rounding.code.empty()
                         ? Tr("empty")
                         : Format(Tr("\"%s\" is none of 0, 1 and 2"), rounding.code.c_str()),
                     Tr("correct the management record or give --rounding 0, 1 or 2")});
    }
    // The rate is the one TaxRateGet gives for the chosen day.
    const std::int16_t rate = TaxRateGet(day);
    // net starts as the whole amount and tax as 0 before both go to TaxCalc with the amount, kind
    // code, rate and rounding code.
    std::int32_t net = amount_;
    std::int32_t tax = 0;
    // kind_ can only be one of the three map keys because of its check, so at() finds it; for
    // example, "added" passes "1".
    TaxCalc(amount_, kKinds.at(kind_), rate, rounding.code, net, tax);
    s.Value("date", platform::FormatShortDate(day));
    s.Value("rate", rate);
    s.Value("kind", kind_);
    // The text was only marked with TrMark in the map, so it is translated here when it is shown.
    const std::string rounding_text = Tr(meaning->second);
    // The value is the code as a number; the text shows the code and its meaning, for example "1
    // (toward zero)".
    s.Value("rounding", WholeNumberOrNull(rounding.code),
            {Format(Tr("%s (%s)"), rounding.code.c_str(), rounding_text.c_str())});
    s.Data("rounding_text", rounding_text);
    // The key names the source ("option", "HasuKbn" or "MarumeKbn"), and the text says the same in
    // words.
    s.Value("rounding_setting", rounding.key, {rounding.setting});
    s.Value("amount", amount_);
    s.Value("net_amount", net);
    s.Value("tax", tax);
    return Exit::kSuccess;
  }

 private:
  // The chosen rounding code, together with the key and the words that say where it came from.
  struct Rounding {
    std::string code;
    std::string key;      // "option", "HasuKbn" or "MarumeKbn"
    std::string setting;  // where it came from, in words
  };

  // The option, else the fraction handling of the management record, else,
  // where that is empty, the shop's rounding kind.
  Rounding ChosenRounding() const {
    // Order of precedence: --rounding first, then HasuKbn when it is not empty, then MarumeKbn.
    if (!rounding_.empty()) return {rounding_, "option", "--rounding"};
    const CommonState& st = State();
    if (!st.HasuKbn.empty()) {
      return {st.HasuKbn, "HasuKbn", Tr("端数処理区分 (HasuKbn) of the management record")};
    }
    // MarumeKbn is a number turned into text here, so this fallback is never empty; Run still
    // refuses any value other than 0, 1 or 2.
    return {std::to_string(st.MarumeKbn), "MarumeKbn",
            Tr("丸め区分 (MarumeKbn) of the management record, as 端数処理区分 is empty")};
  }

  // The WholeNumber check keeps AMOUNT inside the int32 range.
  std::int32_t amount_ = 0;
  std::string kind_ = "included";
  std::string date_;
  std::string rounding_;
};

}  // namespace

std::unique_ptr<Verb> MakeTax() { return std::make_unique<Tax>(); }

}  // namespace varnel::cli
