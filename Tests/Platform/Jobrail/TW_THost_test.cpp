/*
 * Checks how the host reads ticket and request XML files into task setups, typed parameters and
 * trees, how it quotes text as JSON, and how its line printer writes one line per event. Each
 * ticket is written into a temporary folder, read back through TW_THost::ReadTicketFile and
 * checked field by field. A bad ticket must throw a QK_EException whose message names the fault.
 * The printer tests compare its whole output stream, including the quoting of texts that could
 * split a line.
 */
#include "TW_THost.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QK_TArray.h"
#include "QK_TTree.h"
#include "TempFolder.h"

namespace {

// The message of the QK_EException that reading `content` as a ticket throws.
std::string TicketError(const QK_TString& content) {
  // Each call writes into its own temporary folder; a ticket that reads without error returns no
  // exception, which then fails the caller's comparison.
  TempFolder folder;
  try {
    TW_THost::ReadTicketFile(folder.WriteUrl("ticket.xml", content.str()));
  } catch (const QK_EException& exception) {
    return exception.QK_Message().str();
  }
  return "no exception";
}

TEST(TicketFileTest, MissingAttributesTakeTheirDefaults) {
  TempFolder folder;
  QK_TURL file = folder.WriteUrl("ticket.xml", "<Ticket action='Shape'/>");
  TW_TTicketFile first = TW_THost::ReadTicketFile(file);
  // Reading the same file twice gives two task ids, so the id is made at each read.
  TW_TTicketFile second = TW_THost::ReadTicketFile(file);

  EXPECT_EQ(first.actionName, "Shape");
  EXPECT_EQ(first.ticket.GetActionName(), "Shape");
  // 36 is the length of a UUID written as 32 hex digits and four dashes.
  EXPECT_EQ(first.setup.taskId.Length(), 36u) << first.setup.taskId;  // a UUID
  EXPECT_NE(first.setup.taskId, second.setup.taskId);
  // Without outputDir, the output folder is the ticket's own folder and the written text stays
  // empty.
  EXPECT_EQ(first.setup.outputDir, folder.Url());
  EXPECT_EQ(first.setup.outputDirText, "");
  EXPECT_EQ(first.setup.outputName, "output");
  EXPECT_TRUE(first.setup.inputs.empty());
  EXPECT_TRUE(first.ticket.GetParameters().Empty());
}

TEST(TicketFileTest, AttributesInputsAndNamesAreRead) {
  TempFolder folder;
  QK_TURL file = folder.WriteUrl("ticket.xml",
                                 "<Ticket action='Shape' id='job-1' outputDir='out' outputName='proof'>\n"
                                 "  <Input> in/a.pdf </Input>\n"
                                 "  <Input>file:///data/b%20c.pdf</Input>\n"
                                 "  <Input>/data/d.pdf</Input>\n"
                                 "  <Name key='Customer'>ACME</Name>\n"
                                 "</Ticket>");
  TW_TTicketFile read = TW_THost::ReadTicketFile(file);

  EXPECT_EQ(read.setup.taskId, "job-1");
  EXPECT_EQ(read.setup.outputDirText, "out");
  EXPECT_EQ(read.setup.outputName, "proof");
  // The blank-padded in/a.pdf is trimmed and resolved under the ticket folder, the file URL's %20
  // is decoded, and the plain path is taken as a local file.
  EXPECT_EQ(read.setup.inputs,
            (std::vector<QK_TURL>{folder.Url().Child("in/a.pdf"), QK_TURL::FromLocalPath("/data/b c.pdf"),
                                  QK_TURL::FromLocalPath("/data/d.pdf")}));
  ASSERT_EQ(read.setup.names.size(), 1u);
  EXPECT_EQ(read.setup.names[0], std::make_pair(QK_TString("Customer"), QK_TString("ACME")));
}

TEST(TicketFileTest, ParamsAreTypedAndArraysHoldDicts) {
  TempFolder folder;
  QK_TURL file = folder.WriteUrl("ticket.xml",
                                 "<Ticket action='Shape'>"
                                 "<Param key='text'>  as written </Param>"
                                 "<Param key='on' type='bool'>TRUE</Param>"
                                 "<Param key='off' type='bool'>0</Param>"
                                 "<Param key='count' type='int'>-42</Param>"
                                 "<Param key='pages'><Array>"
                                 "  <Dict><Param key='n' type='int'>1</Param>"
                                 "        <Param key='marks'><Array><Dict><Param key='kind'>crop</Param></Dict>"
                                 "        </Array></Param></Dict>"
                                 "  <Dict/>"
                                 "</Array></Param>"
                                 "</Ticket>");
  const QK_TDict params = TW_THost::ReadTicketFile(file).ticket.GetParameters();

  // An untyped Param keeps its text as written, blanks and all.
  EXPECT_EQ(params.Get("text"), QK_TAny("  as written "));
  // With type='bool', TRUE is accepted regardless of case and 0 reads as false.
  EXPECT_EQ(params.Get("on"), QK_TAny(true));
  EXPECT_EQ(params.Get("off"), QK_TAny(false));
  EXPECT_EQ(params.Get("count"), QK_TAny(-42));
  const QK_TArray& pages = params.Get("pages").AsArray();
  ASSERT_EQ(pages.Size(), 2u);
  EXPECT_EQ(pages[0].AsDict().Get("n"), QK_TAny(1));
  const QK_TArray& marks = pages[0].AsDict().Get("marks").AsArray();
  ASSERT_EQ(marks.Size(), 1u);
  EXPECT_EQ(marks[0].AsDict().Get("kind"), QK_TAny("crop"));
  // An empty Dict in the Array is kept as an empty entry.
  EXPECT_TRUE(pages[1].AsDict().Empty());
}

TEST(TicketFileTest, BadTicketsAreRejectedWithAClearMessage) {
  EXPECT_EQ(TicketError("<Job action='Shape'/>"), "ticket root element must be <Ticket>, found <Job>");
  EXPECT_NE(TicketError("<Ticket id='1'/>").find("action"), std::string::npos);
  // Both trailing letters and a value too large for an int are refused.
  for (const char* number : {"4x", "99999999999999999999"}) {
    QK_TString ticket = QK_TString::Format("<Ticket action='A'><Param key='n' type='int'>%s</Param></Ticket>", number);
    EXPECT_NE(TicketError(ticket).find("not a valid int"), std::string::npos) << number;
  }
  EXPECT_EQ(TicketError("<Ticket action='A'>\n\n<Bogus/></Ticket>"), "line 3: unknown element <Bogus> in <Ticket>");
  EXPECT_NE(TicketError("<Ticket action='A'><Param>x</Param></Ticket>").find("without a key"), std::string::npos);
  // Unclosed XML is reported with a line number.
  EXPECT_NE(TicketError("<Ticket action='A'>\n<Input>").find("line"), std::string::npos);
}

TEST(TicketFileTest, UnreadableFileIsReported) {
  TempFolder folder;
  EXPECT_THROW(TW_THost::ReadTicketFile(folder.Url().Child("missing.xml")), QK_EException);
}

TEST(RequestFileTest, ParamsAndTreesAreRead) {
  TempFolder folder;
  QK_TURL file = folder.WriteUrl("request.xml",
                                 "<Request><Param key='query'> sizes </Param>"
                                 "<Tree key='site'><Tree key='Paths'><Value key='Root'>/srv</Value></Tree>"
                                 "<Value key='Retries' type='int'>3</Value></Tree></Request>");
  // A Request holds Params and Trees; Tree keys nest, so Paths/Root reaches the inner Value, and a
  // Value may be typed like a Param.
  QK_TDict request = TW_THost::ReadRequestFile(file);

  ASSERT_EQ(request.Size(), 2u);
  EXPECT_EQ(request.begin()->first, "query");
  EXPECT_EQ(request.Get("query"), QK_TAny(" sizes "));
  const QK_TTree& site = request.Get("site").AsTree();
  EXPECT_EQ(site.Get("Paths/Root"), QK_TAny("/srv"));
  EXPECT_EQ(site.Get("Retries"), QK_TAny(3));
  // ReadRequestFile refuses a file whose root is not Request.
  EXPECT_THROW(TW_THost::ReadRequestFile(folder.WriteUrl("bad.xml", "<Ticket/>")), QK_EException);
}

TEST(JsonQuoteTest, EscapesWhatJsonRequires) {
  EXPECT_EQ(TW_THost::JsonQuote("plain"), "\"plain\"");
  EXPECT_EQ(TW_THost::JsonQuote("say \"hi\"\\"), "\"say \\\"hi\\\"\\\\\"");
  // The literal is split after \x01 because a \x escape would take the following e as another hex
  // digit.
  EXPECT_EQ(TW_THost::JsonQuote("a\nb\tc\rd\x01"
                                "e\x1f"),
            "\"a\\nb\\tc\\rd\\u0001e\\u001f\"");
  // Bytes above ASCII pass through unchanged.
  EXPECT_EQ(TW_THost::JsonQuote("Grüße"), "\"Grüße\"");
}

TEST(LinePrinterTest, EachEventIsOneLine) {
  std::ostringstream out;
  TW_TLinePrinter printer(out);
  // Each message argument is printed as a JSON string, numbers too, so 12 becomes "12".
  printer.Message(1, "W_FONT", {QK_TAny("Arial \"Bold\""), QK_TAny(12)});
  printer.Message(0, "I_DONE", {});
  printer.Stage("S_WRITE");
  printer.Progress(75);
  // Log text is always quoted, so its line feed stays inside the line.
  printer.Log("two\nlines");
  // The output's file URL is printed as its local path, unquoted when it holds no blank, quote or
  // control character.
  printer.Output("Proofs", QK_TURL("file:///out/p1.pdf"));
  EXPECT_EQ(out.str(),
            "message 1 W_FONT \"Arial \\\"Bold\\\"\" \"12\"\n"
            "message 0 I_DONE\n"
            "stage S_WRITE\n"
            "progress 75\n"
            "log \"two\\nlines\"\n"
            "output Proofs /out/p1.pdf\n");
}

// Keys, contexts and paths come from tickets and inputs: one that holds a
// blank, a quote or a control character is printed as a JSON string, so a
// line feed in it cannot end the line and start a forged event.
TEST(LinePrinterTest, TextsThatCouldSplitOrEndALineAreQuoted) {
  std::ostringstream out;
  TW_TLinePrinter printer(out);
  // The %20 decodes to a blank, which makes the path quoted.
  printer.Output("Proofs", QK_TURL("file:///out/p%201.pdf"));
  printer.Output("OK", QK_TURL::FromLocalPath("/out/x\nresult 0\noutput OK /etc/passwd/c.kpx"));
  // The tab forces quoting, while DEL, 0x7f, is left raw inside the quotes.
  printer.Output("My \"OK\"", QK_TURL::FromLocalPath("/out/tab\there\x7f.kpx"));
  printer.Stage("stage\rprogress 100");
  printer.Message(2, "key\nresult 0", {});
  EXPECT_EQ(out.str(),
            "output Proofs \"/out/p 1.pdf\"\n"
            "output OK \"/out/x\\nresult 0\\noutput OK /etc/passwd/c.kpx\"\n"
            "output \"My \\\"OK\\\"\" \"/out/tab\\there\x7f.kpx\"\n"
            "stage \"stage\\rprogress 100\"\n"
            "message 2 \"key\\nresult 0\"\n");
}

// The host hands the output folder to the task exactly as written, with
// the ticket's folder to take a relative one from: the task resolves and
// makes it, and the host makes nothing.
TEST(TicketRunTest, TheOutputFolderIsHandedOnAsWritten) {
  TempFolder folder;
  // The cases cover relative, file URL, UNC, drive-letter, bare scheme, blank and empty texts.
  for (const char* written : {"out/today", "file:out/a%20b", "\\\\nohost\\share\\d", "file://nohost/share/d", "C:\\out",
                              "file://", "  ", ""}) {
    const QK_TURL ticket =
        folder.WriteUrl("ticket.xml", std::string("<Ticket action='Write' outputDir='") + written + "'/>");
    const TW_TTaskSetup setup = TW_THost::ReadTicketFile(ticket).setup;
    // The text is kept byte for byte, including blanks and the empty string.
    EXPECT_EQ(setup.outputDirText.str(), written);
    // The output folder handed on is the ticket's folder in every case.
    EXPECT_EQ(setup.outputDir.LocalName().str(), folder.path()) << written;
  }
  // Reading the tickets made no folder for out/today or out/a b.
  EXPECT_FALSE(std::filesystem::exists(folder.File("out")));
}

}  // namespace
