// The verbs of verbs/, one maker per file, for the verb table.
#pragma once

#include <memory>

#include "varnel/verb.h"

namespace varnel::cli {

std::unique_ptr<Verb> MakeDataSend();
std::unique_ptr<Verb> MakeErrLogDelete();
std::unique_ptr<Verb> MakeErrLogSend();
std::unique_ptr<Verb> MakeFtpCheck();
std::unique_ptr<Verb> MakeLoginCheck();
std::unique_ptr<Verb> MakeMaskCustomers();
std::unique_ptr<Verb> MakeNendo();
std::unique_ptr<Verb> MakeNetInfo();
std::unique_ptr<Verb> MakeRelease();
std::unique_ptr<Verb> MakeReleaseJournal();
std::unique_ptr<Verb> MakeReleaseUndo();
std::unique_ptr<Verb> MakeStatus();
std::unique_ptr<Verb> MakeTax();
std::unique_ptr<Verb> MakeVerUp();
std::unique_ptr<Verb> MakeVerUpCheck();

}  // namespace varnel::cli
