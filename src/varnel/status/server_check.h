// A look at a server of the shop within a bound: an SQL server (its address
// as the data layer binds it, then the first message of its protocol) or an
// FTP server (its greeting). Each comes back as one part of the status: a
// state code, the state in words, and what to do when it is down.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

namespace varnel::cli {

struct ServerCheck {
  nlohmann::ordered_json json;  // address, where the address comes from, state, state_text...
  std::string line;             // for the text output
  bool ok = false;
};

// `address` as the system holds it ("host,port", "host\instance", a data
// source name), `origin` where it comes from ("store variable 00004"), and
// `advice` for the operator when it does not answer.
ServerCheck CheckSqlServer(const std::string& address, const std::string& catalog,
                           const std::string& origin, const std::string& advice,
                           std::chrono::milliseconds bound);

ServerCheck CheckFtpServer(const std::string& host, int port, const std::string& origin,
                           std::chrono::milliseconds bound);

// The state of a part, as code and words, into its JSON and text.
void SetState(ServerCheck& check, const std::string& code, const std::string& text);

}  // namespace varnel::cli
