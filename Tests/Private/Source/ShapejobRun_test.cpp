// The run of a ticket as the framework sees it: stages, progress, messages,
// output contexts and the result; and the naming of outputs.
#include <gtest/gtest.h>

#include "ConnectedTask.h"

namespace {

// Fixture whose site holds two servers: "Local", with a host, a database and a type, and
// "Incomplete", whose empty fields make a run fail with MissingDatabaseName.
class RunTest : public TaskTest {
 protected:
  RunTest() {
    UseSite(SiteConfiguration(ConventionalEntry("Local", "db-host", "designs", "SQL Server") +
                              ConventionalEntry("Incomplete", "", "")));
  }

  // Passes the server name as the ticket's SERVER parameter and returns the run's result, which
  // these tests read as 0 for success and 2 for failure.
  int Run(const char* action, std::vector<std::string> inputs = {}, const char* server = "Local") {
    QK_TDict parameters;
    parameters.Set("SERVER", QK_TAny(server));
    return TaskTest::Run(action, inputs, "job", parameters);
  }
};

TEST_F(RunTest, TicketWithoutInputsSucceedsAndHandsOverTheOkContext) {
  // With no inputs, the run goes from the action's stage straight to success, and progress jumps
  // from 10 to 100 with no per-input steps.
  EXPECT_EQ(Run("runstandard_carton"), 0);
  EXPECT_EQ(sink.events, (std::vector<std::string>{
                             "message 0 shapejobs.stage.initializing",
                             "progress 10",
                             "stage shapejobs.stage.runstandard",
                             "message 0 shapejobs.message.ticketdone",
                             "stage shapejobs.stage.ticketsuccess",
                             "progress 100",
                         }));
  // A successful standard run hands over exactly one context, named "OK".
  ASSERT_EQ(task.HandedOverContexts().size(), 1u);
  EXPECT_EQ(task.HandedOverContexts()[0].Name(), QK_TString("OK"));
  EXPECT_TRUE(task.IsFinished());
}

TEST_F(RunTest, LayoutTicketHandsOverNoContext) {
  // The layout action succeeds too, but it hands over no context at all.
  EXPECT_EQ(Run("RunLayout"), 0);
  EXPECT_EQ(sink.Starting("stage"),
            (std::vector<std::string>{"stage shapejobs.stage.layoutoptimizer", "stage shapejobs.stage.ticketsuccess"}));
  EXPECT_TRUE(task.HandedOverContexts().empty());
}

TEST_F(RunTest, UnsupportedActionOnlyFailsOnceThereIsAnInput) {
  // With no inputs the action is never looked at, so an unknown action still ends in ticket
  // success.
  EXPECT_EQ(Run("printsomething"), 0);
  EXPECT_EQ(sink.Starting("stage"), (std::vector<std::string>{"stage shapejobs.stage.ticketsuccess"}));
}

TEST_F(RunTest, UnsupportedActionFailsAtItsFirstInput) {
  // The server is connected before the action is looked at; without a CAD
  // application here the ticket fails at the connection already.
  EXPECT_EQ(Run("printsomething", {"/in/a.xml"}), 2);
  EXPECT_EQ(sink.Starting("stage"), (std::vector<std::string>{"stage shapejobs.stage.ticketfail"}));
}

// The server is looked up per input, after the action's stage and the processing message, which
// names the input as a file URL; the error carries the unknown server name.
TEST_F(RunTest, UnknownServerFailsTheTicketWithItsMessage) {
  EXPECT_EQ(Run("splitdesign", {"/in/box.kpx"}, "Elsewhere"), 2);
  EXPECT_EQ(sink.events, (std::vector<std::string>{
                             "message 0 shapejobs.stage.initializing",
                             "progress 10",
                             "stage shapejobs.stage.splitdesign",
                             "message 0 shapejobs.log.processing file:///in/box.kpx",
                             "message 2 shapejobs.error.cadservernotfound Elsewhere",
                             "stage shapejobs.stage.ticketfail",
                         }));
  EXPECT_TRUE(task.HandedOverContexts().empty());
  EXPECT_TRUE(task.IsFinished());
}

TEST_F(RunTest, MissingServerListIsReportedAndTheFirstInputFails) {
  // An empty configuration gives two errors: first that no servers are configured, then, at the
  // first input, that "Local" is not found.
  UseSite("<Configuration/>", "empty.xml");
  EXPECT_EQ(Run("runstandard", {"/in/a.xml"}), 2);
  EXPECT_EQ(sink.Starting("message 2"),
            (std::vector<std::string>{"message 2 shapejobs.error.NoCadServersConfigured",
                                      "message 2 shapejobs.error.cadservernotfound Local"}));
}

// Progress 5 appears instead of the 10 seen without inputs, and only one processing message is
// logged because the run stops at the first failing input; the single log line holds the exception
// text and its throw site.
TEST_F(RunTest, PlainExceptionsAreLoggedAndReportedAsException) {
  // This test program has no CAD application installed: starting the
  // driver fails with the program's own exception, which the run logs.
  EXPECT_EQ(Run("runstandard", {"/in/a.xml", "/in/b.xml"}), 2);
  EXPECT_EQ(sink.Starting("progress"), (std::vector<std::string>{"progress 5"}));
  EXPECT_EQ(sink.Starting("message 0 shapejobs.log.processing").size(), 1u) << "the second input is not processed";
  EXPECT_EQ(sink.Starting("message 2"), (std::vector<std::string>{"message 2 shapejobs.message.exception"}));
  ASSERT_EQ(sink.logs.size(), 1u);
  EXPECT_NE(sink.logs[0].find("DravoRuntimeException: Failed to initialize Dravo"), std::string::npos) << sink.logs[0];
  EXPECT_NE(sink.logs[0].find("DRAVOWrapper"), std::string::npos) << "the throw site is logged";
}

TEST_F(RunTest, IncompleteServerRecordIsReportedBeforeAnythingStarts) {
  // Only MissingDatabaseName is reported; no server-not-found error follows it.
  EXPECT_EQ(Run("runstandard", {"/in/a.xml"}, "Incomplete"), 2);
  EXPECT_EQ(sink.Starting("message 2"), (std::vector<std::string>{"message 2 shapejobs.error.MissingDatabaseName"}));
}

// The run's mutex must be released on a failed run too; try_to_lock fails if an ended run still
// holds it.
TEST_F(RunTest, TheRunMutexIsFreeAfterEveryEnd) {
  Run("runstandard", {"/in/a.xml"});
  std::unique_lock<std::mutex> lock(CAD::RunMutex(), std::try_to_lock);
  EXPECT_TRUE(lock.owns_lock());
}

// Builds a local URL under "/out/" and lets ChangeOutputExtension rewrite it in place.
QK_TURL Changed(const char* name, const char* extension) {
  QK_TURL location = QK_TURL::FromLocalPath(QK_TString("/out/") + name);
  CAD::Task::ChangeOutputExtension(location, extension);
  return location;
}

// Known extensions (kpx, MFG, xml, CFF2, in any case) are replaced, so "job.XML" with ".xml" gives
// "job.xml". Others are kept and the new one is appended, so "job.old" gives "job.old.kpx", and a
// name with no extension simply gains one.
TEST(OutputNamesTest, KnownExtensionsAreReplacedOthersKept) {
  EXPECT_EQ(Changed("job.kpx", ".xml").LocalName(), QK_TString("/out/job.xml"));
  EXPECT_EQ(Changed("job.MFG", ".kpx").LocalName(), QK_TString("/out/job.kpx"));
  EXPECT_EQ(Changed("job.xml", ".xml").LocalName(), QK_TString("/out/job.xml"));
  EXPECT_EQ(Changed("job.XML", ".xml").LocalName(), QK_TString("/out/job.xml"));
  EXPECT_EQ(Changed("job", ".kpx").LocalName(), QK_TString("/out/job.kpx"));
  EXPECT_EQ(Changed("job.old", ".kpx").LocalName(), QK_TString("/out/job.old.kpx"));
  EXPECT_EQ(Changed("order.pdf", ".xml").LocalName(), QK_TString("/out/order.pdf.xml"));
  EXPECT_EQ(Changed("plot.CFF2", ".xml").LocalName(), QK_TString("/out/plot.xml"));
}

// Pieces are trimmed and empty ones dropped, so "FRONT , ,BACK" gives FRONT and BACK; an empty
// string or separators alone give an empty list.
TEST(OutputNamesTest, PrintItemListsAreSplitTrimmedAndWithoutEmptyPieces) {
  EXPECT_EQ(CAD::Task::SplitList("FRONT , ,BACK", ','), (std::vector<QK_TString>{"FRONT", "BACK"}));
  EXPECT_TRUE(CAD::Task::SplitList("", ',').empty());
  EXPECT_TRUE(CAD::Task::SplitList(",,,", ',').empty());
  EXPECT_EQ(CAD::Task::SplitList(" Lid ", ','), (std::vector<QK_TString>{"Lid"}));
}

// There is one class object, found by the name "Task" and derived from TW_TTask. QK_DynamicInfo
// returns the pointer cast to the named class, nullptr for an unknown name, and the class object
// itself for nullptr.
TEST(TaskClassTest, RegistersAsTaskAndCreatesTasks) {
  const QK_TClass& classObject = CAD::Task::QK_ClassObject();
  EXPECT_EQ(&classObject, &CAD::Task::QK_ClassObject());
  EXPECT_STREQ(classObject.Name(), "Task");
  EXPECT_EQ(QK_TClass::Find("Task"), &classObject);
  EXPECT_EQ(classObject.Superclass(), &TW_TTask::QK_ClassObject());

  std::unique_ptr<QK_TObject> object(classObject.CreateObject());
  ASSERT_NE(object, nullptr);
  auto* task = static_cast<CAD::Task*>(object->QK_DynamicInfo("Task"));
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(object->QK_DynamicInfo("TW_TTask"), static_cast<void*>(static_cast<TW_TTask*>(task)));
  EXPECT_EQ(object->QK_DynamicInfo("NotAClass"), nullptr);
  EXPECT_EQ(object->QK_DynamicInfo(nullptr), static_cast<const void*>(&classObject));
  EXPECT_TRUE(classObject.Announced());
}

TEST(ModuleInitialisationTest, SucceedsAndStaysSucceeded) {
  // A second call must still return true, so initializing the module again does not fail.
  EXPECT_TRUE(__QK_INITIALIZATION_FUNCTION_Shapejob__());
  EXPECT_TRUE(__QK_INITIALIZATION_FUNCTION_Shapejob__());
}

}  // namespace
