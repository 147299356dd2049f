/*
 * Wraps an ODBC login and single-value queries. The constructor allocates the environment,
 * requests ODBC 3 behaviour, allocates a connection handle and connects without prompting. Any
 * failure stores a message in error_ and leaves connection_ null. FindId needs a live connection_;
 * it runs one prepared query with string parameters and returns the first column of the first row,
 * or -1. The destructor releases whatever the constructor managed to keep.
 */
#include "Model/FolvaneCADDatabaseConnection.h"

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <utility>
#include <vector>

namespace FolvaneCAD {

namespace {

// The driver's diagnostic of a failed call, as one line.
QK_TString Diagnostic(SQLSMALLINT handleType, SQLHANDLE handle) {
  SQLCHAR state[8] = {};
  SQLCHAR message[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  // Only the first diagnostic record is read, and the message is cut to the 512-byte buffer.
  if (SQLGetDiagRec(handleType, handle, 1, state, &native, message, sizeof message, &length) != SQL_SUCCESS) {
    return QK_TString("unknown database error");
  }
  return QK_TString::Format("[%s] %s", reinterpret_cast<char*>(state), reinterpret_cast<char*>(message));
}

bool Succeeded(SQLRETURN result) { return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO; }

// Characters that would end a value of a connection string early, or
// smuggle in another attribute.
const std::string kConnectionStringBreakers(";{}\0", 4);

// The connection string for the data source, user and password. The login
// opens the data source's database as it is: the SQLite driver would
// otherwise create a missing database file, and the login would seem to
// succeed on an empty database. A value that cannot be put into the string
// as it is leaves `text` empty and names itself in `refused`.
bool ConnectionString(const QK_TString& dataSource, const QK_TString& user, const QK_TString& password,
                      std::string& text, QK_TString& refused) {
  // The keys are written in this order, so the result has the form
  // DSN=...;UID=...;PWD=...;NoCreat=1.
  const std::pair<const char*, const QK_TString*> values[] = {{"DSN", &dataSource}, {"UID", &user}, {"PWD", &password}};
  text.clear();
  for (const auto& [key, value] : values) {
    // The breaker set is built with an explicit length of 4 so that it includes the NUL character;
    // built from the literal alone, it would stop before the NUL.
    if (value->str().find_first_of(kConnectionStringBreakers) != std::string::npos) {
      refused = QK_TString::Format("the %s holds a character that a connection string cannot carry", key);
      text.clear();
      return false;
    }
    text += std::string(key) + "=" + value->str() + ";";
  }
  text += "NoCreat=1";
  return true;
}

}  // namespace

DatabaseConnection::DatabaseConnection(const QK_TString& dataSource, const QK_TString& user,
                                       const QK_TString& password) {
  SQLHENV environment = SQL_NULL_HENV;
  SQLHDBC connection = SQL_NULL_HDBC;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) {
    error_ = "cannot start the ODBC driver manager";
    return;
  }
  // The environment is stored as soon as it exists, so the destructor frees it even when a later
  // step fails.
  environment_ = environment;
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection))) {
    error_ = Diagnostic(SQL_HANDLE_ENV, environment);
    return;
  }
  // Every early return from here on frees the connection handle itself, because connection_ is set
  // only after a successful connect.
  if (dataSource.Empty()) {
    error_ = "no data source given";
    SQLFreeHandle(SQL_HANDLE_DBC, connection);
    return;
  }
  std::string text;
  if (!ConnectionString(dataSource, user, password, text, error_)) {
    SQLFreeHandle(SQL_HANDLE_DBC, connection);
    return;
  }
  // SQL_NTS works because std::string data is null-terminated. SQL_DRIVER_NOPROMPT makes a missing
  // value fail instead of opening a dialog.
  const SQLRETURN result = SQLDriverConnect(connection, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                            nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  if (!Succeeded(result)) {
    error_ = Diagnostic(SQL_HANDLE_DBC, connection);
    SQLFreeHandle(SQL_HANDLE_DBC, connection);
    return;
  }
  // A non-null connection_ marks a live connection; FindId and the destructor rely on it.
  connection_ = connection;
}

DatabaseConnection::~DatabaseConnection() {
  // The connection is disconnected before its handle is freed, and the environment is freed last.
  if (connection_ != nullptr) {
    SQLDisconnect(static_cast<SQLHDBC>(connection_));
    SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(connection_));
  }
  if (environment_ != nullptr) SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(environment_));
}

// Returns -1 when there is no connection, when the query finds no row, when the value is NULL or
// when any call fails. error_ changes only on failure, so after a query with no row it keeps its
// earlier text.
long DatabaseConnection::FindId(const char* sql, const std::vector<QK_TString>& parameters) {
  if (connection_ == nullptr) {
    error_ = "not connected";
    return -1;
  }
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(connection_), &statement))) {
    error_ = Diagnostic(SQL_HANDLE_DBC, static_cast<SQLHDBC>(connection_));
    return -1;
  }
  long id = -1;
  // All strings are copied before any binding. The bound pointers into `values` and `lengths` must
  // stay valid until SQLExecute, and a push_back after binding could move them.
  std::vector<std::string> values;
  std::vector<SQLLEN> lengths(parameters.size(), SQL_NTS);
  for (const QK_TString& parameter : parameters) values.push_back(parameter.str());
  bool ok = Succeeded(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS));
  for (std::size_t i = 0; ok && i < values.size(); ++i) {
    // Parameter numbers are 1-based. The column size counts the terminating NUL.
    ok = Succeeded(SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                    SQL_VARCHAR, values[i].size() + 1, 0, values[i].data(), 0, &lengths[i]));
  }
  ok = ok && Succeeded(SQLExecute(statement));
  if (ok) {
    // Only the first row is fetched; any further rows are ignored.
    SQLRETURN fetched = SQLFetch(statement);
    if (Succeeded(fetched)) {
      SQLBIGINT value = 0;
      SQLLEN indicator = 0;
      if (Succeeded(SQLGetData(statement, 1, SQL_C_SBIGINT, &value, sizeof value, &indicator)) &&
          indicator != SQL_NULL_DATA) {
        id = static_cast<long>(value);
      }
    } else if (fetched != SQL_NO_DATA) {
      ok = false;
    }
  }
  // The statement handle is freed on every path once it has been allocated.
  if (!ok) error_ = Diagnostic(SQL_HANDLE_STMT, statement);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return id;
}

}  // namespace FolvaneCAD
