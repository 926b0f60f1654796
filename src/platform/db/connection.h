// A database connection in the terms the system uses (connection strings in
// their OLE DB form, Open / Execute / Close), bound to ODBC.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/db/exact_values.h"
#include "platform/db/recordset.h"

namespace varnel::platform::db {

inline constexpr int adUseServer = 2;
inline constexpr int adUseClient = 3;

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;

  // Opens the connection; raises an Error (E_FAIL for a failed connect) on
  // failure. Opening an open connection fails and leaves it open.
  void Open(std::string_view connection_string, std::string_view user = "",
            std::string_view password = "", long options = -1);
  void Close();
  int State() const;

  int CursorLocation() const;
  void SetCursorLocation(int location);
  long CommandTimeout() const;  // seconds; 30 until set
  void SetCommandTimeout(long seconds);

  // Runs one statement. A query returns its rows as an open record set;
  // other statements return a closed, empty one. Fails on a closed connection.
  Recordset Execute(std::string_view sql);

  // A query whose rows come back with each column's type and each value in
  // its exact form (exact_values.h), for rows that must be put back as they
  // were.
  ExactRows ExecuteExact(std::string_view sql);
  // Runs a statement with `values` bound to its ? markers, each with the type
  // of its column in `columns`; the result is the number of rows the
  // statement changed (-1 when the driver cannot tell).
  long ExecuteBound(std::string_view sql, const std::vector<ColumnInfo>& columns = {},
                    const std::vector<ExactValue>& values = {});

  // Transactions as ADO has them: BeginTrans turns automatic commit off until
  // CommitTrans or RollbackTrans ends the transaction (no nesting; level 1).
  // Closing with a transaction open rolls it back.
  long BeginTrans();
  void CommitTrans();
  void RollbackTrans();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace varnel::platform::db
