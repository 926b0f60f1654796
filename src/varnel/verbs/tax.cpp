// varnel tax: the consumption tax of an amount with the shop's settings.
#include <CLI/CLI.hpp>
#include <map>

#include "common/state/state.h"
#include "common/store/tax_calc.h"
#include "common/store/tax_rate_get.h"
#include "platform/text/clock.h"
#include "platform/text/regional.h"
#include "varnel/arguments.h"
#include "varnel/json_values.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

// Tax kinds of TaxCalc by name.
const std::map<std::string, std::string> kKinds = {
    {"included", "0"}, {"added", "1"}, {"exempt", "2"}};

class Tax final : public Verb {
 public:
  const char* Summary() const override { return "Split an amount into net amount and tax"; }
  const char* Description() const override {
    return "Split AMOUNT (yen) into net amount and consumption tax (TaxCalc) at the rate in\n"
           "force on the date (TaxRateGet), with the shop's tax settings of the management\n"
           "record: new and old rate, the new rate's first day, and the rounding kind\n"
           "(端数処理区分: 0 half away from zero, 1 toward zero, 2 away from zero).\n"
           "Kinds: included, the amount includes the tax; added, the tax is added to the\n"
           "amount; exempt, no tax.";
  }
  void AddArguments(CLI::App& command) override {
    command.add_option("AMOUNT", amount_, "The amount in yen")
        ->required()
        ->check(WholeNumber(INT32_MIN, INT32_MAX));
    command.add_option("--kind", kind_, "included (default), added or exempt")
        ->check(OneOf({"included", "added", "exempt"}));
    command.add_option("--date", date_, "Day whose rate applies, yyyy/mm/dd (default today)");
    command.add_option("--rounding", rounding_, "Rounding kind instead of the shop's")
        ->check(OneOf({"0", "1", "2"}));
  }

  Exit Run(Session& s) override {
    platform::DateTime day = platform::Now();
    if (!date_.empty()) {
      const auto parsed = platform::ParseDateText(date_);
      if (!parsed) return s.UsageError("--date: '" + date_ + "' is not a date (yyyy/mm/dd)");
      day = *parsed;
    }
    const std::string rounding = rounding_.empty() ? State().HasuKbn : rounding_;
    if (rounding.empty()) {
      return s.Fail({"no rounding kind", "端数処理区分 of 管理テーブル", "empty",
                     "give --rounding 0, 1 or 2"});
    }
    const std::int16_t rate = TaxRateGet(day);
    std::int32_t net = amount_;
    std::int32_t tax = 0;
    TaxCalc(amount_, kKinds.at(kind_), rate, rounding, net, tax);
    s.Value("date", platform::FormatShortDate(day));
    s.Value("rate", rate);
    s.Value("kind", kind_);
    s.Value("rounding", WholeNumberOrNull(rounding));
    s.Value("amount", amount_);
    s.Value("net_amount", net);
    s.Value("tax", tax);
    return Exit::kSuccess;
  }

 private:
  std::int32_t amount_ = 0;
  std::string kind_ = "included";
  std::string date_;
  std::string rounding_;
};

}  // namespace

std::unique_ptr<Verb> MakeTax() { return std::make_unique<Tax>(); }

}  // namespace varnel::cli
