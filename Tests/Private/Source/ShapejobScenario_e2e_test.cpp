// Failures of the CAD application's standards component, forced through a
// scenario file of the stand-in, as the program reports them: a ticket run
// end to end (program, site configuration, enterprise server).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TempFolder.h"
#include "TicketXml.h"

namespace {

class StandardsScenarioTest : public ::testing::Test {
 protected:
  StandardsScenarioTest() {
    location_ = folder_.File("server");
    folder_.Write("server/users.xml", "<Users><User name=\"designer\" password=\"secret\"/></Users>");
    site_ = folder_.Write("site.xml",
                          "<Configuration><Tree key='Resources'><Tree key='CAD'><Tree key='Servers'><Tree key='Cloud'>"
                          "<Value key='Type'>Enterprise</Value></Tree></Tree></Tree><Tree key='DatabasesExternal'/>"
                          "<Tree key='Internet'><Tree key='Servers'><Tree key='Cloud'><Value key='URL'>" +
                              location_ +
                              "</Value><Value key='UserName'>designer</Value>"
                              // "secret", scrambled the way the site stores passwords
                              "<Value key='Password'>0FC94337C354</Value></Tree></Tree></Tree></Tree></Configuration>");
    folder_.Write("job.xml", "<job><board>FBB-350</board></job>");
    ticket_ = folder_.Write("ticket.xml", TicketXml("runstandard", "e2e-standards-1")
                                              .Attribute("outputName", "carton")
                                              .Input("job.xml")
                                              .Param("SERVER", "Cloud")
                                              .Param("STYLE_CATALOG", "nonStyleCatalog")
                                              .Param("STANDARD_PATH", "standards/tuck-end.ard")
                                              .Param("BOARD_CODE", "xpath:/job/board")
                                              .Param("BOARD_DESC", "")
                                              .Param("UNITS", "mm")
                                              .Param("GRAIN_DIRECTION", "Vertical")
                                              .Param("PRINT_SIDE", "Outside")
                                              .Param("COMMAND_SCRIPT", "")
                                              .Param("selectType", "list")
                                              .List("STANDARD_VARIABLES", {})
                                              .Xml());
  }

  // The ticket through the program, with `scenario` as the stand-in's
  // scenario file when it is not empty.
  ProgramRun RunTicket(const std::string& scenario) {
    std::string environment = "QK_SERVER='" + site_ + "'";
    if (!scenario.empty()) environment += " FOLVANECAD_SCENARIO='" + folder_.Write("scenario.txt", scenario) + "'";
    return RunProgram("--ticket '" + ticket_ + "'", environment);
  }

  TempFolder folder_;
  std::string location_;
  std::string site_;
  std::string ticket_;
};

TEST_F(StandardsScenarioTest, WithoutAScenarioBothLoginsSucceed) {
  ProgramRun run = RunTicket("");
  EXPECT_TRUE(run.Has("message 0 shapejobs.message.logindone"));
  EXPECT_EQ(run.Starting("message 2 shapejobs.message.dravologinerror"), std::vector<std::string>{});
}

TEST_F(StandardsScenarioTest, RefusedStandardsLoginFailsTheTicket) {
  ProgramRun run = RunTicket("Standard.Login status=1 error=No standards seat is free\n");
  EXPECT_TRUE(run.Has("message 0 shapejobs.message.dravostdstarting"));
  EXPECT_TRUE(run.Has("message 0 shapejobs.message.logindone")) << "reported before the status is looked at";
  // The refusal is reported with the main control's error text (the
  // driver reads GetErrorString after either login), which is empty after
  // its own login succeeded; the standards component's text is not read.
  EXPECT_EQ(run.Starting("message 2 shapejobs.message.dravologinerror"),
            std::vector<std::string>{"message 2 shapejobs.message.dravologinerror \"\""});
  EXPECT_TRUE(run.Has("stage shapejobs.stage.ticketfail"));
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), "result 2");
  EXPECT_EQ(run.status, 2);
}

}  // namespace
