/*
 * Provides a database connection over ODBC that reports errors with the numbers and texts of the
 * data-access objects. Open turns the connection string into a target, connects (FreeTDS through
 * WaitedConnect, whose wait can be watched and stopped), and selects a catalog if the target asks;
 * only then does it store the handle in Impl. Execute reuses one statement handle and closes its
 * cursor on every exit, while ExecuteExact and ExecuteBound take a fresh handle each call. A
 * read-only target refuses statements that do not begin with SELECT, and its transactions are
 * bookkeeping only.
 */
#include "platform/db/connection.h"

#include <cctype>
#include <exception>
#include <optional>

#include "platform/db/ado_errors.h"
#include "platform/db/connect_wait.h"
#include "platform/db/exact_binding.h"
#include "platform/db/exact_fetch.h"
#include "platform/db/odbc_error.h"
#include "platform/db/odbc_handle.h"
#include "platform/db/provider_binding.h"
#include "platform/db/result_fetch.h"
#include "platform/db/sqlite_rewrite.h"
#include "platform/runtime/connect_bound.h"
#include "platform/runtime/error.h"
#include "platform/text/ascii_text.h"

namespace varnel::platform::db {
namespace {

[[noreturn]] void RaiseClosed() { Raise(adErrObjectClosed, kConnectionSource, kObjectClosedText); }

// True when the statement only reads: it begins with SELECT.
bool IsQuery(std::string_view sql) {
  // Examples: "  select *" and "SELECT(" count as queries; "selection" and "WITH x AS ..." do not,
  // so a read-only target refuses them.
  std::size_t i = 0;
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i])) != 0) ++i;
  std::string_view rest = sql.substr(i);
  if (!StartsWithNoCase(rest, "select")) return false;
  return rest.size() == 6 || std::isalnum(static_cast<unsigned char>(rest[6])) == 0;
}

// Closes the cursor from its destructor, so an exception from the fetch or from the diagnostics
// still leaves the statement reusable.
struct CursorClose {
  SQLHSTMT statement;
  ~CursorClose() { SQLFreeStmt(statement, SQL_CLOSE); }
};

}  // namespace

struct Connection::Impl {
  int cursor_location = adUseServer;
  // In seconds. A negative value leaves the driver's query timeout unset.
  long command_timeout = 30;
  OdbcHandle dbc;
  OdbcTarget target;
  bool open = false;
  bool in_transaction = false;
  std::optional<FetchTraits> fetch;  // asked of the driver at the first query
  // One statement handle serves every Execute: a new one per statement costs
  // the driver more than many a statement itself.
  OdbcHandle statement;

  ~Impl() { Disconnect(); }

  void Disconnect() {
    // An open transaction is rolled back and any failure of that is swallowed, because Disconnect
    // also runs from the destructor.
    if (open && in_transaction) {
      try {
        EndTransaction(SQL_ROLLBACK);
      } catch (...) {
      }
    }
    // The statement belongs to the connection handle, so it is freed before the disconnect, and
    // the connection handle after it.
    statement.reset();
    if (open) SQLDisconnect(dbc.get());
    open = false;
    dbc.reset();
    target = {};
    // Cleared so that the next Open asks the new driver for its traits again.
    fetch.reset();
  }

  // Ends the transaction and turns automatic commit back on. A commit the
  // driver refuses is rolled back and raised with the driver's diagnostics.
  void EndTransaction(SQLSMALLINT completion) {
    // Cleared first, so the transaction counts as ended even when the driver refuses or this
    // method raises.
    in_transaction = false;
    // A read-only target never turned automatic commit off, so there is nothing to end.
    if (target.read_only) return;
    std::exception_ptr failure;
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc.get(), completion))) {
      try {
        RaiseDiagnostics(SQL_HANDLE_DBC, dbc.get(), target.secrets, false);
      } catch (...) {
        failure = std::current_exception();
      }
      // A refused commit is rolled back, so no transaction is left half-ended when automatic
      // commit comes back on.
      if (completion == SQL_COMMIT) SQLEndTran(SQL_HANDLE_DBC, dbc.get(), SQL_ROLLBACK);
    }
    SQLSetConnectAttr(dbc.get(), SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON)), 0);
    // The commit's diagnostics are raised only after automatic commit is back on.
    if (failure) std::rethrow_exception(failure);
  }

  // A statement handle for `sql` as Execute prepares one; `text` receives
  // the statement as the driver must see it.
  OdbcHandle NewStatement(std::string_view sql, std::string& text) {
    if (!open) RaiseClosed();
    if (target.read_only && !IsQuery(sql)) {
      Raise(kErrPermissionDenied, kOdbcSource,
            "データベースは読み取り専用で開かれているため、更新できません。");
    }
    text = target.kind == DriverKind::Sqlite ? RewriteForSqlite(sql) : std::string(sql);
    // A fresh handle for each call, owned by the caller, with the same no-escape and timeout
    // settings as the shared handle in Execute.
    OdbcHandle statement(SQL_HANDLE_STMT, dbc.get());
    SQLSetStmtAttr(statement.get(), SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(SQL_NOSCAN_ON),
                   0);
    if (command_timeout >= 0) {
      SQLSetStmtAttr(statement.get(), SQL_ATTR_QUERY_TIMEOUT,
                     reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(command_timeout)), 0);
    }
    return statement;
  }

  void Run(SQLHSTMT statement, std::string& text) {
    SQLRETURN rc = SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(text.data()),
                                 static_cast<SQLINTEGER>(text.size()));
    // SQL_NO_DATA, which a searched update or delete that touches no row returns, counts as
    // success.
    if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc)) {
      RaiseDiagnostics(SQL_HANDLE_STMT, statement, target.secrets, false);
    }
  }
};

Connection::Connection() : impl_(std::make_unique<Impl>()) {}
Connection::~Connection() = default;
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;

// The fourth argument is not read. Opening a connection that is already open raises
// adErrObjectOpen.
void Connection::Open(std::string_view connection_string, std::string_view user,
                      std::string_view password, long) {
  if (impl_->open) {
    Raise(adErrObjectOpen, kConnectionSource, kObjectOpenText);
  }
  OdbcTarget target = BindConnectionString(connection_string, user, password);
  OdbcHandle dbc(SQL_HANDLE_DBC, OdbcEnvironment());
  if (target.kind == DriverKind::FreeTds) {
    // For FreeTDS, the login timeout passes through BoundedConnectSeconds before it is set on the
    // handle and reported by WaitedConnect.
    target.login_timeout = BoundedConnectSeconds(target.login_timeout);
  }
  if (target.login_timeout > 0) {
    SQLSetConnectAttr(dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(target.login_timeout)), 0);
  }
  SQLRETURN rc = SQL_ERROR;
  if (target.kind == DriverKind::FreeTds) {
    // A server's login may take minutes: waited for where it can be shown
    // and given up.
    double waited = 0;
    try {
      rc = WaitedConnect(dbc.get(), target.connection_string, target.address, target.login_timeout,
                         waited);
    } catch (...) {
      // After a stop, the detached worker still uses the handle, so ownership is given up instead
      // of freeing the handle under the driver.
      dbc.release();  // still in the driver's hands
      throw;
    }
    if (!SQL_SUCCEEDED(rc)) {
      const std::vector<Diagnostic> diagnostics = ReadDiagnostics(SQL_HANDLE_DBC, dbc.get());
      std::string sqlstate, message;
      long native = 0;
      for (const Diagnostic& d : diagnostics) {
        // The first record's state is kept unless it is 08001: records 08001 then 28000 give
        // 28000, and a third record then changes nothing.
        if (sqlstate.empty() || sqlstate == "08001") sqlstate = d.sqlstate;
        if (native == 0) native = d.native;
        if (!message.empty()) message += " ";
        message += d.message;
      }
      // The message has the target's secrets redacted before it is stored as the last failure.
      RecordConnectFailure(target.address, target.login_timeout, waited, sqlstate, native,
                           Redact(message, target.secrets));
      RaiseDiagnostics(diagnostics, target.secrets, true);
    }
  } else {
    SQLSMALLINT out_length = 0;
    rc = SQLDriverConnect(
        dbc.get(), nullptr,
        reinterpret_cast<SQLCHAR*>(const_cast<char*>(target.connection_string.c_str())), SQL_NTS,
        nullptr, 0, &out_length, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) RaiseDiagnostics(SQL_HANDLE_DBC, dbc.get(), target.secrets, true);
  }
  // When the target names a catalog to select after the connect, a failure here disconnects first
  // and then raises the diagnostics read beforehand.
  if (!target.catalog_after_connect.empty()) {
    std::string& catalog = target.catalog_after_connect;
    rc = SQLSetConnectAttr(dbc.get(), SQL_ATTR_CURRENT_CATALOG, catalog.data(),
                           static_cast<SQLINTEGER>(catalog.size()));
    if (!SQL_SUCCEEDED(rc)) {
      std::vector<Diagnostic> diagnostics = ReadDiagnostics(SQL_HANDLE_DBC, dbc.get());
      SQLDisconnect(dbc.get());
      RaiseDiagnostics(diagnostics, target.secrets, true);
    }
  }
  // Impl takes the handle and target only after every step has succeeded, so a failed Open leaves
  // the connection closed.
  impl_->dbc = std::move(dbc);
  impl_->target = std::move(target);
  impl_->open = true;
}

void Connection::Close() {
  if (!impl_->open) RaiseClosed();
  impl_->Disconnect();
}

int Connection::State() const { return impl_->open ? adStateOpen : adStateClosed; }
int Connection::CursorLocation() const { return impl_->cursor_location; }
void Connection::SetCursorLocation(int location) { impl_->cursor_location = location; }
long Connection::CommandTimeout() const { return impl_->command_timeout; }
void Connection::SetCommandTimeout(long seconds) { impl_->command_timeout = seconds; }

Recordset Connection::Execute(std::string_view sql) {
  if (!impl_->open) RaiseClosed();
  const OdbcTarget& target = impl_->target;
  if (target.read_only && !IsQuery(sql)) {
    Raise(kErrPermissionDenied, kOdbcSource,
          "データベースは読み取り専用で開かれているため、更新できません。");
  }
  std::string text = target.kind == DriverKind::Sqlite ? RewriteForSqlite(sql) : std::string(sql);

  // Created at the first Execute after each Open. Disconnect frees it, so a reopened connection
  // makes a new one.
  if (!impl_->statement) {
    impl_->statement = OdbcHandle(SQL_HANDLE_STMT, impl_->dbc.get());
    // Statement texts are sent as written: no ODBC escape processing.
    SQLSetStmtAttr(impl_->statement.get(), SQL_ATTR_NOSCAN,
                   reinterpret_cast<SQLPOINTER>(SQL_NOSCAN_ON), 0);
  }
  const SQLHSTMT statement = impl_->statement.get();
  // Whatever way this ends, the statement's cursor is closed for the next one.
  const CursorClose close{statement};
  if (impl_->command_timeout >= 0) {
    SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(impl_->command_timeout)), 0);
  }
  SQLRETURN rc = SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(text.data()),
                               static_cast<SQLINTEGER>(text.size()));
  // Both SQL_NO_DATA and a statement without result columns, such as an INSERT, return an empty
  // Recordset.
  if (rc == SQL_NO_DATA) return Recordset();
  if (!SQL_SUCCEEDED(rc)) {
    RaiseDiagnostics(SQL_HANDLE_STMT, statement, target.secrets, false);
  }
  SQLSMALLINT columns = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &columns))) {
    RaiseDiagnostics(SQL_HANDLE_STMT, statement, target.secrets, false);
  }
  if (columns == 0) return Recordset();
  // A server keeps values to their columns' declared sizes; SQLite does not,
  // and describes computed columns as text.
  if (!impl_->fetch) {
    // Asked for once per open connection and kept in Impl.
    impl_->fetch = DriverFetchTraits(impl_->dbc.get(), target.kind == DriverKind::FreeTds,
                                     target.kind == DriverKind::Sqlite);
  }
  // FetchResult reads from the cursor before CursorClose closes it on the return.
  return FetchResult(statement, *impl_->fetch, target.secrets);
}

ExactRows Connection::ExecuteExact(std::string_view sql) {
  std::string text;
  OdbcHandle statement = impl_->NewStatement(sql, text);
  impl_->Run(statement.get(), text);
  return FetchExact(statement.get(), impl_->target.secrets);
}

long Connection::ExecuteBound(std::string_view sql, const std::vector<ColumnInfo>& columns,
                              const std::vector<ExactValue>& values) {
  std::string text;
  OdbcHandle statement = impl_->NewStatement(sql, text);
  std::vector<SQLLEN> lengths;
  // lengths stays alive through Run, since ODBC reads bound length buffers when the statement
  // executes.
  BindExact(statement.get(), columns, values, lengths, impl_->target.secrets);
  impl_->Run(statement.get(), text);
  SQLLEN rows = -1;
  // -1 when the driver cannot give a row count.
  if (!SQL_SUCCEEDED(SQLRowCount(statement.get(), &rows))) rows = -1;
  return static_cast<long>(rows);
}

long Connection::BeginTrans() {
  if (!impl_->open) RaiseClosed();
  // Transactions do not nest: a second BeginTrans raises kErrInvalidCall.
  if (impl_->in_transaction) Raise(kErrInvalidCall, kConnectionSource);
  // A read-only binding never writes: there is nothing to group.
  if (!impl_->target.read_only &&
      !SQL_SUCCEEDED(SQLSetConnectAttr(
          impl_->dbc.get(), SQL_ATTR_AUTOCOMMIT,
          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_OFF)), 0))) {
    RaiseDiagnostics(SQL_HANDLE_DBC, impl_->dbc.get(), impl_->target.secrets, false);
  }
  impl_->in_transaction = true;
  return 1;
}

void Connection::CommitTrans() {
  if (!impl_->open) RaiseClosed();
  // CommitTrans and RollbackTrans both require an open connection and a transaction begun by
  // BeginTrans; otherwise they raise.
  if (!impl_->in_transaction) Raise(kErrInvalidCall, kConnectionSource);
  impl_->EndTransaction(SQL_COMMIT);
}

void Connection::RollbackTrans() {
  if (!impl_->open) RaiseClosed();
  if (!impl_->in_transaction) Raise(kErrInvalidCall, kConnectionSource);
  impl_->EndTransaction(SQL_ROLLBACK);
}

}  // namespace varnel::platform::db
