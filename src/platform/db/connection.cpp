// Placeholder until the ODBC binding lands: every connection stays closed.
#include "platform/db/connection.h"

#include "platform/error.h"

namespace varnel::platform::db {

struct Connection::Impl {
  int cursor_location = adUseServer;
  long command_timeout = 30;
};

Connection::Connection() : impl_(std::make_unique<Impl>()) {}
Connection::~Connection() = default;
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;

void Connection::Open(std::string_view, std::string_view, std::string_view, long) {
  Raise(kEFail, "Microsoft OLE DB Provider for ODBC Drivers", "not available");
}

void Connection::Close() {
  Raise(3704, "ADODB.Connection", "オブジェクトが閉じている場合は、操作は許可されません。");
}

int Connection::State() const { return adStateClosed; }
int Connection::CursorLocation() const { return impl_->cursor_location; }
void Connection::SetCursorLocation(int location) { impl_->cursor_location = location; }
long Connection::CommandTimeout() const { return impl_->command_timeout; }
void Connection::SetCommandTimeout(long seconds) { impl_->command_timeout = seconds; }

Recordset Connection::Execute(std::string_view) {
  Raise(3704, "ADODB.Connection", "オブジェクトが閉じている場合は、操作は許可されません。");
}

}  // namespace varnel::platform::db
