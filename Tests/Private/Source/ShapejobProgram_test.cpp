// The program as a person runs it: the command line, the event lines on
// standard output and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ConnectedTask.h"
#include "OdbcSandbox.h"
#include "ProgramRun.h"
#include "TempFolder.h"

namespace {

// Builds an absolute path into the examples folder under SHAPEJOB_SOURCE_DIR, which the build has
// to define; for example "tickets/run-standard.xml" becomes SHAPEJOB_SOURCE_DIR followed by
// "/examples/tickets/run-standard.xml".
std::string Example(const std::string& relative) { return std::string(SHAPEJOB_SOURCE_DIR) + "/examples/" + relative; }

TEST(ProgramTest, RunsTheExampleTicketAgainstTheExampleSite) {
  // The second argument sets QK_SERVER to the example site configuration, which tells the program
  // where to find its servers.
  ProgramRun outcome =
      RunProgram("--ticket " + Example("tickets/run-standard.xml"), "QK_SERVER=" + Example("site/configuration.xml"));
  EXPECT_EQ(outcome.status, 0);
  // The whole event sequence is compared in order: each line starts with its kind (message,
  // progress, stage, result) followed by its values, and a successful ticket ends with progress
  // 100 and then result 0.
  EXPECT_EQ(outcome.lines, (std::vector<std::string>{
                               "message 0 shapejobs.stage.initializing",
                               "progress 10",
                               "stage shapejobs.stage.runstandard",
                               "message 0 shapejobs.message.ticketdone",
                               "stage shapejobs.stage.ticketsuccess",
                               "progress 100",
                               "result 0",
                           }));
}

TEST(ProgramTest, FailedTicketEndsWithStatusTwo) {
  TempFolder folder;
  // The ticket asks for a server called Nowhere, which the example site configuration does not
  // contain, so the ticket fails after it has been read.
  std::string ticket = folder.Write("t.xml",
                                    "<Ticket action='runstandard' id='t1'><Input>box.kpx</Input>"
                                    "<Param key='SERVER'>Nowhere</Param></Ticket>");
  ProgramRun outcome = RunProgram("--ticket " + ticket, "QK_SERVER=" + Example("site/configuration.xml"));
  EXPECT_EQ(outcome.status, 2);
  ASSERT_FALSE(outcome.lines.empty());
  // The exit status and the final result line carry the same number, 2 here and 0 in the
  // successful run above.
  EXPECT_EQ(outcome.lines.back(), "result 2");
  bool reported = false;
  for (const std::string& line : outcome.lines) {
    // The flag is combined with ||, so the check passes if any line matches, wherever that line
    // appears in the output.
    reported = reported || line == "message 2 shapejobs.error.cadservernotfound \"Nowhere\"";
  }
  EXPECT_TRUE(reported);
}

TEST(ProgramTest, UnreadableTicketIsStatusThree) {
  TempFolder folder;
  // Three failures happen before any ticket runs: a missing file, malformed XML with an unclosed
  // Ticket element, and an unknown option. Each gives status 3, which keeps them apart from a
  // ticket that ran and failed with status 2.
  EXPECT_EQ(RunProgram("--ticket " + folder.File("missing.xml")).status, 3);
  std::string broken = folder.Write("broken.xml", "<Ticket action='x'>");
  EXPECT_EQ(RunProgram("--ticket " + broken).status, 3);
  EXPECT_EQ(RunProgram("--bogus").status, 3);
}

TEST(ProgramTest, HelpExplainsTicketsAndRequests) {
  ProgramRun outcome = RunProgram("--help");
  EXPECT_EQ(outcome.status, 0);
  std::string text;
  // The help lines are joined into one text, so each expected word may appear on any line of the
  // help.
  for (const std::string& line : outcome.lines) text += line + "\n";
  for (const char* word : {"--ticket", "--request", "QK_SERVER", "result N", "progress N"}) {
    EXPECT_NE(text.find(word), std::string::npos) << word;
  }
}

// A call without arguments went wrong: no caller may read it as success.
TEST(ProgramTest, NoArgumentsIsStatusThreeWithTheHelpOnStandardError) {
  const ProgramRun outcome = RunProgram("");
  // An empty argument string writes nothing to standard output, so the usage text can only be seen
  // once standard error is merged in below.
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(outcome.lines, std::vector<std::string>{}) << "nothing on standard output";
  // The program run as "$0" of a shell that joins its standard error to
  // the output read.
  const ProgramRun joined = RunProgram("", "sh -c '\"$0\" 2>&1'");
  // Printed(joined) attaches the captured output to the failure message, which helps when
  // diagnosing a missing usage text.
  EXPECT_TRUE(joined.Has("Usage:")) << Printed(joined);
}

// The connection test, answered by the program: the design database of
// the example site is a SQLite file behind the "SQL Server" driver name.
class TestConnectionTest : public ::testing::Test {
 protected:
  std::string Request(const std::string& serverTree, const std::string& systemTree = "") {
    // Each call writes a new file, because count_ is incremented first: request-1.xml, then
    // request-2.xml. Two requests in one test therefore never overwrite each other. P2 holds the
    // server tree and P3 the system tree, which is empty by default.
    return odbc_.Folder().Write("request-" + std::to_string(++count_) + ".xml",
                                "<Request><Param key='M'>TestConnection</Param><Param key='P1'>check</Param>"
                                "<Tree key='P2'>" +
                                    serverTree + "</Tree><Tree key='P3'>" + systemTree + "</Tree></Request>");
  }
  std::string Conventional(const std::string& database) {
    // Returns the value entries for a conventional MSSQLServer server on localhost port 1433 that
    // uses the given database path.
    return "<Value key='Type'>Conventional</Value><Value key='dbms'>MSSQLServer</Value>"
           "<Value key='host'>localhost</Value><Value key='port'>1433</Value><Value key='database'>" +
           database + "</Value>";
  }

  // Owns the temporary folder and the data sources that the tests inspect through DataSources().
  OdbcSandbox odbc_;
  int count_ = 0;
};

// Returns the rest of the first line that starts with the prefix, or an empty string if no line
// does; for example, the prefix "ab" and the line "abcd" give "cd".
std::string NameIn(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const std::string& line : lines) {
    if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
  }
  return "";
}

TEST_F(TestConnectionTest, GoodDatabaseAnswersTrueWithTheLabelledSteps) {
  const std::string database = odbc_.CreateDatabase("designs.sqlite", "CREATE TABLE companies (id INTEGER)");
  ProgramRun outcome = RunProgram("--request " + Request(Conventional(database)));
  EXPECT_EQ(outcome.status, 0);
  // The "Created" line has two spaces before the name while the other lines have one, so this
  // prefix has to match exactly or name comes back empty.
  const std::string name = NameIn(outcome.lines, "[check] - Created temporary ODBC Data Source  ");
  // The generated data source name must be 32 lowercase hexadecimal characters.
  ASSERT_EQ(name.size(), 32u);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(outcome.lines, (std::vector<std::string>{
                               "[check] - Host localhost",
                               "[check] - Database " + database,
                               "[check] - Port 1433",
                               "[check] - Creating temporary ODBC Data Source ",
                               "[check] - Created temporary ODBC Data Source  " + name,
                               "[check] - Login Success ",
                               "[check] - Removing temporary ODBC Data Source " + name,
                               "[check] - Removed temporary ODBC Data Source " + name,
                               "reply true",
                           }));
  // The temporary data source is removed before the reply, so none is left registered.
  EXPECT_TRUE(odbc_.DataSources().empty());

  ProgramRun again = RunProgram("--request " + Request(Conventional(database)));
  // A second run against the same database must generate a different data source name.
  EXPECT_NE(NameIn(again.lines, "[check] - Created temporary ODBC Data Source  "), name) << "a new name each time";
}

TEST_F(TestConnectionTest, BadDatabaseAnswersFalseAndLeavesNoDataSource) {
  // The database lies in a folder that does not exist, so the login fails. The status is still 0
  // because the request itself was answered, and the answer is false.
  ProgramRun outcome = RunProgram("--request " + Request(Conventional(odbc_.Folder().File("missing/designs.sqlite"))));
  EXPECT_EQ(outcome.status, 0);
  ASSERT_FALSE(outcome.lines.empty());
  EXPECT_EQ(outcome.lines.back(), "reply false");
  EXPECT_NE(std::find(outcome.lines.begin(), outcome.lines.end(), "[check] - Login Failed "), outcome.lines.end());
  EXPECT_TRUE(odbc_.DataSources().empty());
}

TEST_F(TestConnectionTest, EnterpriseServerAnswersFalseWithoutLogin) {
  // An Enterprise server is refused before any login line is printed, yet the sandbox must still
  // end up with no data sources.
  ProgramRun outcome =
      RunProgram("--request " + Request("<Value key='Type'>Enterprise</Value><Value key='dbms'>MSSQLServer</Value>"
                                        "<Value key='host'>h</Value><Value key='database'>d</Value>"));
  EXPECT_EQ(outcome.lines.back(), "reply false");
  for (const std::string& line : outcome.lines) EXPECT_EQ(line.find("Login"), std::string::npos) << line;
  EXPECT_TRUE(odbc_.DataSources().empty()) << "its data source is removed too";
}

TEST_F(TestConnectionTest, SystemConfigurationProvidesTheDatabaseAndOtherRequestsAreIgnored) {
  // The server tree gives only the type; SystemConfig 1 in the system tree supplies host sys-host
  // and port 99. With no dbms value, no data source lines appear and the database name printed is
  // empty.
  ProgramRun outcome = RunProgram("--request " + Request("<Value key='Type'>Conventional</Value>",
                                                         "<Value key='SystemConfig'>1</Value><Value key='host'>sys-host"
                                                         "</Value><Value key='port'>99</Value>"));
  EXPECT_EQ(outcome.lines, (std::vector<std::string>{"[check] - Host sys-host", "[check] - Database ",
                                                     "[check] - Port 99", "[check] - Login Failed ", "reply false"}))
      << "no database kind: no data source, a login with an empty name";

  std::string other = odbc_.Folder().Write("other.xml", "<Request><Param key='M'>Other</Param></Request>");
  // A request whose M parameter is anything other than TestConnection gets the single line "reply
  // none".
  EXPECT_EQ(RunProgram("--request " + other).lines, std::vector<std::string>{"reply none"});
}

// A whole ticket with an input, through the program: the server is
// connected (CAD application stand-in, design database behind a temporary
// data source), the ticket is read into its record, and the operation's
// failure is reported by the worker.
TEST(ProgramTest, RunStandardTicketGoesFromConnectionToTheWorker) {
  OdbcSandbox odbc;
  // The sandbox folder holds everything this test creates: the database, the Defaults folder, the
  // site file, the job file and the ticket.
  const TempFolder& folder = odbc.Folder();
  const std::string database = odbc.CreateDatabase("designs.sqlite", "CREATE TABLE companies (id INTEGER)");
  // The Defaults folder is created so that the program reports it in the UsingDefaults message
  // checked below.
  std::filesystem::create_directories(folder.File("Defaults"));
  const std::string site = folder.Write(
      "site.xml", SiteConfiguration(ConventionalEntry("Local", "localhost", database, "",
                                                      "<Value key='Defaults'>" + folder.File("Defaults") +
                                                          "</Value><Value key='dbms'>MSSQLServer</Value>")));
  folder.Write("job.xml", "<job><board>FBB-350</board></job>");
  const std::string ticket = folder.Write(
      "ticket.xml",
      "<Ticket action='runstandard' id='e2e-run-1' outputName='carton'><Input>job.xml</Input>"
      "<Param key='SERVER'>Local</Param><Param key='STYLE_CATALOG'>nonStyleCatalog</Param>"
      "<Param key='STANDARD_PATH'>standards/tuck-end.ard</Param><Param key='BOARD_CODE'>xpath:/job/board</Param>"
      "<Param key='BOARD_DESC'></Param><Param key='UNITS'>mm</Param><Param key='GRAIN_DIRECTION'>Vertical</Param>"
      "<Param key='PRINT_SIDE'>Outside</Param><Param key='COMMAND_SCRIPT'></Param>"
      "<Param key='selectType'>list</Param><Param key='STANDARD_VARIABLES'><Array/></Param></Ticket>");

  ProgramRun outcome = RunProgram("--ticket " + ticket, "QK_SERVER=" + site);
  // Status 2 because the named standard does not exist, even though the connection and the reading
  // of the ticket succeeded.
  EXPECT_EQ(outcome.status, 2);
  auto has = [&](const std::string& line) {
    return std::find(outcome.lines.begin(), outcome.lines.end(), line) != outcome.lines.end();
  };
  EXPECT_TRUE(has("message 0 shapejobs.message.dravostarting"));
  EXPECT_TRUE(has("message 0 shapejobs.info.databaseloginsuccess"));
  EXPECT_TRUE(has("message 0 shapejobs.info.UsingDefaults \"" + folder.File("Defaults") + "\""));
  EXPECT_TRUE(has("message 0 shapejobs.boardcode.value \"FBB-350\""));
  EXPECT_TRUE(has("message 0 shapejobs.message.generatingdesignfromstandard \"Local\""));
  // Before it fails, the run reaches at least progress 82, after connecting and generating from
  // the standard has started.
  EXPECT_TRUE(has("progress 82"));
  // The standard the ticket names does not exist: the operation fails at
  // opening it, and the worker reports that.
  EXPECT_TRUE(has("message 2 shapejobs.message.standardnotfound \"standards/tuck-end.ard\""));
  EXPECT_TRUE(has("stage shapejobs.stage.ticketfail"));
  EXPECT_EQ(outcome.lines.back(), "result 2");
  EXPECT_TRUE(odbc.DataSources().empty()) << "the task's data source is gone when it ends";
}

}  // namespace
