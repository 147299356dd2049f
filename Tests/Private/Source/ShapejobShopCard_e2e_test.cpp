// Shop-card tickets through the program, end to end: the card's XML ticket
// (design, variables, hook scripts, rebuild, layers, save, outputs) read
// from the ticket's input, the design opened by the CAD stand-in, and the
// events, the exit status, the journal of the stand-in's outputs and the
// files the card leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ShapejobE2eSite.h"

namespace {

namespace fs = std::filesystem;
using e2e::Failed;
using e2e::InOrder;
using e2e::ReadFile;

const char kMessage[] = "message 0 shapejobs.message.";

class ShopCardTest : public e2e::Site {
 protected:
  // Runs a shop card whose XML ticket is `card` (a Design element), with
  // its output named `outputName` in the folder "out".
  ProgramRun RunCard(const std::string& card, const std::string& outputName, const std::string& scenario = "") {
    return RunCards({card}, outputName, scenario);
  }
  // The same with one input per card: card.xml, card2.xml and so on.
  ProgramRun RunCards(const std::vector<std::string>& cards, const std::string& outputName,
                      const std::string& scenario = "") {
    TicketXml ticket("createshopcard", "e2e-card-1");
    ticket.Attribute("outputDir", "out").Attribute("outputName", outputName);
    for (std::size_t i = 0; i < cards.size(); ++i) {
      const std::string name = i == 0 ? "card.xml" : "card" + std::to_string(i + 1) + ".xml";
      folder_.Write(name, cards[i]);
      ticket.Input(name);
    }
    return RunTicket(ticket.Param("SERVER", "Local").Xml(), scenario);
  }

  // A Design element of the tuck-end design with `attributes` and `body`.
  std::string TuckEnd(const std::string& attributes, const std::string& body) const {
    return "<Design Name='tuck-end.kpx' Path='" + folder_.File("designs") + "' " + attributes + ">" + body +
           "</Design>";
  }

  std::string Out(const std::string& name) const { return folder_.File("out/" + name); }
};

bool IsPdf(const std::string& path) {
  const std::string text = ReadFile(path);
  return text.rfind("%PDF-", 0) == 0 && text.find("%%EOF") != std::string::npos;
}

// One output, two copies: the hooks around it (one names a missing command
// file, which is reported and passed), the variables, the rebuild, layer 1
// only, and the rebuilt design saved.
TEST_F(ShopCardTest, OneOutputWithHooksVariablesRebuildLayersAndSave) {
  folder_.Write("post-open.txt", "dset NOTE$ = 'opened'\n");
  fs::create_directories(folder_.File("saved"));  // the CAD application saves into a folder that exists
  const std::string variables =
      "<Variables><Variable Name='L' Value='70'/><Variable Name='ARTICLE$' Value='Green tea'/></Variables>";
  const std::string scripts = "<CommandScript><CommandScript Name='EXE " + folder_.File("post-open.txt") +
                              "' RunAt='POST_OPEN'/><CommandScript Name='EXE " + folder_.File("missing.txt") +
                              "' RunAt='PRE_OUTPUT'/></CommandScript>";
  const std::string save = "<Save Name='rebuilt' Path='file://" + folder_.File("saved") + "'/>";
  ProgramRun run = RunCard(TuckEnd("RebuildDesign='1' LayerClasses='1'",
                                   variables + scripts + save + "<Output Name='card' SampleType='1' Copies='2'/>"),
                           "card.pdf");
  const std::string m = kMessage;
  EXPECT_TRUE(InOrder(run, {
                               m + "shopcarddesign \"" + folder_.File("designs") + "\\\\tuck-end.kpx\"",
                               m + "shopcarddopostopendesign \"EXE " + folder_.File("post-open.txt") + "\"",
                               m + "shopcarddovariables",
                               m + "shopcarddorebuild",
                               m + "shopcarddolayers \"1\"",
                               m + "shopcardrunpreoutput \"EXE " + folder_.File("missing.txt") + "\"",
                               "message 2 shapejobs.message.dravoerrorstring \"Command file not found: " +
                                   folder_.File("missing.txt") + "\"",
                               m + "shopcardrunoutput \"card\"",
                               m + "shopcardsaverebuildurl \"file://" + folder_.File("saved/rebuilt.kpx") + "\"",
                               m + "shopcardclosingdesign",
                               m + "shopcardclosedesign",
                               "output OK " + Out("card.pdf"),
                               "result 0",
                           }));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(IsPdf(Out("card.pdf")));
  // Each copy written under the hidden name, the whole put in its place.
  const std::string written = "Control.WriteOutput(\"card\", 1, \"" + e2e::Beside(Out("card.pdf")) + "\") = 0 -> " +
                              e2e::Beside(Out("card.pdf"));
  EXPECT_EQ(JournalLines("Control.WriteOutput"), std::vector<std::string>(2, written));
  EXPECT_TRUE(e2e::NoHiddenFiles(Out("")));
  EXPECT_TRUE(e2e::NoHiddenFiles(folder_.File("saved")));

  // The saved design: the ticket's variables, the hook's, only layer 1 on.
  const std::string saved = ReadFile(folder_.File("saved/rebuilt.kpx"));
  for (const char* expected :
       {"name=\"L\" type=\"numeric\" value=\"70\"", "name=\"ARTICLE$\" type=\"text\" value=\"Green tea\"",
        "name=\"NOTE$\" type=\"text\" value=\"opened\"", "<Layer name=\"Front artwork\" on=\"1\"/>",
        "<Layer name=\"Back artwork\" on=\"0\"/>"}) {
    EXPECT_NE(saved.find(expected), std::string::npos) << expected << " in\n" << saved;
  }
}

// Two outputs, one of two print items named in another case than the
// design's: a file per print item beside the output's path, the other
// output whole, and the card's document lists each file made.
TEST_F(ShopCardTest, TwoOutputsOneOfPrintItemsAreListedInTheDocument) {
  ProgramRun run =
      RunCard(TuckEnd("", "<Output Name='sheet' SampleType='1' Copies='1' PrintItem='front, BACK' OutputPathName='" +
                              Out("sheet.pdf") + "'/><Output Name='whole' SampleType='1' OutputPathName='" +
                              Out("whole.pdf") + "'/>"),
              "card");
  const std::string m = kMessage;
  EXPECT_TRUE(InOrder(run, {m + "shopcardclosedesign", m + "shopcardrunoutput \"sheet\"",
                            m + "shopcardrunoutput \"whole\"", "output OK " + Out("card.xml"), "result 0"}));
  EXPECT_EQ(run.status, 0);
  for (const char* file : {"sheet_Front.pdf", "sheet_Back.pdf", "whole.pdf"}) {
    EXPECT_TRUE(IsPdf(Out(file))) << file;
  }
  EXPECT_FALSE(fs::exists(Out("sheet.pdf")));
  EXPECT_EQ(JournalLines("Control.WriteOutput").size(), 3u);

  const std::string document = ReadFile(Out("card.xml"));
  auto row = [this](const std::string& name, const std::string& file) {
    return "<Output Name=\"" + name + "\" OutputPathName=\"" + Out(file) + "\" Result=\"Success\"/>";
  };
  const std::string rows = "<ShopCardMultipleOutputs>" + row("sheet", "sheet_Front.pdf") +
                           row("sheet", "sheet_Back.pdf") + row("whole", "whole.pdf") + "</ShopCardMultipleOutputs>";
  EXPECT_NE(document.find(rows), std::string::npos) << document;
}

// A design that cannot be opened gives way to the card's fallback design.
TEST_F(ShopCardTest, MissingDesignFallsBackToTheNotFoundPath) {
  ProgramRun run = RunCard("<Design Name='gone.kpx' Path='" + folder_.File("designs") + "' DesignNotFoundPath='" +
                               Design("tuck-end.kpx") + "'><Output Name='card' SampleType='1'/></Design>",
                           "card.pdf");
  const std::string m = kMessage;
  EXPECT_TRUE(InOrder(
      run, {m + "shopcarddesign \"" + folder_.File("designs") + "\\\\gone.kpx\"",
            m + "shopcarddesignnotfoundpath \"" + Design("tuck-end.kpx") + "\"", m + "shopcardrunoutput \"card\"",
            m + "shopcardclosedesign", "output OK " + Out("card.pdf"), "result 0"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(IsPdf(Out("card.pdf")));
}

// Each failure of an output, or of the save, ends the ticket with its own
// message, and no line names a file that was not written.
TEST_F(ShopCardTest, OutputFailuresAreReportedByTheirOwnMessage) {
  struct Case {
    const char* what;
    std::string body;
    std::string scenario;
    std::vector<std::string> expected;  // in order
    std::string attributes = "";
  };
  const std::string e = "message 2 shapejobs.";
  const std::vector<Case> cases = {
      {"a save answered done that wrote nothing",
       "<Save Name='rebuilt' Path='file://" + Out("") + "'/><Output Name='card' SampleType='1' Copies='0'/>",
       "Control.SaveDesign status=0 skip\n",
       {e + "message.savedesignfailed \"" + Out("rebuilt.kpx") + "\""},
       "RebuildDesign='1'"},
      {"a refused output",
       "<Output Name='card' SampleType='1'/>",
       "WriteOutput status=5 error=Printer jammed\n",
       {e + "message.shopcardrunoutputfail \"Printer jammed\"", e + "message.dravoerrorstring \"Printer jammed\""}},
      {"a sample type beyond 16 bits",
       "<Output Name='card' SampleType='40000'/>",
       "",
       {e + "error.invalidsampletype \"40000\""}},
      {"a print item the design lacks",
       "<Output Name='card' SampleType='1' PrintItem='Lid'/>",
       "",
       {e + "error.noprintitemmatch \"LID\""}},
      {"a print-item output without a path",
       "<Output Name='front' Copies='1' PrintItem='Front'/><Output Name='whole' Copies='1'/>",
       "",
       {e + "error.pathnotprovided \"front\""}},
      {"the second of two outputs of one file",
       "<Output Name='A' SampleType='1' OutputPathName='" + Out("a.pdf") +
           "'/><Output Name='B' SampleType='1' OutputPathName='" + Out("a.pdf") + "'/>",
       "WriteOutput first=B status=2 error=Out of toner\n",
       {e + "message.shopcardrunoutputfail \"Out of toner\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_.File("out"));
    ProgramRun run = RunCard(TuckEnd(c.attributes, c.body), "card.pdf", c.scenario);
    EXPECT_TRUE(InOrder(run, c.expected));
    EXPECT_TRUE(Failed(run));
    EXPECT_FALSE(fs::exists(Out("card.pdf")));
    EXPECT_TRUE(run.Starting("log \"Another output").empty()) << "a line names only a file written";
  }
}

// An output of no copies makes nothing: beside another output it is only
// listed; alone it registers nothing, also where an earlier run left the
// file. A number of copies that is not one from 0 to 65535 is refused.
TEST_F(ShopCardTest, ZeroCopiesMakeNothing) {
  ProgramRun run =
      RunCard(TuckEnd("", "<Output Name='proof' Copies='0' OutputPathName='" + Out("proof.pdf") +
                              "'/><Output Name='sheet' Copies='2' OutputPathName='" + Out("sheet.pdf") + "'/>"),
              "card");
  EXPECT_TRUE(run.Starting("message 2 ").empty());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.Starting("output "), std::vector<std::string>{"output OK " + Out("card.xml")});
  const std::string sheet = "Control.WriteOutput(\"sheet\", 1, \"" + e2e::Beside(Out("sheet.pdf")) + "\") = 0 -> " +
                            e2e::Beside(Out("sheet.pdf"));
  EXPECT_EQ(JournalLines("Control.WriteOutput"), std::vector<std::string>(2, sheet));
  EXPECT_FALSE(fs::exists(Out("proof.pdf")));
  EXPECT_TRUE(IsPdf(Out("sheet.pdf")));
  EXPECT_TRUE(e2e::NoHiddenFiles(Out("")));
  EXPECT_NE(ReadFile(Out("card.xml")).find("<Output Copies=\"0\" Name=\"proof\" Result=\"Success\"/>"),
            std::string::npos)
      << ReadFile(Out("card.xml"));

  for (const bool leftOver : {false, true}) {
    SCOPED_TRACE(leftOver ? "a file of an earlier run" : "an empty output folder");
    fs::remove_all(Out(""));
    if (leftOver) folder_.Write("out/card.pdf", "%PDF-1.4 of an earlier run");
    run = RunCard(TuckEnd("", "<Output Name='card' Copies='0'/>"), "card.pdf");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.Starting("output ").empty());
    EXPECT_TRUE(run.Has("result 0"));
    EXPECT_TRUE(JournalLines("Control.WriteOutput").empty());
    EXPECT_EQ(fs::exists(Out("card.pdf")), leftOver);
  }
  // One print item of no copies: nothing to list either.
  run = RunCard(TuckEnd("", "<Output Name='card' Copies='0' PrintItem='all'/>"), "card.pdf");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.Starting("output ").empty());
  EXPECT_TRUE(JournalLines("Control.WriteOutput").empty());

  for (const char* copies : {"x", "70000"}) {
    SCOPED_TRACE(copies);
    run = RunCard(TuckEnd("", std::string("<Output Name='card' Copies='") + copies + "'/>"), "card.pdf");
    EXPECT_TRUE(InOrder(run, {"message 2 shapejobs.error.BadArgumentsException \"Copies \""}));
    EXPECT_TRUE(Failed(run));
  }
}

// Two cards of one ticket and one output name: the second card's list of
// outputs takes a name of its own; the first keeps its own rows.
TEST_F(ShopCardTest, TwoCardsOfOneOutputNameKeepTheirOwnLists) {
  const auto card = [this](const std::string& design, const std::string& prefix) {
    return "<Design Name='" + design + "' Path='" + folder_.File("designs") + "'><Output Name='a' Copies='1' " +
           "OutputPathName='" + Out(prefix + "-a.pdf") + "'/><Output Name='b' Copies='1' OutputPathName='" +
           Out(prefix + "-b.pdf") + "'/></Design>";
  };
  ProgramRun run = RunCards({card("tuck-end.kpx", "tuck"), card("gift-box.kpx", "gift")}, "card");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.Starting("output "),
            (std::vector<std::string>{"output OK " + Out("card.xml"), "output OK " + Out("card_2.xml")}));
  const std::string first = ReadFile(Out("card.xml"));
  const std::string second = ReadFile(Out("card_2.xml"));
  EXPECT_NE(first.find(Out("tuck-a.pdf")), std::string::npos) << first;
  EXPECT_EQ(first.find("gift-"), std::string::npos) << first;
  EXPECT_NE(second.find(Out("gift-b.pdf")), std::string::npos) << second;
  for (const char* file : {"tuck-a.pdf", "tuck-b.pdf", "gift-a.pdf", "gift-b.pdf"}) {
    EXPECT_TRUE(IsPdf(Out(file))) << file;
  }
}

// Two cards of one ticket whose outputs name the same files: the second
// card's files take "_2" before their extension, logged, and its list
// names them; the first card's list names its own.
TEST_F(ShopCardTest, TwoCardsNamingTheSameFilesKeepEachOthersFiles) {
  const std::string outputs = "<Output Name='front' Copies='1' OutputPathName='" + Out("front.pdf") +
                              "'/><Output Name='back' Copies='1' OutputPathName='" + Out("back.pdf") + "'/>";
  ProgramRun run = RunCards({TuckEnd("", outputs), TuckEnd("", outputs)}, "card");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.Starting("log \"An earlier input of the ticket delivered ").size(), 3u) << Printed(run);
  for (const std::string suffix : {"", "_2"}) {
    const std::string list = ReadFile(Out("card" + suffix + ".xml"));
    for (const std::string name : {"front", "back"}) {
      EXPECT_TRUE(IsPdf(Out(name + suffix + ".pdf"))) << name << suffix;
      EXPECT_NE(list.find("OutputPathName=\"" + Out(name + suffix + ".pdf") + "\""), std::string::npos) << list;
    }
  }
  EXPECT_EQ(ReadFile(Out("card.xml")).find("_2.pdf"), std::string::npos);
}

// Two cards of the fallback design, each with one output per print item
// and a rebuilt design saved: each card's list of outputs is a document of
// its own, and the second card's files and design take names of their own.
TEST_F(ShopCardTest, TwoCardsOfTheFallbackDesignKeepTheirListsAndDesigns) {
  const std::string card = "<Design DesignNotFoundPath='" + Design("gift-box.kpx") +
                           "' RebuildDesign='1'><Save Name='rebuilt' Path='file://" + Out("") +
                           "'/><Output Name='card' SampleType='1' PrintItem='Front,Back' OutputPathName='" +
                           Out("card.pdf") + "'/></Design>";
  ProgramRun run = RunCards({card, card}, "shop-card.pdf");
  EXPECT_EQ(run.status, 0) << Printed(run);
  EXPECT_EQ(run.Starting("output "), (std::vector<std::string>{"output OK " + Out("shop-card.pdf.xml"),
                                                               "output OK " + Out("shop-card.pdf_2.xml")}));
  EXPECT_NE(ReadFile(Out("shop-card.pdf_2.xml")).find("OutputPathName=\"" + Out("card_Back_2.pdf") + "\""),
            std::string::npos);
  for (const char* design : {"rebuilt.kpx", "rebuilt_2.kpx"}) {
    EXPECT_NE(ReadFile(Out(design)).find("<PrintItem name=\"Front\""), std::string::npos) << design;
  }
}

// The files a card names hold the outputs it names them for: a "_N" chosen
// for a clash passes over a name a later output gives; a link left at an
// output's name is replaced, not followed; a path relative to the working
// folder is listed absolute.
TEST_F(ShopCardTest, EachNamedFileHoldsItsOwnOutput) {
  const auto output = [](const std::string& name, int sampleType, const std::string& file) {
    return "<Output Name='" + name + "' SampleType='" + std::to_string(sampleType) + "' OutputPathName='" + file +
           "'/>";
  };
  ProgramRun run = RunCard(
      TuckEnd("", output("one", 1, Out("A.pdf")) + output("two", 2, Out("A.pdf")) + output("three", 3, Out("A_1.pdf"))),
      "card");
  EXPECT_EQ(run.status, 0);
  const auto written = [this](const char* name, int sampleType, const std::string& file) {
    return "Control.WriteOutput(\"" + std::string(name) + "\", " + std::to_string(sampleType) + ", \"" +
           e2e::Beside(Out(file)) + "\") = 0 -> " + e2e::Beside(Out(file));
  };
  EXPECT_EQ(JournalLines("Control.WriteOutput"),
            (std::vector<std::string>{written("one", 1, "A.pdf"), written("two", 2, "A_2.pdf"),
                                      written("three", 3, "A_1.pdf")}));
  for (const char* file : {"A.pdf", "A_2.pdf", "A_1.pdf"}) EXPECT_TRUE(IsPdf(Out(file))) << file;
  EXPECT_TRUE(e2e::NoHiddenFiles(Out("")));

  fs::remove_all(Out(""));
  folder_.Write("out/A.pdf", "%PDF-1.4 of an earlier run");
  fs::create_symlink("A.pdf", Out("B.pdf"));
  const std::string relative = fs::relative(Out("X.pdf"), fs::current_path()).string();
  run = RunCard(TuckEnd("", output("one", 1, Out("A.pdf")) + output("two", 2, Out("B.pdf")) +
                                "<Output Name='x' PrintItem='Front,Back' OutputPathName='" + relative + "'/>"),
                "card");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.Starting("log \"Another output").empty()) << Printed(run);
  EXPECT_FALSE(fs::is_symlink(Out("B.pdf")));
  EXPECT_TRUE(IsPdf(Out("A.pdf")) && IsPdf(Out("B.pdf")));
  EXPECT_NE(ReadFile(Out("A.pdf")), ReadFile(Out("B.pdf")));
  EXPECT_TRUE(e2e::NoHiddenFiles(Out(""))) << "what the outputs replaced goes once the card is done";
  const std::string document = ReadFile(Out("card.xml"));
  for (const char* file : {"X_Front.pdf", "X_Back.pdf"}) {
    EXPECT_TRUE(IsPdf(Out(file))) << file;
    EXPECT_NE(document.find("OutputPathName=\"" + Out(file) + "\""), std::string::npos) << document;
  }

  // A name derived from a print item, or chosen for a clash, passes over
  // the names the card gives: its outputs' and its rebuilt design's.
  fs::remove_all(Out(""));
  fs::create_directories(Out(""));
  run = RunCard(TuckEnd("RebuildDesign='1'", "<Save Name='A_1' Path='file://" + Out("") + "'/>" +
                                                 "<Output Name='one' SampleType='1' PrintItem='Front' "
                                                 "OutputPathName='" +
                                                 Out("card.pdf") + "'/>" + output("two", 2, Out("card_Front.pdf")) +
                                                 output("three", 3, Out("A.kpx")) + output("four", 1, Out("A.kpx"))),
                "card");
  EXPECT_EQ(run.status, 0) << Printed(run);
  EXPECT_EQ(JournalLines("Control.WriteOutput"),
            (std::vector<std::string>{written("one", 1, "card_Front_1.pdf"), written("two", 2, "card_Front.pdf"),
                                      written("three", 3, "A.kpx"), written("four", 1, "A_2.kpx")}));
  for (const char* file : {"card_Front_1.pdf", "card_Front.pdf", "A.kpx", "A_2.kpx"}) {
    EXPECT_TRUE(fs::is_regular_file(Out(file))) << file;
  }
  EXPECT_NE(ReadFile(Out("A_1.kpx")).find("<Design"), std::string::npos) << "the rebuilt design keeps its name";

  // A design whose rebuild failed is not saved: its name is no one's.
  fs::remove_all(Out(""));
  fs::create_directories(Out(""));
  run = RunCard(TuckEnd("RebuildDesign='1'", "<Save Name='A_1' Path='file://" + Out("") + "'/>" +
                                                 output("three", 3, Out("A.kpx")) + output("four", 1, Out("A.kpx"))),
                "card", "Rebuild status=3\n");
  EXPECT_EQ(JournalLines("Control.WriteOutput"),
            (std::vector<std::string>{written("three", 3, "A.kpx"), written("four", 1, "A_1.kpx")}))
      << Printed(run);
  for (const char* file : {"A.kpx", "A_1.kpx"}) EXPECT_TRUE(fs::is_regular_file(Out(file))) << file;
}

// The rebuilt design's target, its save path, "/" and its name, is saved
// when it is a "file:" URL or a network path; any other, a drive among
// them, is out of reach (a warning naming the target), a "\"-rooted one
// that is no network path an error naming it with every "\" a "/", and a
// path that names nothing an empty save path. Its name, and an output's
// path, name one file: one that leaves its folder, names none or is longer
// than a file name can be (the name's with its ".kpx") fails the run
// naming it when the card is read, and nothing is written outside the
// folder or spooled.
TEST_F(ShopCardTest, SavePathsAndOutputPathsKeepTheirOwnFormsAndNames) {
  fs::create_directories(Out(""));
  const auto card = [this](const std::string& path, const std::string& name, const std::string& first) {
    return TuckEnd("RebuildDesign='1'", "<Save Name='" + name + "' Path='" + path + "'/><Output Name='a' Copies='1' " +
                                            first + "/><Output Name='b' Copies='1' OutputPathName='" + Out("b.pdf") +
                                            "'/>");
  };
  const std::string url = "file://" + Out("");
  const std::string here = "OutputPathName='" + Out("a.pdf") + "'";
  const std::string longest(252, 's');  // 256 bytes with ".kpx"
  const struct {
    std::string path, name, first, outcome;
  } cases[] = {
      {url, "re%41built", here, "result 0"},
      {url, "../../x", here, "message 2 shapejobs.message.exception \"Save Name\""},
      {url, longest, here,
       "message 2 shapejobs.message.exception \"Save Name\" \"Cannot write the file: the name \\\"" + longest +
           ".kpx\\\" is longer than the 255 bytes a file name can have\""},
      {"file:", "saved", here, "message 1 shapejobs.message.dravorebuildpathempty"},
      {"file://", "saved", here, "message 1 shapejobs.message.dravorebuildpathempty"},
      {"\\out", "saved", here, "message 2 shapejobs.error.invaliddesignurl \"/out/saved\""},
      {"file:C:\\x", "saved", here, "message 2 shapejobs.error.invaliddesignurl \"file:C:/x/saved\""},
      {Out(""), "saved", here, "message 1 shapejobs.error.invalidrebuildpath \"" + Out("") + "/saved\""},
      {"C:/designs", "saved", here, "message 1 shapejobs.error.invalidrebuildpath \"C:/designs/saved\""},
      {"out\\x", "saved", here, "message 1 shapejobs.error.invalidrebuildpath \"out\\\\x/saved\""},
      {url, "saved", "OutputPathName='file:'", "message 2 shapejobs.message.exception \"OutputPathName\""},
      {url, "saved", "OutputPathName='file://'", "message 2 shapejobs.message.exception \"OutputPathName\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.name.substr(0, 20) + " " + c.first);
    fs::remove(Out("a.pdf"));
    fs::remove(Out("b.pdf"));
    const ProgramRun run = RunCard(card(c.path, c.name, c.first), "card");
    bool found = false;
    for (const std::string& line : run.lines) found = found || line.rfind(c.outcome, 0) == 0;
    EXPECT_TRUE(found) << Printed(run);
    if (c.outcome.rfind("message 2 ", 0) == 0) {
      EXPECT_FALSE(fs::exists(Out("a.pdf")) || fs::exists(Out("b.pdf"))) << "output before the failure";
    }
    EXPECT_FALSE(fs::exists("/saved.kpx") || fs::exists(folder_.File("x.kpx")) || fs::exists("/out"));
    EXPECT_FALSE(fs::exists(folder_.File("Defaults/spool")) && !fs::is_empty(folder_.File("Defaults/spool")));
  }
  EXPECT_TRUE(fs::exists(Out("re%41built.kpx")));
  EXPECT_FALSE(fs::exists(Out("reAbuilt.kpx")));
}

// The ticket's output is held for a card only while it makes it: a card
// that writes nothing leaves the name to the next card.
TEST_F(ShopCardTest, ACardThatWritesNothingLeavesTheOutputToTheNext) {
  ProgramRun run = RunCards(
      {TuckEnd("", "<Output Name='card' Copies='0'/>"), TuckEnd("", "<Output Name='card' Copies='1'/>")}, "card.pdf");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.Starting("output "), std::vector<std::string>{"output OK " + Out("card.pdf")});
  EXPECT_TRUE(IsPdf(Out("card.pdf")));
}

}  // namespace
