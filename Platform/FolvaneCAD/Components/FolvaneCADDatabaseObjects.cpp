/*
 * Dispatch tables and objects for a database login and for searches of companies and of persons,
 * in conventional installations only. ConnectionObject opens a DatabaseConnection from the three
 * texts of Login. Each search object takes that connection through its Connection property and
 * keeps a reference to it, collects two search texts, and Search runs a parameterised query whose
 * id FoundId then answers. NewSearch clears the texts and the found id, so a caller sets the
 * connection, starts a new search, gives both texts, searches and then reads FoundId.
 */
#include "Components/FolvaneCADDatabaseObjects.h"

namespace FolvaneCAD {

namespace {

// The connection's only operation; Perform does not look at which row it is given.
enum class ConnectionOperation { kLogin };

// The operations of both search objects, which differ in dispatch ids and
// in what the two search texts are.
enum class SearchOperation { kConnection, kNewSearch, kFirstText, kSecondText, kSearch, kFoundId };

// Search statuses: kFound when the query gives an id of 0 or more, kNotFound when it gives a
// negative one, kNoConnection when no connected database is set.
constexpr short kFound = 0, kNotFound = 1, kNoConnection = 2;

using S = SearchOperation;
using R = Result;

}  // namespace

// The database objects exist in conventional installations only.
const DispatchTable& ConnectionTable() {
  // clang-format off
  static const DispatchTable table("Connection", {
    Row(ConnectionOperation::kLogin, "Login", kMethod, 1, kAbsent, "sss", "", R::kLongStatus),
  });
  // clang-format on
  return table;
}

// The first text is the company's name and the second its code, which Search also compares with
// the location; this table answers short statuses.
const DispatchTable& CompanyTable() {
  // clang-format off
  static const DispatchTable table("Company", {
    Row(S::kConnection, "Connection", kPropertyPut, 24, kAbsent, "d", "", R::kNothing),
    Row(S::kNewSearch, "NewSearch", kMethod, 19, kAbsent, "", "", R::kStatus),
    Row(S::kFirstText, "Name", kPropertyPut, 4, kAbsent, "s", "", R::kNothing),
    Row(S::kSecondText, "Code", kPropertyPut, 5, kAbsent, "s", "", R::kNothing),
    Row(S::kSearch, "Search", kMethod, 17, kAbsent, "i", "", R::kStatus),
    Row(S::kFoundId, "FoundId", kPropertyGet, 2, kAbsent, "", "", R::kCount),
  });
  // clang-format on
  return table;
}

// The texts are first and last name; unlike Company's rows these answer long statuses and Search
// takes an "l" argument.
const DispatchTable& PersonTable() {
  // clang-format off
  static const DispatchTable table("Person", {
    Row(S::kConnection, "Connection", kPropertyPut, 8, kAbsent, "d", "", R::kNothing),
    Row(S::kNewSearch, "NewSearch", kMethod, 3, kAbsent, "", "", R::kLongStatus),
    Row(S::kFirstText, "FirstName", kPropertyPut, 14, kAbsent, "s", "", R::kNothing),
    Row(S::kSecondText, "LastName", kPropertyPut, 13, kAbsent, "s", "", R::kNothing),
    Row(S::kSearch, "Search", kMethod, 1, kAbsent, "l", "", R::kLongStatus),
    Row(S::kFoundId, "FoundId", kPropertyGet, 10, kAbsent, "", "", R::kCount),
  });
  // clang-format on
  return table;
}

ConnectionObject::ConnectionObject() : StandInObject(ConnectionTable(), Flavour::kConventional) {}

// Every Login replaces the earlier connection, whatever its outcome: 0 when the new one connected,
// 1 when it did not.
Answer ConnectionObject::Perform(const DispatchRow& row, const Arguments& args) {
  database_ = std::make_unique<DatabaseConnection>(args.Text(0), args.Text(1), args.Text(2));
  return Answer::Count(database_->Connected() ? 0 : 1);
}

SearchObject::SearchObject(const DispatchTable& table) : StandInObject(table, Flavour::kConventional) {}

SearchObject::~SearchObject() {
  // Gives back the reference SetConnection took.
  if (connection_ != nullptr) connection_->Release();
}

Answer SearchObject::Perform(const DispatchRow& row, const Arguments& args) {
  switch (static_cast<SearchOperation>(row.operation)) {
    case S::kConnection: SetConnection(args.Object(0)); return Answer::None();
    case S::kNewSearch:
      // found_ of -1 makes FoundId answer -1 until a Search finds an id.
      first_ = second_ = QK_TString();
      found_ = -1;
      return Answer::StatusFor(row.result, 0);
    case S::kFirstText: first_ = args.Text(0); return Answer::None();
    case S::kSecondText: second_ = args.Text(0); return Answer::None();
    case S::kSearch: return Answer::StatusFor(row.result, Search());
    case S::kFoundId: return Answer::Count(found_);
  }
  // Reached only for an operation value outside SearchOperation.
  return Answer::Exception("Operation not known to the CAD stand-in");
}

// An object that is not the stand-in's connection leaves the search without one.
void SearchObject::SetConnection(IDispatch* object) {
  // The old connection is released before the new one is taken; dynamic_cast leaves connection_
  // null for any other object.
  if (connection_ != nullptr) connection_->Release();
  connection_ = dynamic_cast<ConnectionObject*>(object);
  if (connection_ != nullptr) connection_->AddRef();
}

short SearchObject::Query(const char* sql, const std::vector<QK_TString>& parameters) {
  DatabaseConnection* database = connection_ != nullptr ? connection_->Database() : nullptr;
  // Without a connected database found_ keeps whatever value it had.
  if (database == nullptr || !database->Connected()) return kNoConnection;
  found_ = database->FindId(sql, parameters);
  return found_ >= 0 ? kFound : kNotFound;
}

short CompanyObject::Search() {
  // Without a second text only the name is matched; otherwise the second text is passed twice,
  // once for the code and once for the location.
  if (second_.Empty()) return Query("SELECT id FROM companies WHERE name = ? ORDER BY id", {first_});
  return Query("SELECT id FROM companies WHERE name = ? AND (code = ? OR location = ?) ORDER BY id",
               {first_, second_, second_});
}

short PersonObject::Search() {
  // Both names are always matched, empty ones included.
  return Query("SELECT id FROM persons WHERE first_name = ? AND last_name = ? ORDER BY id", {first_, second_});
}

}  // namespace FolvaneCAD
