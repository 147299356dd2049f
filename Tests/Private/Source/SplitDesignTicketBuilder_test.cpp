// The split-design ticket builder: the design to open by server and
// selection, the command script, the print items and the design's people,
// with their value messages in order; unreadable tickets fail with the
// split-design classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuilderTestBase.h"
#include "ShapejobCodes.h"
#include "SplitDesignTicketBuilder.h"

namespace {

class SplitDesignTicketBuilderTest : public BuilderTestBase {
 protected:
  // The input job.xml carries a design path padded with spaces and an owner, the task name item is
  // "Lid", and these three parameters are the defaults each test changes.
  SplitDesignTicketBuilderTest() {
    WriteInput("job.xml", "<job><design path=' designs/carton.kpx '/><owner>Plant 2</owner></job>");
    TW_TTaskSetup setup;
    setup.names = {{"item", "Lid"}};
    Prepare(setup);
    Set({{"SELECT_DESIGN", "path"}, {"COMMAND_SCRIPT", ""}, {"PRINT_ITEM", "Base"}});
  }

  void Build(const char* databaseKind = CAD::kConventionalKind) {
    // With "Enterprise", SELECT_DESIGN "project" builds the design from project, name and version;
    // the conventional kind always reads STANDARD_PATH, as DesignFollowsServerAndSelection shows.
    BuildRecord<CAD::SplitDesignTicketBuilder>("splitdesign", databaseKind, record);
  }
  std::string Failure(const char* databaseKind = CAD::kConventionalKind) {
    // The text is the failure's class and message, as in "TaskError: ".
    return FailureOf([&] { Build(databaseKind); });
  }

  CAD::SplitDesignTicketData record;
};

TEST_F(SplitDesignTicketBuilderTest, FullTicketFillsTheRecordAndLogsEveryValueInOrder) {
  Set({{"SELECT_DESIGN", " project "},
       {"STANDARD_PATH", "xpath:/job/design/@path"},
       {"COMMAND_SCRIPT", "EXE file:/s/split.sh"},
       {"PRINT_ITEM", " <item/>,Base "},
       {"OWNER_LOCATION", "xpath:/job/owner"}});
  Build();
  // SELECT_DESIGN is stored as given, spaces included, while the path read by xpath is trimmed.
  EXPECT_EQ(record.selectDesign, QK_TString(" project "));
  EXPECT_EQ(record.designPath, QK_TString("designs/carton.kpx"));
  // The record's script loses the "file:" before its path; the log below keeps the text as set.
  EXPECT_EQ(record.commandScript, QK_TString("EXE /s/split.sh"));
  // " <item/>,Base " is resolved through the task name and trimmed to "Lid,Base".
  EXPECT_EQ(record.printItem, QK_TString("Lid,Base"));
  EXPECT_EQ(record.dbInfo.ownerLocation, QK_TString("Plant 2"));
  // One log entry per value in a fixed order, those with no value logged with empty text.
  EXPECT_EQ(Log(),
            "designname designs/carton.kpx|commandscript EXE file:/s/split.sh|printitem Lid,Base|designDescription |"
            "customerName |customerLocation |ownerName |ownerLocation Plant 2|salespersonFirstName |"
            "salespersonLastName |designerFirstName |designerLastName ");
}

TEST_F(SplitDesignTicketBuilderTest, DesignFollowsServerAndSelection) {
  // Enterprise with project selection gives "@project:version:name", the version left out when
  // empty and the name trimmed; otherwise it uses ENTERPRISE_PATH, except that "both" gives no
  // design; conventional reads only STANDARD_PATH, trimmed.
  const std::vector<ServerCase> cases = {
      {"Enterprise",
       {{"SELECT_DESIGN", "project"}, {"PROJECT_NAME", "Cartons"}, {"ENT_DESIGN_NAME", " Tray "}, {"VERSION", "2"}},
       "@Cartons:2:Tray",
       "projectname Cartons|designname Tray|version 2"},
      {"Enterprise",
       {{"SELECT_DESIGN", "project"}, {"PROJECT_NAME", "Cartons"}, {"ENT_DESIGN_NAME", "Tray"}, {"VERSION", ""}},
       "@Cartons:Tray",
       "projectname Cartons|designname Tray"},
      {"Enterprise",
       {{"ENTERPRISE_PATH", "@Cartons:Lid"}, {"STANDARD_PATH", "x"}},
       "@Cartons:Lid",
       "designname @Cartons:Lid"},
      {"Enterprise", {{"SELECT_DESIGN", "both"}, {"ENTERPRISE_PATH", "x"}, {"STANDARD_PATH", "x"}}, "", "designname "},
      {"Conventional",
       {{"SELECT_DESIGN", "project"}, {"STANDARD_PATH", " designs/lid.kpx"}, {"PROJECT_NAME", "x"}},
       "designs/lid.kpx",
       "designname designs/lid.kpx"},
      {"Conventional", {}, "", "designname "},
  };
  for (const ServerCase& c : cases) {
    SCOPED_TRACE(c.log);
    WithParameters(c.parameters, [&] { Build(c.databaseKind); });
    EXPECT_EQ(record.designPath, QK_TString(c.expected));
    // The log is compared up to the commandscript entry, which is empty in every case.
    EXPECT_EQ(Log("commandscript"), std::string(c.log) + "|commandscript ");
  }
}

TEST_F(SplitDesignTicketBuilderTest, UnreadableTicketsFailWithTheirClassAndMessage) {
  const Parameters enterprise = {
      {"SELECT_DESIGN", "project"}, {"PROJECT_NAME", ""}, {"ENT_DESIGN_NAME", "Tray"}, {"VERSION", ""}};
  Set(enterprise);
  // An empty project name fails with both names in the message.
  EXPECT_EQ(Failure("Enterprise"), "BlankProjectAndDesignName2: Project Name:, Design Name:Tray");
  Set({{"PROJECT_NAME", "Cartons"}, {"VERSION", "latest"}});
  // A version that is not a number throws TaskError with an empty message and logs the
  // invalidversion key with the value.
  EXPECT_EQ(Failure("Enterprise"), "TaskError: ");
  EXPECT_EQ(sink.Starting("message 2").back(), "message 2 shapejobs.message.invalidversion latest");

  Set({{"STANDARD_PATH", "xpath:/job/nothing"}});
  // An xpath that selects nothing is reported under the name StandardName.
  EXPECT_EQ(Failure(), "InvalidXPathException2: Param Name : StandardName , Xpath : /job/nothing");
  Set({{"STANDARD_PATH", "designs/<unknown/>.kpx"}});
  // An unknown name in the path fails and logs couldnotresolve with the text as set.
  EXPECT_EQ(Failure(), "QK_EException: Veltrop: designs/<unknown/>.kpx failed to resolved:");
  EXPECT_EQ(sink.Starting("message 2 "),
            std::vector<std::string>{"message 2 shapejobs.message.couldnotresolve designs/<unknown/>.kpx"});
  Set({{"STANDARD_PATH", "xpath:/job/design/@path"}});
  parameters.Remove("PRINT_ITEM");
  // Without PRINT_ITEM the build fails naming it as mandatory.
  EXPECT_EQ(Failure(), "QK_EException: The ticket has no value for the mandatory parameter PRINT_ITEM");
  WriteInput("job.txt", "design=carton\n");
  // An input file that is not XML fails with the parser's position.
  EXPECT_EQ(Failure().rfind("NonWellformedXMLException2: Error at line 1 column ", 0), 0u) << Failure();
}

}  // namespace
