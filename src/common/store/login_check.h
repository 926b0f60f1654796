// The central login: finds the store's database server and database in the
// authentication catalog and fetches its database and FTP logins into the
// common state.
#pragma once

#include <cstdint>
#include <string>

namespace varnel {

// The login and catalog of the central login.
inline constexpr const char* kNinsyoId = "NinsyoID";
inline constexpr const char* kNinsyoCatalog = "認証";

// The statement that finds the store's row.
std::string LoginStatement(const std::string& kaiin_no);
// The head-office shops log in at the head-office server.
bool IsHeadOffice(const std::string& kaiin_no);

// True (-1) when the store's row was found and every output filled, false (0)
// otherwise. Outputs filled before a failure keep their values.
std::int16_t LoginCheck(std::string& server_name, std::string& db_name);

}  // namespace varnel
