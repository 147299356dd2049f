// Every writer of every ticket kind puts its file in place whole or not at
// all: a user's file that stands at the place before the run is replaced
// only by a file written in full, and stays as it was when the write
// answers done with no file, fails, or the work that wrote it fails or is
// stopped. No hidden name is left behind in any case.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ShapejobE2eSite.h"

namespace {

namespace fs = std::filesystem;
using e2e::ReadFile;

const char kUsers[] = "the user's file";

class WrittenWholeTest : public e2e::Site {
 protected:
  std::string Out(const std::string& name) const { return folder_.File("out/" + name); }
  // "<place's folder>/.<stem>.shapejob-new-*": the hidden names of `place` only.
  std::string HiddenOf(const std::string& place) const {
    const std::string beside = e2e::Beside(Out(place));
    return beside.substr(0, beside.find("PID-N")) + "*";
  }

  // A design-information export of `input` named "card" with `switches` on.
  ProgramRun Info(const std::string& input, const std::vector<std::string>& switches, const std::string& scenario) {
    TicketXml ticket("exportdesigninfo", "e2e-whole-info");
    ticket.Attribute("outputDir", "out").Attribute("outputName", "card").Input(input).Param("SERVER", "Local");
    for (const std::string& key : switches) ticket.Switch(key, "true");
    return RunTicket(ticket.Xml(), scenario);
  }

  // A layout of the tuck-end design on the example sheet: one result, or
  // four with grain "Both" across the grain.
  ProgramRun Layout(const std::string& scenario, bool fourResults = false) {
    const std::string grain = fourResults ? "Both" : "Vertical";
    folder_.Write("templates.xml", "<Templates><Item><FormatClass>FC-1</FormatClass><Template>" +
                                       e2e::Example("cad/templates/sheet-1020x720.MFG") + "</Template><Grain>" + grain +
                                       "</Grain><Fill>YES</Fill><Shrink>Both</Shrink></Item></Templates>");
    const std::vector<TicketXml::Dict> fields = e2e::LayoutFields();
    return RunTicket(TicketXml("runlayout", "e2e-whole-layout")
                         .Attribute("outputDir", "out")
                         .Attribute("outputName", "OUT")
                         .Input("templates.xml")
                         .Param("SERVER", "Local")
                         .Param("XML_ELEMENT_NAME", "xpath:/Templates/Item")
                         .List("LAYOUT_XML_ELEMENT", fields)
                         .List("NESTING_TYPES", {{{"NESTING_TYPE", "Straight Nest"}}})
                         .Param("SELECT_DESIGN", "path")
                         .Param("STANDARD_PATH", Design("tuck-end.kpx"))
                         .Param("UNITS", "mm")
                         .Param("MFG_OUTPUT_FILE_NAME", "sheet")
                         .Param("MFG_OUTPUT_FOLDER", Out("mfg"))
                         .Param("XML_OUTPUT_FILE_NAME", "report")
                         .Param("XML_OUTPUT_FOLDER", Out("reports"))
                         .Switch("GENERATE_PREVIEW", "true")
                         .Param("PREVIEW_OUTPUT_FOLDER", Out("preview"))
                         .Param("PREVIEW_FILE_FORMAT", "PNG")
                         .Param("COMMAND_SCRIPT", "")
                         .Param("CROSS_GRAIN", fourResults ? "Yes" : "No")
                         .Switch("IS_LAYOUT_FOR_PRODUCTION", "false")
                         .Name("masterserver", "master-7")
                         .Xml(),
                     scenario);
  }

  // A shop card of the tuck-end design, rebuilt and saved as out/rebuilt.kpx,
  // with one output to out/card.pdf.
  ProgramRun Card(const std::string& scenario) {
    folder_.Write("card.xml", "<Design Name='tuck-end.kpx' Path='" + folder_.File("designs") +
                                  "' RebuildDesign='1'><Save Name='rebuilt' Path='file://" + Out("") +
                                  "'/><Output Name='card' SampleType='1' Copies='1'/></Design>");
    return RunTicket(TicketXml("createshopcard", "e2e-whole-card")
                         .Attribute("outputDir", "out")
                         .Attribute("outputName", "card.pdf")
                         .Input("card.xml")
                         .Param("SERVER", "Local")
                         .Xml(),
                     scenario);
  }

  // Every folder under out/ holds no hidden name.
  ::testing::AssertionResult NothingHidden() const {
    if (!fs::exists(Out(""))) return ::testing::AssertionSuccess();
    ::testing::AssertionResult result = e2e::NoHiddenFiles(Out(""));
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Out(""))) {
      if (result && entry.is_directory()) result = e2e::NoHiddenFiles(entry.path().string());
    }
    return result;
  }

  // The files under out/, relative to it.
  std::set<std::string> Files() const {
    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Out(""))) {
      if (!entry.is_directory()) files.insert(fs::relative(entry.path(), Out("")).string());
    }
    return files;
  }
};

TEST_F(WrittenWholeTest, EachWriterReplacesTheUsersFileOnlyWithAWholeFile) {
  const std::function<ProgramRun(const std::string&)> tickets[] = {
      [this](const std::string& s) { return RunSplit(s); },
      [this](const std::string& s) { return Layout(s); },
      [this](const std::string& s) { return Info(Design("tuck-end.kpx"), {"EXPORT_THUMBNAIL"}, s); },
      [this](const std::string& s) { return Info(Design("tuck-end.kpx"), {"EXPORT_DOCPLOTS"}, s); },
      [this](const std::string& s) { return Card(s); },
  };
  enum Ticket { kSplit, kLayout, kInfo, kPlots, kCard };
  const std::string skip = " status=0 skip";
  const std::string fail = " status=2";
  const std::string m = "message 2 shapejobs.message.";
  const std::string w = "message 1 shapejobs.message.";
  const std::string plot = "message 2 shapejobs.warning.failedtogeneratedocplot \"Flaps\"";
  const struct {
    Ticket ticket;
    std::string place, scenario, event;
    bool replaced;        // the new file stands at the place, else the user's
    bool folder = false;  // a folder holding the user's file stands at the place
  } rows[] = {
      {kSplit, "OUT.kpx", "", "output OK " + Out("OUT.kpx"), true},
      {kSplit, "OUT.kpx", "SaveDesign" + skip, m + "savedesignfailed \"" + Out("OUT.kpx") + "\"", false},
      {kSplit, "OUT.kpx", "SaveDesign" + fail, m + "designpathnotfound", false},
      {kLayout, "mfg/sheet.MFG", "", "output MFG " + Out("mfg/sheet.MFG"), true},
      {kLayout, "mfg/sheet.MFG", "SaveDesign" + skip + " first=" + HiddenOf("mfg/sheet.MFG"),
       m + "savedesignfailed \"" + Out("mfg/sheet.MFG") + "\"", false},
      {kLayout, "mfg/sheet.MFG", "SaveDesign" + fail + " first=" + HiddenOf("mfg/sheet.MFG"), m + "nomfggenerated",
       false},
      {kLayout, "preview/sheet.PNG", "", "output PREVIEW " + Out("preview/sheet.PNG"), true},
      {kLayout, "preview/sheet.PNG", "ExportImage" + skip,
       m + "previewfailed \"No file was written at " + Out("preview/sheet.PNG"), false},
      {kLayout, "preview/sheet.PNG", "ExportImage" + fail, m + "previewfailed", false},
      {kLayout, "reports/report.XML", "", "output XMLReport " + Out("reports/report.XML"), true},
      {kLayout, "reports/report.XML", "", m + "exception \"" + Out("reports/report.XML") + "\"", false, true},
      {kInfo, "card.JPG", "", "output Thumbnail " + Out("card.JPG"), true},
      {kInfo, "card.JPG", "ExportImage" + skip, w + "exportthumbnailfailed", false},
      {kInfo, "card.JPG", "ExportImage" + fail, w + "exportthumbnailfailed", false},
      {kInfo, "card_Front.JPG", "", "output Thumbnail " + Out("card_Front.JPG"), true},
      {kInfo, "card_Front.JPG", "ExportImage" + skip,
       w + "failedtogenerateprintitemthumbnail \"" + Out("card_Front.JPG"), false},
      {kInfo, "card_Front.JPG", "ExportImage" + fail,
       w + "failedtogenerateprintitemthumbnail \"" + Out("card_Front.JPG"), false},
      {kInfo, "card.xml", "", "output OK " + Out("card.xml"), true},
      {kInfo, "card.xml", "", m + "exception \"" + Out("card.xml") + "\"", false, true},
      {kPlots, "tuck-end_Flaps_1.JPG", "", "output Thumbnail " + Out("tuck-end_Flaps_1.JPG"), true},
      {kPlots, "tuck-end_Flaps_1.JPG", "Standard.Plot" + skip + " menu=3", plot, false},
      {kPlots, "tuck-end_Flaps_1.JPG", "Standard.Plot" + fail + " menu=3", plot, false},
      {kCard, "card.pdf", "", "output OK " + Out("card.pdf"), true},
      {kCard, "card.pdf", "WriteOutput" + skip,
       m + "shopcardrunoutputfail \"The output made no file at " + Out("card.pdf"), false},
      {kCard, "card.pdf", "WriteOutput" + fail, m + "shopcardrunoutputfail", false},
      {kCard, "rebuilt.kpx", "", "message 0 shapejobs.message.shopcardsaverebuildurl", true},
      {kCard, "rebuilt.kpx", "SaveDesign" + skip, m + "savedesignfailed \"" + Out("rebuilt.kpx") + "\"", false},
      {kCard, "rebuilt.kpx", "SaveDesign" + fail, m + "dravoerrorstring \"Forced failure of SaveDesign", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.place + " " + row.scenario + (row.folder ? " (a folder)" : ""));
    fs::remove_all(Out(""));
    const std::string users = row.folder ? row.place + "/kept" : row.place;
    folder_.Write("out/" + users, kUsers);
    const ProgramRun run = tickets[row.ticket](row.scenario);
    std::string said;  // what the run said beside its progress
    bool found = false;
    for (const std::string& line : run.lines) {
      found = found || line.rfind(row.event, 0) == 0;
      if (line.rfind("message 0", 0) != 0 && line.rfind("log ", 0) != 0 && line.rfind("stage ", 0) != 0) {
        said += "  " + line + "\n";
      }
    }
    EXPECT_TRUE(found) << said;
    if (row.replaced) {
      EXPECT_TRUE(ReadFile(Out(users)) != kUsers) << "the user's file stands";
      EXPECT_GT(fs::file_size(Out(users)), 0u);
    } else {
      EXPECT_TRUE(ReadFile(Out(users)) == kUsers) << "the user's file is gone";
    }
    EXPECT_TRUE(NothingHidden());
  }
}

// A design-information list that fails at its second design (a custom
// variable whose name no element can take) leaves the user's document and
// the image the first design wrote as they were.
TEST_F(WrittenWholeTest, AListThatFailsAtItsSecondDesignPutsTheUsersFilesBack) {
  const std::string design = "<Design Name=\"tuck-end.kpx\" Path=\"" + folder_.File("designs") + "\"";
  const std::string list =
      folder_.Write("designs.xml", "<Designs>" + design + "/>" + design +
                                       " Variable1=\"name,bad name,type,Numeric,expression,L\"/></Designs>");
  const std::vector<std::string> users = {"card.xml", "tuck-end_Thumbnail_1.JPG"};
  for (const std::string& name : users) folder_.Write("out/" + name, kUsers);
  const ProgramRun run = Info(list, {"EXPORT_THUMBNAIL", "EXPORT_CUSTOM_VARIABLES"}, "");
  EXPECT_FALSE(run.Starting("message 2 shapejobs.error.addcustomvariabletoxmlfail").empty()) << Printed(run);
  EXPECT_TRUE(e2e::Failed(run));
  EXPECT_EQ(JournalLines("Control.ExportImage(1, \"" + e2e::Beside(Out(users[1]))).size(), 1u) << "written over";
  for (const std::string& name : users) EXPECT_TRUE(ReadFile(Out(name)) == kUsers) << name;
  EXPECT_TRUE(NothingHidden());
}

// A layout whose only result cannot be saved delivers nothing of it: the
// preview written before the save never takes the user's preview's place.
TEST_F(WrittenWholeTest, ALayoutWhoseSaveFailsPutsTheUsersPreviewBack) {
  folder_.Write("out/preview/sheet.PNG", kUsers);
  const ProgramRun run = Layout("Control.SaveDesign status=2 first=" + HiddenOf("mfg/sheet.MFG"));
  EXPECT_TRUE(run.Has("message 2 shapejobs.message.nomfggenerated")) << Printed(run);
  EXPECT_TRUE(e2e::Failed(run));
  EXPECT_EQ(JournalLines("Control.ExportImage(").size(), 1u) << "the preview was written";
  EXPECT_TRUE(ReadFile(Out("preview/sheet.PNG")) == kUsers);
  EXPECT_TRUE(NothingHidden());
}

// A stop by signal after the first of four results is in place undoes the
// layout: every user's file stands as it was and nothing else is left.
TEST_F(WrittenWholeTest, AStopInTheMiddleOfALayoutLeavesOnlyTheUsersFiles) {
  const std::set<std::string> users = {"mfg/sheet.MFG", "preview/sheet.PNG", "reports/report.XML"};
  for (const std::string& name : users) folder_.Write("out/" + name, kUsers);
  const ProgramRun run = Layout("Control.SaveDesign signal=TERM first=" + HiddenOf("mfg/sheet_2.MFG"), true);
  EXPECT_EQ(run.status, 2) << Printed(run);
  EXPECT_FALSE(run.Starting("log \"task canceled").empty()) << Printed(run);
  EXPECT_EQ(JournalLines("Control.SaveDesign(\"" + e2e::Beside(Out("mfg/sheet.MFG"))).size(), 1u)
      << "the first result was saved";
  EXPECT_EQ(Files(), users);
  for (const std::string& name : users) EXPECT_TRUE(ReadFile(Out(name)) == kUsers) << name;
  EXPECT_TRUE(NothingHidden());
}

}  // namespace
