// Connecting the ticket's CAD server: the server list and the ticket's
// server in it, the driver, the temporary ODBC data source of a
// conventional server's design database, the login check, and the CAD
// application's Defaults folder.
#include <cstdlib>
#include <memory>

#include "DRAVOWrapper.h"
#include "DRAVOWrapperLogin.h"
#include "DravoException.h"
#include "EDRAVOWrapper.h"
#include "QK_TFile.h"
#include "QK_TThread.h"
#include "SQLUtilities.h"
#include "Shapejob.h"
#include "TaskError.h"
#include "cfs_tproxy.h"

namespace CAD {

namespace {

// QK_TFileInfo::Type of a folder.
constexpr int kFolderType = 0;

// "domain\user", or the user alone where there is no domain.
QK_TString CurrentUser() {
  QK_TString domain;
  QK_TString user;
  QK_TThread::CurrentUser(domain, user);
  return domain.Empty() ? user : domain + "\\" + user;
}

}  // namespace

// Each line is logged with a newline added; the callable holds this, so it can be used only while
// the task lives.
SQLUtilities::Report Task::LogLines() {
  return [this](const QK_TString& line) { Log(line + "\n"); };
}

// Only the first missing field is reported. A conventional server needs a database, then a host,
// then a driver name only when its database is Oracle. An enterprise server needs a location, a
// user name and a password.
void Task::ValidateServerConfig(const CadServerConfig& record) {
  const char* missing = nullptr;
  if (!IsEnterpriseServer(record)) {
    if (record.database.empty()) {
      missing = "shapejobs.error.MissingDatabaseName";
    } else if (record.host.empty()) {
      missing = "shapejobs.error.MissingDatabaseHost";
    } else if (record.dbms == Dbms::kOracle && record.driverName.empty()) {
      missing = "shapejobs.error.MissingDriver";
    }
  } else {
    if (record.location.empty()) {
      missing = "shapejobs.error.MissingLocation";
    } else if (record.userName.empty()) {
      missing = "shapejobs.error.MissingUserName";
    } else if (record.password.empty()) {
      missing = "shapejobs.error.MissingPassword";
    }
  }
  if (missing != nullptr) {
    AddMessage(Severity::kError, missing);
    QK_THROW(TaskError());
  }
}

void Task::ReadServerConfigs(std::vector<CadServerConfig>& servers) {
  const char* address = std::getenv("QK_SERVER");
  CFS_TProxy client(address != nullptr ? address : "");
  try {
    servers = ReadCadServers(client, [this](const QK_TString& text) { Log(text); });
  } catch (const CFS_EConfigException& e) {
    // A path that leads nowhere, or a value that is not set.
    Log(e);
    // The failure is reported but not thrown; servers keeps what it held, since the assignment
    // never takes place.
    AddMessage(Severity::kError, "shapejobs.error.NoCadServersConfigured");
  }
}

QK_TString Task::ResolveServerName(AT_TTicket& ticket) {
  QK_TString value = ticket.GetParameters().Get("SERVER").AsString();
  QK_TString resolved;
  // The SERVER parameter's text goes through the task name's Resolve; a failure names the raw
  // value and ends the ticket.
  if (!GetTName().Resolve(value, resolved)) {
    AddMessage(Severity::kError, "shapejobs.message.couldnotresolve", QK_TAny(value));
    QK_THROW(TaskError());
  }
  return resolved;
}

const CadServerConfig& Task::FindServerConfig(const std::vector<CadServerConfig>& servers, const std::string& name) {
  // Names compare exactly and the first match wins; the returned reference points into servers,
  // which must outlive its use.
  for (const CadServerConfig& config : servers) {
    if (config.name == name) return config;
  }
  AddMessage(Severity::kError, "shapejobs.error.cadservernotfound", QK_TAny(QK_TString(name)));
  QK_THROW(TaskError());
}

void Task::ConnectServer(const CadServerConfig& record) {
  // Validation runs before the reuse check, so an incomplete record fails even when its server is
  // the connected one.
  ValidateServerConfig(record);
  // A task without a driver is not connected, whatever server it names.
  if (driver && record.name == currentServer.name) return;

  // The previous server goes first, taking its data source with it, so a failure below never
  // leaves the old connection in place.
  Disconnect();
  if (IsEnterpriseServer(record)) {
    try {
      // Constructing the enterprise driver logs in; currentServer is set only after it succeeds,
      // so a failed login leaves the task with no driver and no server.
      driver = std::make_unique<EDRAVOWrapper>(this, QK_TString(record.location), QK_TString(record.userName),
                                               QK_TString(record.password));
    } catch (const LoginFailed& e) {
      Log(e);
      AddMessage(Severity::kError, "shapejobs.message.dravologinerror", QK_TAny(e.QK_Message()));
      QK_THROW(TaskError());
    }
    currentServer = record;
    return;
  }

  driver = std::make_unique<DRAVOWrapper>(this);
  // currentServer must be set before SetUpDataSource, which reads its dbms, host and database.
  currentServer = record;
  // The connection counts only once it is whole: a failure part-way leaves
  // the task unconnected and removes the data source it created.
  try {
    SetUpDataSource();
    driver->InitConnection(dataSourceName);
    if (!record.defaults.empty()) ChangeDefaultsLocation(record.defaults);
  } catch (...) {
    Disconnect();
    throw;
  }
}

// The driver resets before the removal, and currentServer is cleared only after it, since
// RemoveDataSource passes currentServer on. dataSourceName is cleared even when removal failed;
// the logged warning is then the only trace.
void Task::Disconnect() {
  driver.reset();
  RemoveDataSource();
  dataSourceName = QK_TString();
  currentServer = CadServerConfig();
}

void Task::SetUpDataSource() {
  // A server whose dbms is kNone gets no data source: dataSourceName stays empty, and the login
  // check below runs with it.
  if (currentServer.dbms != Dbms::kNone) {
    Log(QK_TString("Creating temporary ODBC Data Source\n"));
    // The candidate name is the task ID without hyphens, so "1-2-3" gives "123"; dataSourceName
    // receives the name the creation used.
    const QK_TString name = GetTaskID().Replace("-", "");
    // What runs that were killed left in odbc.ini is cleared on the way.
    SQLUtilities::CreateTemporaryDataSource(currentServer, dataSourceName, name, false, LogLines(), GetTaskID());
    Log(QK_TString("Created temporary ODBC Data Source ") + dataSourceName + "\n");
  }
  CheckDataSourceLogin();
  // No switch is made when there is no data source or when its name is "FolvaneCAD".
  if (dataSourceName.Empty() || dataSourceName == "FolvaneCAD") return;
  try {
    Log(QK_TString("Changing FolvaneCad Data Source to ") + dataSourceName + "\n");
    driver->SwitchDataSource(dataSourceName);
    Log(QK_TString("Changed FolvaneCad Data Source to ") + dataSourceName + "\n");
    AddMessage(Severity::kInformation, "shapejobs.info.UsingDatabase", QK_TAny(QK_TString(currentServer.host)),
               QK_TAny(QK_TString(currentServer.database)));
  } catch (const DravoError& e) {
    Log(QK_TString("Failed to change the FolvaneCad Data Source to ") + dataSourceName + "\n");
    Log(e);
    AddMessage(Severity::kError, "shapejobs.error.FailedToSetFolvaneCadDataSource", QK_TAny(dataSourceName),
               e.QK_Data());
    QK_THROW(TaskError());
  }
}

void Task::CheckDataSourceLogin() {
  // A false result ends the ticket with a generic invalid-configuration error.
  if (!LogInToDesignDatabase(dataSourceName, "Failed to initialize DravoConnection")) {
    AddMessage(Severity::kError, "shapejobs.error.invalidserverconfiguration");
    QK_THROW(TaskError());
  }
}

void Task::ChangeDefaultsLocation(const std::string& location) {
  const QK_TString folder(location);
  try {
    // A path that exists but is not a folder is refused outright; one whose file information
    // cannot be read is reported together with the current user.
    if (QK_TFileInfo(QK_TURL::FromLocalPath(folder)).Type() != kFolderType) {
      AddMessage(Severity::kError, "shapejobs.error.DefaultsMustBeFolder", QK_TAny(folder));
      QK_THROW(TaskError());
    }
  } catch (const QK_ECouldNotGetFileInfo& e) {
    Log(QK_TString("Invalid FolvaneCAD Defaults location:"));
    Log(e);
    AddMessage(Severity::kError, "shapejobs.error.InvalidDefaults", QK_TAny(folder), QK_TAny(CurrentUser()));
    QK_THROW(TaskError());
  }
  try {
    Log(QK_TString::Format("Changing location of the FolvaneCad Defaults to %s\n", location.c_str()));
    driver->SetDefaultsLocation(folder);
    Log(QK_TString::Format("Changed location of the FolvaneCad Defaults to %s\n", location.c_str()));
    AddMessage(Severity::kInformation, "shapejobs.info.UsingDefaults", QK_TAny(folder));
  } catch (const DravoError& e) {
    Log(QK_TString::Format("Failed to set FolvaneCAD Defaults location to %s\n", location.c_str()));
    // The hint names the user and the file beneath the Defaults folder whose access the log asks
    // to be checked.
    Log(QK_TString::Format("Make sure the user %s has access to %s/<FolvaneCadVersion>/ServerLib/sysdflt.adf\n",
                           CurrentUser().c_str(), location.c_str()));
    Log(e);
    AddMessage(Severity::kError, "shapejobs.error.FailedToSetDefaultsPath", QK_TAny(folder), e.QK_Data());
    QK_THROW(TaskError());
  }
}

void Task::RemoveDataSource() {
  // With no data source this does nothing, so Disconnect may run more than once.
  if (dataSourceName.Empty()) return;
  try {
    Log(QK_TString("Removing temporary ODBC Data Source ") + dataSourceName + "\n");
    SQLUtilities::RemoveTemporaryDataSource(currentServer, dataSourceName, false, LogLines());
    Log(QK_TString("Removed temporary ODBC Data Source ") + dataSourceName + "\n");
    // The name is cleared only after a successful removal. A failure is downgraded to a warning
    // with the odbcinst command and does not throw.
    dataSourceName = QK_TString();
  } catch (const QK_EException& e) {
    Log(e);
    Log(QK_TString("Please try to remove the temporary ODBC Data Source ") + dataSourceName +
        " with: odbcinst -u -s -n " + dataSourceName + "\n");
    AddMessage(Severity::kWarning, "shapejobs.warning.FailedToRemoveODBCDataSource");
  }
}

}  // namespace CAD
