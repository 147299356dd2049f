// Layout tickets through the program, end to end: the templates of the
// ticket's input nested by the CAD stand-in's layout object, the results'
// manufacturing files and previews, the "LOReport" document, and how each
// failing template ends a normal and a production run.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <xercesc/dom/DOM.hpp>

#include "DRAVOInterface.h"
#include "ShapejobE2eSite.h"
#include "TW_THost.h"
#include "XUtilityXml.h"

namespace {

namespace fs = std::filesystem;
using e2e::Failed;
using e2e::InOrder;
using e2e::ReadFile;

using Values = std::map<std::string, std::string>;

// The elements of a template entry of the input, by the entry's name.
const std::map<std::string, std::string> kElements = {
    {"Format Class", "FormatClass"},   {"MFG Template", "Template"},
    {"Grain Direction", "Grain"},      {"Fill Sheet", "Fill"},
    {"Shrink Sheet Size", "Shrink"},   {"One Ups in X Direction", "UpX"},
    {"One Ups in Y Direction", "UpY"}, {"Sheet Size X", "SheetX"},
    {"Print Item", "PrintItem"}};

// The report, parsed: the texts of the children of each element named `name`.
std::vector<Values> ReportElements(const std::string& report, const std::string& name) {
  std::vector<Values> found;
  const CAD::XmlDocument document = CAD::DRAVOInterface::ParseXMLFile(QK_TURL::FromLocalPath(QK_TString(report)));
  xercesc::DOMNodeList* elements = document->getElementsByTagName(CAD::ToXmlText(QK_TString(name)).c_str());
  for (XMLSize_t i = 0; i < elements->getLength(); ++i) {
    if (elements->item(i)->getParentNode() != document->getDocumentElement()) continue;
    Values values;
    for (xercesc::DOMNode* child = elements->item(i)->getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
      values[CAD::FromXerces(child->getNodeName()).str()] = CAD::FromXerces(child->getTextContent()).str();
    }
    found.push_back(values);
  }
  return found;
}

bool IsPng(const std::string& path) { return ReadFile(path).rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

class LayoutTest : public e2e::Site {
 protected:
  LayoutTest() {
    entry_ = {{"Format Class", "FC-1"},
              {"MFG Template", std::string(SHAPEJOB_SOURCE_DIR) + "/examples/cad/templates/sheet-1020x720.MFG"},
              {"Grain Direction", "Vertical"},
              {"Fill Sheet", "YES"},
              {"Shrink Sheet Size", "Both"}};
    parameters_ = {{"SERVER", "Local"},
                   {"SELECT_DESIGN", "path"},
                   {"STANDARD_PATH", Design("tuck-end.kpx")},
                   {"UNITS", "mm"},
                   {"MFG_OUTPUT_FILE_NAME", "sheet"},
                   {"MFG_OUTPUT_FOLDER", Out("mfg")},
                   {"XML_OUTPUT_FILE_NAME", "report"},
                   {"XML_OUTPUT_FOLDER", Out("reports")},
                   {"GENERATE_PREVIEW", "true"},
                   {"PREVIEW_OUTPUT_FOLDER", Out("preview")},
                   {"PREVIEW_FILE_FORMAT", "PNG"},
                   {"COMMAND_SCRIPT", ""},
                   {"CROSS_GRAIN", "No"},
                   {"IS_LAYOUT_FOR_PRODUCTION", "false"}};
  }

  // Runs a layout of `entries` (each the standard entry with its changes)
  // in templates.xml, then of each of laterInputs_ in an input of its own.
  ProgramRun Run(const std::vector<Values>& entries, const std::string& nestingType = "Straight Nest",
                 const std::string& scenario = "") {
    TicketXml ticket("runlayout", "e2e-layout-1");
    ticket.Attribute("outputDir", "out").Attribute("outputName", "OUT");
    std::vector<std::vector<Values>> inputs = {entries};
    inputs.insert(inputs.end(), laterInputs_.begin(), laterInputs_.end());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const std::string name = i == 0 ? firstInput_ : "templates-" + std::to_string(i + 1) + ".xml";
      WriteTemplates(name, inputs[i]);
      ticket.Input(name);
    }
    std::vector<TicketXml::Dict> fields;
    for (const auto& [name, element] : kElements) {
      fields.push_back(
          {{"LAYOUT_PARAM", name}, {"LAYOUT_PARAM_XML_ELEMENT", element}, {"LAYOUT_PARAM_DEFAULT_VALUE", ""}});
    }
    ticket.Param("XML_ELEMENT_NAME", "xpath:/Templates/Item")
        .List("LAYOUT_XML_ELEMENT", fields)
        .List("NESTING_TYPES", {{{"NESTING_TYPE", nestingType}}});
    for (const auto& [key, value] : parameters_) {
      if (key == "GENERATE_PREVIEW" || key == "IS_LAYOUT_FOR_PRODUCTION" || key == "EXPORT_CUSTOM_VARIABLES") {
        ticket.Switch(key, value);
      } else {
        ticket.Param(key, value);
      }
    }
    if (!customVariables_.empty()) ticket.List("CUSTOM_VARIABLES", customVariables_);
    ticket.Name("masterserver", "master-7")
        .Name("nestingtype", "n")
        .Name("graindirection", "g")
        .Name("formatclass", "f");
    for (const auto& [key, value] : names_) ticket.Name(key, value);
    return RunTicket(ticket.Xml(), scenario);
  }

  void WriteTemplates(const std::string& name, const std::vector<Values>& entries) {
    std::string list = "<Templates>";
    for (const Values& changes : entries) {
      Values values = entry_;
      for (const auto& [key, value] : changes) values[key] = value;
      list += "<Item>";
      for (const auto& [key, value] : values)
        list += "<" + kElements.at(key) + ">" + value + "</" + kElements.at(key) + ">";
      list += "</Item>";
    }
    // What else an input holds goes after its templates.
    folder_.Write(name, list + (name == firstInput_ ? moreInput_ : laterMoreInput_) + "</Templates>");
  }

  std::string Out(const std::string& name) const { return folder_.File("out/" + name); }
  std::string Report(const std::string& name = "report.XML") const { return Out("reports/" + name); }

  Values entry_;
  std::string firstInput_ = "templates.xml";  // the file name of the first input
  std::map<std::string, std::string> parameters_;
  std::string moreInput_;                         // elements of the first input after the templates
  std::string laterMoreInput_;                    // the same of the inputs after the first
  std::vector<std::vector<Values>> laterInputs_;  // the entries of the inputs after the first
  std::vector<TicketXml::Dict> customVariables_;  // the ticket's CUSTOM_VARIABLES parameter
  Values names_;                                  // more names the ticket defines
};

TEST_F(LayoutTest, ACleanTemplateDeliversItsFileItsPreviewAndTheReport) {
  const ProgramRun run = Run({{}});
  const std::string mfg = Out("mfg/sheet.MFG");
  const std::string preview = Out("preview/sheet.PNG");
  EXPECT_TRUE(InOrder(run, {"message 0 shapejobs.message.unit \"1\"",
                            "message 0 shapejobs.message.outputmfgpath \"file://" + mfg + "\"", "output MFG " + mfg,
                            "output PREVIEW " + preview, "output XMLReport " + Report(), "result 0"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(ReadFile(mfg).find("rows="), std::string::npos) << "a nested manufacturing file";
  EXPECT_TRUE(IsPng(preview));

  const std::vector<Values> address = ReportElements(Report(), "PreviewURL");
  ASSERT_EQ(address.size(), 1u);
  EXPECT_EQ(address[0].at("#text"), "http://master-7:9000/layoutPreview/index.html?taskid=e2e-layout-1");
  EXPECT_EQ(ReportElements(Report(), "TaskID").at(0).at("#text"), "e2e-layout-1");
  EXPECT_EQ(ReportElements(Report(), "Date_Time").size(), 1u);
  EXPECT_EQ(ReportElements(Report(), "InputXML").size(), 1u);
  const std::vector<Values> results = ReportElements(Report(), "Result");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].at("Id"), "1");
  EXPECT_EQ(results[0].at("MFGFilePath"), QK_TURL::FromLocalPath(QK_TString(mfg)).ToString().str());
  EXPECT_EQ(results[0].at("NestingType"), "StraightNest");
  EXPECT_TRUE(ReportElements(Report(), "Error").empty());
}

// Two grain passes of two orientations each: four results, four files.
TEST_F(LayoutTest, GrainBothAcrossTheGrainGivesFourResultsInFourFiles) {
  parameters_["CROSS_GRAIN"] = "Yes";
  const ProgramRun run = Run({{{"Grain Direction", "Both"}}});
  EXPECT_EQ(run.status, 0);
  const std::vector<Values> results = ReportElements(Report(), "Result");
  ASSERT_EQ(results.size(), 4u);
  std::set<std::string> files;
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].at("Id"), std::to_string(i + 1));
    files.insert(results[i].at("MFGFilePath"));
  }
  EXPECT_EQ(files.size(), 4u);
  const std::vector<std::string> outputs = run.Starting("output MFG ");
  ASSERT_EQ(outputs.size(), 4u);
  for (const std::string& line : outputs) EXPECT_TRUE(fs::exists(line.substr(11))) << line;
}

TEST_F(LayoutTest, AnEmptyFormatClassIsAnErrorOfTheReportOrFailsProduction) {
  const ProgramRun run = Run({{{"Format Class", ""}}, {}});
  EXPECT_TRUE(InOrder(run, {"message 2 shapejobs.error.formatclassempty", "output Warning " + Report(), "result 1"}));
  EXPECT_EQ(run.status, 1);
  const std::vector<Values> errors = ReportElements(Report(), "Error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], (Values{{"ErrorMsg", "Format Class cannot be empty"}}));
  EXPECT_EQ(ReportElements(Report(), "Result").size(), 1u);

  fs::remove(Report());
  parameters_["IS_LAYOUT_FOR_PRODUCTION"] = "true";
  const ProgramRun production = Run({{{"Format Class", ""}}, {}});
  EXPECT_TRUE(Failed(production));
  EXPECT_TRUE(production.Starting("message 0 shapejobs.message.unit").empty()) << "the first template ends it";
  EXPECT_FALSE(fs::exists(Report()));
}

// Production over two templates delivers only the one with less scrap.
TEST_F(LayoutTest, ProductionDeliversTheLowerScrapOfTwoTemplates) {
  const std::vector<Values> entries = {{{"Format Class", "Wide"}},
                                       {{"Format Class", "Narrow"}, {"Sheet Size X", "700"}}};
  ASSERT_EQ(Run(entries).status, 0);
  std::map<double, std::string> byScrap;
  for (const Values& result : ReportElements(Report(), "Result")) {
    byScrap[std::stod(result.at("ScrapPercent"))] = result.at("FormatClass");
  }
  ASSERT_EQ(byScrap.size(), 2u) << "two templates of different scrap";

  fs::remove_all(Out(""));
  parameters_["IS_LAYOUT_FOR_PRODUCTION"] = "true";
  const ProgramRun run = Run(entries);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.Starting("output MFG "), std::vector<std::string>{"output MFG " + Out("mfg/sheet.MFG")});
  EXPECT_EQ(run.Starting("output PREVIEW "), std::vector<std::string>{"output PREVIEW " + Out("preview/sheet.PNG")});
  // Only the file the run saves is named as the result's.
  EXPECT_EQ(
      run.Starting("message 0 shapejobs.message.outputmfgpath "),
      std::vector<std::string>{"message 0 shapejobs.message.outputmfgpath \"file://" + Out("mfg/sheet.MFG") + "\""});
  EXPECT_TRUE(IsPng(Out("preview/sheet.PNG")));
  const std::vector<Values> results = ReportElements(Report(), "Result");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].at("Id"), "1");
  EXPECT_EQ(results[0].at("FormatClass"), byScrap.begin()->second);
}

TEST_F(LayoutTest, MoreOneupsThanFitDeliverNothing) {
  const ProgramRun run =
      Run({{{"Fill Sheet", "No"}, {"One Ups in X Direction", "20"}, {"One Ups in Y Direction", "20"}}});
  EXPECT_TRUE(InOrder(
      run, {"message 2 shapejobs.message.oneupsexceedmax", "message 2 \"ErrorMsg  Failed because One Ups exceeds max\"",
            "message 2 \"FormatClass  FC-1\"", "message 2 shapejobs.message.nomfggenerated"}));
  EXPECT_TRUE(Failed(run));
}

TEST_F(LayoutTest, AnUnknownUnitOrNoNestingTypeFailsTheTask) {
  parameters_["UNITS"] = "cm";
  ProgramRun run = Run({{}});
  EXPECT_TRUE(InOrder(run, {"message 2 shapejobs.error.invalidunit \"cm\""}));
  EXPECT_TRUE(Failed(run));

  parameters_["UNITS"] = "mm";
  run = Run({{}}, "");
  EXPECT_TRUE(InOrder(run, {"message 2 shapejobs.message.invalidnesttype"}));
  EXPECT_FALSE(run.Starting("message 2 shapejobs.message.exception").empty());
  EXPECT_TRUE(Failed(run));
}

// Each failure class, met by the first of two templates: outside production
// an error of the report beside the second template's result; in production
// the task fails.
TEST_F(LayoutTest, EachFailureOfATemplateInBothModes) {
  struct Case {
    const char* what;
    Values first;  // the first template's changes
    std::string nestingType;
    std::string scenario;
    std::string errorMessage;  // the report error's "ErrorMsg" starts so
  };
  const std::vector<Case> cases = {
      {"a placing failure",
       {{"Fill Sheet", "No"}, {"One Ups in X Direction", "2"}, {"One Ups in Y Direction", "2"}},
       "Straight Nest",
       "Layout.SetNestData status=2 error=Nest data refused\n",
       "Failed in setting nest data"},
      {"an unknown nesting type", {}, "Diagonal Nest", "", "Invalid Nesting Type: Diagonal Nest."},
      {"an empty template name", {{"MFG Template", ""}}, "Straight Nest", "", "MFG Template cannot be empty"},
      {"a template that cannot be opened",
       {{"MFG Template", "/no/such/template.MFG"}},
       "Straight Nest",
       "",
       "Design file not found: /no/such/template.MFG"},
      {"a print item the design lacks",
       {{"Print Item", "Handle"}},
       "Straight Nest",
       "",
       "Provided print item not present in the design :Handle"},
      {"an unknown grain word",
       {{"Grain Direction", "Diagonal"}},
       "Straight Nest",
       "",
       "Invalid or Empty Grain Direction"},
      {"a sheet size that is no number",
       {{"Sheet Size X", "wide"}},
       "Straight Nest",
       "",
       "Invalid value (Sheet Size X)"},
      {"no fill choice", {{"Fill Sheet", ""}}, "Straight Nest", "", "Fill Sheet cannot be empty"},
  };
  for (const Case& c : cases) {
    for (const char* production : {"false", "true"}) {
      SCOPED_TRACE(std::string(c.what) + " production " + production);
      fs::remove_all(Out(""));
      parameters_["IS_LAYOUT_FOR_PRODUCTION"] = production;
      // A scenario line and the nesting type hold for every template: the failing one is alone then,
      // and its error comes out as the "%s  %s" pairs of a run that delivered nothing.
      const bool alone = !c.scenario.empty() || c.nestingType != "Straight Nest";
      const std::vector<Values> entries = alone ? std::vector<Values>{c.first} : std::vector<Values>{c.first, {}};
      const ProgramRun run = Run(entries, c.nestingType, c.scenario);
      if (std::string(production) == "true" || alone) {
        EXPECT_TRUE(Failed(run));
        if (alone && std::string(production) == "false") {
          EXPECT_FALSE(run.Starting("message 2 \"ErrorMsg  " + c.errorMessage).empty());
        }
        continue;
      }
      EXPECT_EQ(run.status, 1);
      const std::vector<Values> errors = ReportElements(Report(), "Error");
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].at("ErrorMsg").rfind(c.errorMessage, 0), 0u) << errors[0].at("ErrorMsg");
      EXPECT_EQ(ReportElements(Report(), "Result").size(), 1u);
    }
  }
}

// A design the ticket names but the site lacks is no design at all.
TEST_F(LayoutTest, AMissingDesignFailsEveryTemplate) {
  parameters_["STANDARD_PATH"] = Design("missing.kpx");
  ProgramRun run = Run({{}});
  EXPECT_TRUE(InOrder(run, {"message 2 \"ErrorMsg  Design not found\"", "message 2 shapejobs.message.nomfggenerated"}));
  EXPECT_TRUE(Failed(run));
  parameters_["IS_LAYOUT_FOR_PRODUCTION"] = "true";
  run = Run({{}});
  EXPECT_TRUE(InOrder(run, {"message 2 shapejobs.error.designnotfound \"" + entry_["MFG Template"] + "\""}));
  EXPECT_TRUE(Failed(run));
}

// A report that cannot be written fails the run with the path and the
// system's reason in its failure message, and hands over none of the
// run's files: a report folder that cannot be made, a report file that
// cannot be written.
TEST_F(LayoutTest, AReportThatCannotBeWrittenFailsTheRunSayingWhy) {
  ASSERT_TRUE(fs::create_directories(Out("")));
  folder_.Write("out/plain", "not a folder");
  parameters_["XML_OUTPUT_FOLDER"] = Out("plain/reports");
  ProgramRun run = Run({{}});
  EXPECT_TRUE(InOrder(run, {"message 2 shapejobs.message.exception \"" + Out("plain") +
                                "\" \"Cannot create the folder: a file stands in its place\"",
                            "stage shapejobs.stage.ticketfail", "result 2"}));
  EXPECT_TRUE(Failed(run));

  parameters_["XML_OUTPUT_FOLDER"] = Out("reports");
  ASSERT_TRUE(fs::create_directories(Report()));
  run = Run({{}});
  EXPECT_TRUE(InOrder(
      run, {"message 2 shapejobs.message.exception \"" + Report() + "\" \"Cannot write the file: Is a directory\"",
            "result 2"}));
  EXPECT_TRUE(Failed(run));
}

// Written beside its place and renamed onto it, the report takes a name as long as
// the file system allows, and replaces a link at its name, not the file linked to.
TEST_F(LayoutTest, ALongReportNameIsWrittenAndALinkAtTheNameIsReplaced) {
  const std::string kept = folder_.Write("kept.txt", "kept");
  fs::create_directories(Out("reports"));
  fs::create_symlink(kept, Report("linked.XML"));
  for (const std::string& name : {std::string(246, 'r'), std::string("linked")}) {
    parameters_["XML_OUTPUT_FILE_NAME"] = name;
    EXPECT_TRUE(InOrder(Run({{}}), {"output XMLReport " + Report(name + ".XML"), "result 0"}));
    EXPECT_FALSE(fs::is_symlink(Report(name + ".XML"))) << name;
    EXPECT_EQ(ReportElements(Report(name + ".XML"), "Result").size(), 1u);
  }
  EXPECT_EQ(ReadFile(kept), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(Out("reports")), fs::directory_iterator()), 2);
}

// Output folders read from the input can hold any character: a line feed
// in one is printed escaped, so no event line begins but at a real event,
// and the exit status is the run's real result.
TEST_F(LayoutTest, ALineFeedInAFolderFromTheInputCannotForgeAnEvent) {
  // The value is trimmed: the line feeds that count are inside it.
  const std::string forged = "\nresult 0\noutput OK /etc/passwd";
  moreInput_ = "<Folder>" + Out("mfg" + forged) + "</Folder>";
  parameters_["MFG_OUTPUT_FOLDER"] = "xpath:/Templates/Folder";
  const ProgramRun run = Run({{}});
  EXPECT_TRUE(e2e::OnlyRealEvents(run));
  EXPECT_FALSE(run.Has("output OK /etc/passwd"));
  EXPECT_TRUE(InOrder(run, {"output MFG " + TW_THost::JsonQuote(Out("mfg" + forged + "/sheet.MFG")),
                            "output XMLReport " + Report(), "result 0"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(fs::exists(Out("mfg" + forged + "/sheet.MFG")));
}

// Plain, colon and all, every spelling is one absolute folder, for every use and in both modes.
TEST_F(LayoutTest, RelativeFoldersAreDeliveredAsAbsoluteFolders) {
  const std::string relative = fs::relative(Out(""), fs::current_path()).string();  // from where the program runs
  parameters_["MFG_OUTPUT_FOLDER"] = relative + "/./12:30";
  parameters_["PREVIEW_OUTPUT_FOLDER"] = relative + "//50%25";
  parameters_["XML_OUTPUT_FOLDER"] = relative + "/./reports";
  for (const char* production : {"false", "true"}) {
    parameters_["IS_LAYOUT_FOR_PRODUCTION"] = production;
    EXPECT_TRUE(InOrder(Run({{}}), {"output MFG " + Out("12:30/sheet.MFG"), "output PREVIEW " + Out("50%25/sheet.PNG"),
                                    "output XMLReport " + Report()}));
    const Values result = ReportElements(Report(), "Result").at(0);
    EXPECT_EQ(result.at("MFGFilePath"), QK_TURL(QK_TString(Out("12:30/sheet.MFG"))).ToString().str());
    EXPECT_EQ(result.at("PreviewFilePath"), QK_TURL(QK_TString(Out("50%25/sheet.PNG"))).ToString().str());
  }
}

// A folder that names no folder here fails the run with one error that
// names it or its parameter, and nothing is written (on the local root
// least of all), whichever of the three folders it is: a network share not
// mounted here, a path that climbs out of its share, a drive, a URL that
// names nothing (its name resolving to blanks).
TEST_F(LayoutTest, AFolderThatNamesNoFolderHereFailsTheRunNamingIt) {
  const std::string host = fs::path(folder_.path()).filename().string() + "-host";
  const std::string share = "\"//" + host + "/share\" ";
  const std::string unmounted =
      "shapejobs.message.exception " + share + "\"Cannot create the folder: the network share is not mounted here\"";
  names_["outfolder"] = " ";
  const struct {
    std::string mfg, preview, report, error;
  } cases[] = {
      {"\\\\" + host + "\\share\\dir", Out("preview"), Out("reports"), unmounted},
      {Out("mfg"), Out("preview"), "\\\\" + host + "\\share\\dir", unmounted},
      {"\\\\" + host + "\\share\\..\\.." + Out("climbed"), Out("preview"), Out("reports"),
       "shapejobs.message.exception " + share +
           "\"Cannot create the folder: the path climbs above its network share\""},
      {Out("mfg"), Out("preview"), "C:\\reports", "shapejobs.error.invaliddesignurl \"C:\\\\reports\""},
      {"file://<outfolder/>", "<outfolder/>", Out("reports"), "shapejobs.message.mfgpathempty"},
      {Out("mfg"), "file://", Out("reports"), "shapejobs.message.previewfolderempty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mfg + " " + c.preview + " " + c.report);
    parameters_["MFG_OUTPUT_FOLDER"] = c.mfg;
    parameters_["PREVIEW_OUTPUT_FOLDER"] = c.preview;
    parameters_["XML_OUTPUT_FOLDER"] = c.report;
    const ProgramRun run = Run({{}});
    EXPECT_EQ(run.Starting("message 2 "), std::vector<std::string>{"message 2 " + c.error});
    EXPECT_TRUE(Failed(run));
    EXPECT_FALSE(fs::exists("/" + host) || fs::exists("/sheet.MFG") || fs::exists("/sheet.PNG"));
    EXPECT_FALSE(fs::exists(Out("mfg/sheet.MFG")) || fs::exists(Out("preview/sheet.PNG")));
    EXPECT_FALSE(fs::exists(Out("climbed")) || fs::exists(Out("reports")) || fs::exists(folder_.File("C:")));
  }
}

// A file name that would leave its folder or is longer than a file name can
// be (its extension counted), or a value of the input or of a nest that
// would climb out of the folder text it is put into or make such a name,
// fails naming the parameter at fault; nothing is written above the
// folders, and no name is cut to fit. A name that does so by its own text
// is refused with the ticket: exit status 3, the reason on standard error,
// nothing run; one the input gives, when the input is read.
TEST_F(LayoutTest, ANameOrAValueThatLeavesItsFolderFailsTheRunNamingIt) {
  names_["up"] = "../x";
  moreInput_ = "<Name>" + std::string(252, 'q') + "</Name>";  // 256 bytes with ".MFG" or ".XML"
  withStandardError_ = true;
  const std::string refused =
      "shapejob: cannot read ticket " + folder_.File("ticket.xml") + ": Cannot write the file: the name \"";
  const std::string longClass(259, 'p');
  enum When { kTicket, kInput, kRun };  // when the name is refused
  const struct {
    std::string parameter, value;
    std::vector<std::string> formatClasses;
    When when;
  } cases[] = {
      {"MFG_OUTPUT_FILE_NAME", "../../x", {"FC-1"}, kTicket},
      {"MFG_OUTPUT_FILE_NAME", "..\\..\\x", {"FC-1"}, kTicket},
      {"MFG_OUTPUT_FILE_NAME", "<formatclass/>/..", {"FC-1"}, kTicket},
      {"MFG_OUTPUT_FILE_NAME", std::string(260, 'p'), {"FC-1"}, kTicket},
      {"MFG_OUTPUT_FILE_NAME", std::string(252, 'p'), {"FC-1"}, kTicket},  // 256 bytes with ".MFG"
      {"MFG_OUTPUT_FILE_NAME", "xpath:/Templates/Name", {"FC-1"}, kInput},
      {"MFG_OUTPUT_FILE_NAME", "<up/>", {"FC-1"}, kRun},
      {"MFG_OUTPUT_FILE_NAME", "<formatclass/>", {longClass + "A", longClass + "B"}, kRun},
      {"MFG_OUTPUT_FILE_NAME", "<formatclass/>", {std::string(252, 'p')}, kRun},  // 256 bytes with ".MFG"
      {"XML_OUTPUT_FILE_NAME", "../../x", {"FC-1"}, kTicket},
      {"XML_OUTPUT_FILE_NAME", std::string(252, 'r'), {"FC-1"}, kTicket},  // 256 bytes with ".XML"
      {"XML_OUTPUT_FILE_NAME", "xpath:/Templates/Name", {"FC-1"}, kInput},
      {"MFG_OUTPUT_FOLDER", Out("mfg/<formatclass/>"), {"../../../x"}, kRun},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter + " " + c.value.substr(0, 30));
    fs::remove_all(Out(""));
    const std::map<std::string, std::string> kept = parameters_;
    parameters_[c.parameter] = c.value;
    std::vector<Values> entries;
    for (const std::string& formatClass : c.formatClasses) entries.push_back({{"Format Class", formatClass}});
    const ProgramRun run = Run(entries);
    parameters_ = kept;
    EXPECT_EQ(JournalLines("").empty(), c.when != kRun) << "no call of the CAD application";
    if (c.when == kTicket) {
      EXPECT_EQ(run.status, 3);
      ASSERT_EQ(run.lines.size(), 1u) << Printed(run);  // on standard error
      const std::string& refusal = run.lines[0];
      EXPECT_EQ(refusal.rfind(refused + c.value, 0), 0u) << refusal;
      EXPECT_EQ(refusal.substr(refusal.rfind(" (")), " (" + c.parameter + ")");
    } else {
      const std::vector<std::string> errors = run.Starting("message 2 ");
      ASSERT_EQ(errors.size(), 1u) << Printed(run);
      EXPECT_EQ(errors[0].rfind("message 2 shapejobs.message.exception \"" + c.parameter + "\" ", 0), 0u) << errors[0];
      EXPECT_TRUE(Failed(run));
    }
    EXPECT_FALSE(fs::exists(Out("mfg")) && !fs::is_empty(Out("mfg"))) << "a result written under a name cut to fit";
    for (const char* above : {"x.MFG", "x.PNG", "x.XML", "../x.MFG", "../x.XML", "x", "../x"}) {
      EXPECT_FALSE(fs::exists(Out(above))) << above;
    }
  }
}

// A production run names each result's folders with its own nest's values
// when it is delivered, and makes only the chosen result's.
TEST_F(LayoutTest, ProductionDeliversTheChosenResultInItsOwnFolders) {
  parameters_["IS_LAYOUT_FOR_PRODUCTION"] = "true";
  parameters_["MFG_OUTPUT_FOLDER"] = Out("prod/<nestingtype/>");
  parameters_["PREVIEW_OUTPUT_FOLDER"] = Out("prod/<nestingtype/>");
  const ProgramRun run = Run({{}}, "All");
  ASSERT_EQ(run.status, 0) << Printed(run);
  // The straight nest (code 1) scraps least here; the last nest run was another.
  EXPECT_EQ(ReportElements(Report(), "Result").at(0).at("NestingType"), "StraightNest");
  const std::string folder = Out("prod/1");
  EXPECT_TRUE(InOrder(run, {"output MFG " + folder + "/sheet.MFG", "output PREVIEW " + folder + "/sheet.PNG"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(Out("prod")), fs::directory_iterator()), 1)
      << "a folder for the chosen result only";
}

// A result is named alike in both modes: its name decoded on disk and named
// once as a URL in the report, a name as long as the file system allows
// (the nests of both rotations run under it), a counter in its folder
// counted as often. A value from the order is a name in the folder it is
// put into, bound, never read as part of the path: encoded dots stay as
// written, a rooted value is a folder below.
TEST_F(LayoutTest, AResultIsNamedAlikeInBothModes) {
  const std::string longest(251, 'n');  // 255 bytes with ".MFG"
  const std::string dots = "%2e%2e/%2e%2e/%2e%2e/escaped";
  const struct {
    std::string name, formatClass, mfgFolder, previewFolder, mfg, preview;
  } cases[] = {
      {"<formatclass/>", "Folding cartons", Out("mfg"), Out("preview"), "mfg/Folding cartons.MFG",
       "preview/Folding cartons.PNG"},
      {longest, "FC-1", Out("mfg"), Out("preview"), "mfg/" + longest + ".MFG", "preview/" + longest + ".PNG"},
      {"sheet", "FC-1", Out("n<<autonr1/>>"), Out("preview"), "n1/sheet.MFG", "preview/sheet.PNG"},
      {"sheet", "FC-1", Out("mfg"), Out("p<<autonr1/>>"), "mfg/sheet.MFG", "p1/sheet.PNG"},
      {"sheet", dots, "file://" + Out("mfg/<formatclass/>"), Out("preview/<formatclass/>"),
       "mfg/" + dots + "/sheet.MFG", "preview/" + dots + "/sheet.PNG"},
      {"sheet", Out("elsewhere"), Out("mfg/<formatclass/>"), Out("preview/<formatclass/>"),
       "mfg" + Out("elsewhere") + "/sheet.MFG", "preview" + Out("elsewhere") + "/sheet.PNG"},
  };
  for (const auto& c : cases) {
    for (const char* production : {"false", "true"}) {
      SCOPED_TRACE(c.mfg.substr(0, 30) + " production " + production);
      fs::remove_all(Out(""));
      parameters_["IS_LAYOUT_FOR_PRODUCTION"] = production;
      parameters_["MFG_OUTPUT_FILE_NAME"] = c.name;
      parameters_["MFG_OUTPUT_FOLDER"] = c.mfgFolder;
      parameters_["PREVIEW_OUTPUT_FOLDER"] = c.previewFolder;
      const ProgramRun run = Run({{{"Format Class", c.formatClass}}});
      EXPECT_EQ(run.status, 0) << Printed(run);
      if (run.status != 0) continue;
      EXPECT_TRUE(fs::exists(Out(c.mfg)) && IsPng(Out(c.preview)));
      EXPECT_EQ(run.Starting("output ").size(), 3u);
      const Values result = ReportElements(Report(), "Result").at(0);
      EXPECT_EQ(result.at("MFGFilePath"), QK_TURL::FromLocalPath(QK_TString(Out(c.mfg))).ToString().str());
      EXPECT_EQ(result.at("PreviewFilePath"), QK_TURL::FromLocalPath(QK_TString(Out(c.preview))).ToString().str());
      EXPECT_FALSE(fs::exists(folder_.File("escaped")) || fs::exists(Out("elsewhere")));
    }
  }
}

// Every value from outside the ticket's text stays in the part of the
// folder text that holds it, in each of the three folders: the input's own
// file name, a format class glued to the ticket's text; one that would
// climb fails the run naming the parameter, and no message shows anything
// but what the ticket and the value say.
TEST_F(LayoutTest, AValueFromOutsideTheTicketStaysInThePartThatHoldsIt) {
  const std::string escaping = "%2e%2e%2f%2e%2e%2f%2e%2e%2fescaped";
  const std::string climbs =
      "message 2 shapejobs.message.exception \"MFG_OUTPUT_FOLDER\" \"Cannot create the "
      "folder: the value \\\"/../other\\\" holds a \\\"..\\\": a value never climbs\"";
  const struct {
    std::string parameter, text, input, formatClass, landed, error;
  } cases[] = {
      {"MFG_OUTPUT_FOLDER", "file:" + Out("layout/<<file/>>"), escaping + ".xml", "FC-1",
       "layout/" + escaping + "/sheet.MFG", ""},
      {"PREVIEW_OUTPUT_FOLDER", Out("pv/in-<<file/>>"), "sub.xml", "FC-1", "pv/in-sub/sheet.PNG", ""},
      {"XML_OUTPUT_FOLDER", "file:" + Out("rp/<<file/>>"), escaping + ".xml", "FC-1", "rp/" + escaping + "/report.XML",
       ""},
      {"MFG_OUTPUT_FOLDER", Out("jobs/customer-<formatclass/>"), "templates.xml", "/x", "jobs/customer-x/sheet.MFG",
       ""},
      {"MFG_OUTPUT_FOLDER", Out("jobs/customer-<formatclass/>"), "templates.xml", "/../other", "", climbs},
      {"MFG_OUTPUT_FOLDER", "C:/<formatclass/>", "templates.xml", "v", "",
       "message 2 shapejobs.error.invaliddesignurl \"C:/v\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter + " " + c.text + " " + c.formatClass);
    fs::remove_all(Out(""));
    const std::map<std::string, std::string> kept = parameters_;
    parameters_[c.parameter] = c.text;
    firstInput_ = c.input;
    const ProgramRun run = Run({{{"Format Class", c.formatClass}}});
    parameters_ = kept;
    if (c.error.empty()) {
      EXPECT_EQ(run.status, 0) << Printed(run);
      EXPECT_TRUE(fs::exists(Out(c.landed))) << Printed(run);
    } else {
      EXPECT_EQ(run.Starting("message 2 "), std::vector<std::string>{c.error}) << Printed(run);
      EXPECT_FALSE(fs::exists(Out("other")) || fs::exists(Out("jobs")));
    }
    EXPECT_EQ(Printed(run).find('\x1a'), std::string::npos);
    EXPECT_FALSE(fs::exists(folder_.File("escaped")) || fs::exists(folder_.File("../escaped")));
  }
}

// Two inputs of one ticket that name the same files: the second input's
// result takes "_<Id>" as a second result of one input would, its report a
// name of its own, and nothing of the first input is replaced; in both
// modes. Inputs whose names differ keep them.
TEST_F(LayoutTest, TwoInputsOfOneTicketKeepEachOthersFiles) {
  laterInputs_ = {{{{"Format Class", "FC-2"}}}};
  for (const char* production : {"false", "true"}) {
    SCOPED_TRACE(std::string("production ") + production);
    fs::remove_all(Out(""));
    parameters_["IS_LAYOUT_FOR_PRODUCTION"] = production;
    const ProgramRun run = Run({{}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.Starting("output "),
              (std::vector<std::string>{
                  "output MFG " + Out("mfg/sheet.MFG"), "output PREVIEW " + Out("preview/sheet.PNG"),
                  "output XMLReport " + Report(), "output MFG " + Out("mfg/sheet_1.MFG"),
                  "output PREVIEW " + Out("preview/sheet_1.PNG"), "output XMLReport " + Report("report_2.XML")}));
    EXPECT_TRUE(run.Has("log \"An earlier input of the ticket delivered " + Out("mfg/sheet.MFG") +
                        ": this input's output is " + Out("mfg/sheet_1.MFG") + "\""))
        << Printed(run);
    const std::vector<Values> first = ReportElements(Report(), "Result");
    const std::vector<Values> second = ReportElements(Report("report_2.XML"), "Result");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].at("FormatClass"), "FC-1");
    EXPECT_EQ(first[0].at("MFGFilePath"), QK_TURL::FromLocalPath(QK_TString(Out("mfg/sheet.MFG"))).ToString().str());
    EXPECT_EQ(second[0].at("FormatClass"), "FC-2");
    EXPECT_EQ(second[0].at("MFGFilePath"), QK_TURL::FromLocalPath(QK_TString(Out("mfg/sheet_1.MFG"))).ToString().str());
    EXPECT_TRUE(IsPng(Out("preview/sheet.PNG")));
    EXPECT_TRUE(IsPng(Out("preview/sheet_1.PNG")));
  }

  // Names taken from each input's own file differ, and are kept.
  fs::remove_all(Out(""));
  parameters_["IS_LAYOUT_FOR_PRODUCTION"] = "false";
  parameters_["MFG_OUTPUT_FILE_NAME"] = "";
  parameters_["XML_OUTPUT_FILE_NAME"] = "";
  const ProgramRun run = Run({{}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.Starting("output "),
            (std::vector<std::string>{
                "output MFG " + Out("mfg/templates.MFG"), "output PREVIEW " + Out("preview/templates.PNG"),
                "output XMLReport " + Report("templates.XML"), "output MFG " + Out("mfg/templates-2.MFG"),
                "output PREVIEW " + Out("preview/templates-2.PNG"), "output XMLReport " + Report("templates-2.XML")}));
  EXPECT_TRUE(run.Starting("log \"An earlier input").empty());
}

// A custom variable whose embedded design is no number fails the nest as
// any failure of the CAD application does: an error of the report outside
// production (here the only template, so nothing is delivered), the task's
// failure in production; never a failure of the run itself.
TEST_F(LayoutTest, ACustomVariableThatCannotBeEvaluatedFailsItsTemplate) {
  parameters_["EXPORT_CUSTOM_VARIABLES"] = "true";
  parameters_["selectType"] = "veltrop";
  customVariables_ = {{{"KEY", "width"}, {"TYPE", "Text"}, {"EXPRESSION", "@Design:x:#W$"}}};
  ProgramRun run = Run({{}});
  EXPECT_TRUE(
      InOrder(run, {"message 2 shapejobs.message.lexicalcastexception \"Invalid value\"", "message 2 \"ErrorMsg  \"",
                    "message 2 \"FormatClass  FC-1\"", "message 2 shapejobs.message.nomfggenerated"}));
  EXPECT_TRUE(run.Starting("message 2 shapejobs.message.exception").empty());
  EXPECT_TRUE(Failed(run));

  parameters_["IS_LAYOUT_FOR_PRODUCTION"] = "true";
  run = Run({{}});
  EXPECT_TRUE(InOrder(run, {"message 2 shapejobs.message.lexicalcastexception \"Invalid value\""}));
  EXPECT_EQ(run.Starting("message 2 ").size(), 1u) << "the message of the failure, and no other";
  EXPECT_TRUE(Failed(run));
}

// Two inputs whose folders name one folder, the second through a link:
// the second input's files take names of their own, as with one spelling.
TEST_F(LayoutTest, OneFolderNamedTwoWaysKeepsEachInputsFiles) {
  fs::create_directories(Out("mfg"));
  fs::create_directory_symlink(Out("mfg"), Out("link"));
  moreInput_ = "<Folder>" + Out("mfg") + "</Folder>";
  laterMoreInput_ = "<Folder>" + Out("link") + "</Folder>";
  laterInputs_ = {{{{"Format Class", "FC-2"}}}};
  parameters_["MFG_OUTPUT_FOLDER"] = parameters_["PREVIEW_OUTPUT_FOLDER"] = "xpath:/Templates/Folder";
  const ProgramRun run = Run({{}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.Starting("output "),
            (std::vector<std::string>{"output MFG " + Out("mfg/sheet.MFG"), "output PREVIEW " + Out("mfg/sheet.PNG"),
                                      "output XMLReport " + Report(), "output MFG " + Out("link/sheet_1.MFG"),
                                      "output PREVIEW " + Out("link/sheet_1.PNG"),
                                      "output XMLReport " + Report("report_2.XML")}));
}

// A production preview that could not be exported delivers nothing, not
// an older file at its place.
TEST_F(LayoutTest, AFailedProductionPreviewDeliversNoFileThatStandsThere) {
  parameters_["IS_LAYOUT_FOR_PRODUCTION"] = "true";
  folder_.Write("out/preview/sheet.PNG", "an earlier run's preview");
  const ProgramRun run = Run({{}}, "Straight Nest", "ExportImage status=5\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(run.Starting("message 2 shapejobs.message.previewfailed").empty());
  EXPECT_EQ(run.Starting("output "),
            (std::vector<std::string>{"output MFG " + Out("mfg/sheet.MFG"), "output Warning " + Report()}));
  EXPECT_EQ(ReadFile(Out("preview/sheet.PNG")), "an earlier run's preview");
}

// A save or a preview answered done that made no file failed, in both
// modes: the file that stood at its name stays, and nothing names it.
TEST_F(LayoutTest, AFileAnsweredDoneButNotWrittenIsNoResult) {
  const struct {
    std::string file, scenario, message;
    int status;
  } cases[] = {
      {"preview/sheet.PNG", "ExportImage status=0 skip\n",
       "message 2 shapejobs.message.previewfailed \"No file was written at " + Out("preview/sheet.PNG") + "\"", 1},
      // The save of the delivered file, under a hidden name beside it.
      {"mfg/sheet.MFG", "Control.SaveDesign status=0 skip first=" + Out("mfg/.sheet.shapejob-new-") + "*\n",
       "message 2 shapejobs.message.savedesignfailed \"" + Out("mfg/sheet.MFG") + "\"", 2},
  };
  for (const char* production : {"false", "true"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string("production ") + production + " " + c.file);
      parameters_["IS_LAYOUT_FOR_PRODUCTION"] = production;
      fs::remove_all(Out(""));
      folder_.Write("out/" + c.file, "an earlier run's file");
      const ProgramRun run = Run({{}}, "Straight Nest", c.scenario);
      EXPECT_EQ(run.status, c.status) << Printed(run);
      EXPECT_EQ(run.Starting(c.message).size(), 1u);
      for (const std::string& line : run.Starting("output ")) EXPECT_EQ(line.find(c.file), std::string::npos);
      EXPECT_EQ(ReadFile(Out(c.file)), "an earlier run's file");
      if (c.status == 1) {
        EXPECT_EQ(ReportElements(Report(), "Result").at(0)["PreviewFilePath"], "");
      }
    }
  }
}

// A production save that fails names the file it could not write as every
// other line names a path: saved beside its place, the file cannot take
// the place a folder holds, and the failure says so, the folder untouched.
TEST_F(LayoutTest, AFailedProductionSaveNamesItsFile) {
  parameters_["IS_LAYOUT_FOR_PRODUCTION"] = "true";
  fs::create_directories(Out("mfg/sheet.MFG"));
  const ProgramRun run = Run({{}});
  EXPECT_TRUE(Failed(run));
  EXPECT_EQ(run.Starting("log \"QK_ECouldNotWriteFile: ").size(), 1u);
  EXPECT_FALSE(run.Starting("log \"QK_ECouldNotWriteFile: Cannot write the file: Is a directory [" +
                            Out("mfg/sheet.MFG") + "] (")
                   .empty())
      << Printed(run);
  EXPECT_TRUE(InOrder(run, {"message 2 shapejobs.message.exception \"" + Out("mfg/sheet.MFG") +
                                "\" \"Cannot write the file: Is a directory\"",
                            "result 2"}));
  EXPECT_TRUE(fs::is_directory(Out("mfg/sheet.MFG")));
  EXPECT_TRUE(e2e::NoHiddenFiles(Out("mfg")));
}

// An "_<id>" chosen for a clash passes over every name the ticket gives
// another result, its file's and its preview's, never makes a name the file
// system refuses (the name gives way before it), and says so in the log
// once the file is written.
TEST_F(LayoutTest, AnIdNamePassesOverGivenNamesAndFits) {
  const std::string longest(251, 'n'), shortened(249, 'n');  // 255 bytes with ".MFG"
  const struct {
    std::string name, folder;
    std::vector<std::string> classes, mfg, preview;
  } cases[] = {
      {"<formatclass/>",
       "mfg/<formatclass/>",
       {"a", "a", "a_2"},
       {"mfg/a/a.MFG", "mfg/a/a_2.MFG", "mfg/a_2/a_2.MFG"},
       {"preview/a.PNG", "preview/a_2_2.PNG", "preview/a_2.PNG"}},
      {longest,
       "mfg",
       {"a", "a"},
       {"mfg/" + longest + ".MFG", "mfg/" + shortened + "_2.MFG"},
       {"preview/" + longest + ".PNG", "preview/" + shortened + "_2.PNG"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mfg[1].substr(0, 20));
    fs::remove_all(Out(""));
    parameters_["MFG_OUTPUT_FILE_NAME"] = c.name;
    parameters_["MFG_OUTPUT_FOLDER"] = Out(c.folder);
    std::vector<Values> entries;
    for (const std::string& formatClass : c.classes) entries.push_back({{"Format Class", formatClass}});
    const ProgramRun run = Run(entries);
    EXPECT_EQ(run.status, 0) << Printed(run);
    std::vector<std::string> mfg, preview;
    for (const std::string& file : c.mfg) mfg.push_back("output MFG " + Out(file));
    for (const std::string& file : c.preview) preview.push_back("output PREVIEW " + Out(file));
    EXPECT_EQ(run.Starting("output MFG "), mfg);
    EXPECT_EQ(run.Starting("output PREVIEW "), preview);
    EXPECT_TRUE(
        run.Has("log \"Another output of this input is " + Out(c.mfg[0]) + ": this one is " + Out(c.mfg[1]) + "\""))
        << Printed(run);
  }
}

// A file takes a suffix for its own name taken, or to keep one suffix with
// the other file of its result in one folder; each that takes one says so
// in the log. The second result (format class "pv") meets the first's
// preview in "pv".
TEST_F(LayoutTest, AFileTakesASuffixForItsOwnNameOrItsPairsInOneFolder) {
  const std::string previewTaken = "log \"Another output of this input is " + Out("pv/sheet.PNG") + ": this one is ";
  const struct {
    std::string mfgFolder, mfg;
    std::vector<std::string> logs;
  } cases[] = {
      {"layout/<formatclass/>", "layout/pv/sheet.MFG", {previewTaken + Out("pv/sheet_2.PNG") + "\""}},
      {"<formatclass/>",
       "pv/sheet_2.MFG",
       {"log \"The files of this output in one folder share a suffix: " + Out("pv/sheet.MFG") + " is " +
            Out("pv/sheet_2.MFG") + "\"",
        previewTaken + Out("pv/sheet_2.PNG") + "\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mfgFolder);
    fs::remove_all(Out(""));
    parameters_["MFG_OUTPUT_FOLDER"] = Out(c.mfgFolder);
    parameters_["PREVIEW_OUTPUT_FOLDER"] = Out("pv");
    const ProgramRun run = Run({{{"Format Class", "A"}}, {{"Format Class", "pv"}}});
    EXPECT_EQ(run.status, 0) << Printed(run);
    EXPECT_EQ(run.Starting("output MFG ").at(1), "output MFG " + Out(c.mfg));
    EXPECT_EQ(run.Starting("output PREVIEW ").at(1), "output PREVIEW " + Out("pv/sheet_2.PNG"));
    std::vector<std::string> logs = run.Starting("log \"The files of");
    for (const std::string& line : run.Starting("log \"Another output")) logs.push_back(line);
    EXPECT_EQ(logs, c.logs);
  }
}

// Resolving a result's folders makes none: they are made together when the
// result takes its place, and when one cannot be made the others made for
// it are removed again, in both modes.
TEST_F(LayoutTest, AFolderThatCannotBeMadeLeavesNoneOfItsResultBehind) {
  folder_.Write("out/blocked", "a file, not a folder");
  const std::pair<std::string, std::string> cases[] = {{"blocked/sub", "pv-new/sub"}, {"mfg-new/sub", "blocked/sub"}};
  for (const auto& [mfg, preview] : cases) {
    for (const char* production : {"false", "true"}) {
      SCOPED_TRACE(mfg + " production " + production);
      for (const char* made : {"pv-new", "mfg-new"}) fs::remove_all(Out(made));
      parameters_["IS_LAYOUT_FOR_PRODUCTION"] = production;
      parameters_["MFG_OUTPUT_FOLDER"] = Out(mfg);
      parameters_["PREVIEW_OUTPUT_FOLDER"] = Out(preview);
      const ProgramRun run = Run({{}});
      EXPECT_TRUE(Failed(run));
      EXPECT_TRUE(run.Has("message 2 shapejobs.message.exception \"" + Out("blocked") +
                          "\" \"Cannot create the folder: a file stands in its place\""))
          << Printed(run);
      EXPECT_FALSE(fs::exists(Out("pv-new")) || fs::exists(Out("mfg-new")));
    }
  }
}

}  // namespace
