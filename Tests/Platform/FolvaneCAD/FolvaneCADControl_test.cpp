// The conventional main control, driven through the dispatch driver the way
// the program drives it.
#include <fstream>
#include <iterator>

#include "FolvaneCADTestSupport.h"
#include "QK_TXml.h"

namespace {

using namespace conventional;

// Fixture for the conventional control. Before each test it writes the carton design into the test
// folder. Its helpers open that design, read the control's error text and document XML, and read
// the first bytes of written files.
class FolvaneCADControlTest : public FolvaneCADTest {
 protected:
  // The base SetUp runs first because it prepares folder_. The path is kept wide because the
  // dispatch calls pass it as a BSTR.
  void SetUp() override {
    FolvaneCADTest::SetUp();
    designPath_ = Wide(folder_.Write("designs/carton.kpx", kCartonDesign));
  }

  // Creates the conventional control by its prog id and opens designPath_ in mode 1. Failure is
  // only an EXPECT, so the driver is returned even when the open failed, and the test's later
  // checks still run. In that case they also print the control's error text.
  COleDispatchDriver& OpenCarton() {
    COleDispatchDriver& cad = Create(L"FolvaneCAD-X.DravoCtrl.1");
    EXPECT_EQ(Status(cad, kOpen, VTS_BSTR VTS_I2, designPath_.c_str(), short(1)), 0) << ErrorText(cad);
    return cad;
  }

  // Each wide character is narrowed on its own. The result matches the ASCII messages the tests
  // compare against.
  static std::string ErrorText(COleDispatchDriver& cad) {
    std::wstring text = OutText(cad, kErrorText);
    return std::string(text.begin(), text.end());
  }

  // The document XML comes back with a status through an out-parameter, and the test expects that
  // status to be 0. The text is then parsed with "document.xml" as the name used in parse
  // messages.
  static QK_TXmlElement DocumentXml(COleDispatchDriver& cad) {
    short status = -1;
    std::wstring xml = OutText(cad, kDocumentXml, &status);
    EXPECT_EQ(status, 0);
    return QK_TXml::ParseText(QK_TString(xml.c_str()), "document.xml");
  }

  // Reads the whole file in binary and keeps its first bytes. A missing file gives an empty
  // stream, so the result is an empty string.
  static std::string Head(const std::string& path, std::size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return content.substr(0, bytes);
  }

  // SaveReportsTheRemarksOfTheDesign replaces this path before it calls OpenCarton. OpenCarton
  // then opens the other design.
  std::wstring designPath_;
};

// "l" reads the same variable that "L" later sets, so names are matched without regard to case.
// Set-calls refuse names that do not exist. Add-calls create the variable, and the $ suffix marks
// a text variable. A text variable also refuses a number.
TEST_F(FolvaneCADControlTest, ReadsAndChangesVariables) {
  COleDispatchDriver& cad = OpenCarton();
  EXPECT_EQ(Number(cad, kGetNumber, VTS_BSTR, L"l"), 60.0);
  EXPECT_EQ(Text(cad, kGetText, VTS_BSTR, L"CUSTOMER$"), L"Acme & Sons");

  EXPECT_EQ(Status(cad, kSetNumber, VTS_BSTR VTS_R8, L"L", 75.5), 0);
  EXPECT_NE(Status(cad, kSetNumber, VTS_BSTR VTS_R8, L"DEPTH", 30.0), 0);
  EXPECT_EQ(ErrorText(cad), "Unknown variable: DEPTH");
  EXPECT_NE(Status(cad, kSetNumber, VTS_BSTR VTS_R8, L"CUSTOMER$", 1.0), 0) << "a text variable is not numeric";
  EXPECT_EQ(Status(cad, kAddNumber, VTS_BSTR VTS_R8, L"DEPTH", 30.0), 0);
  EXPECT_NE(Status(cad, kSetText, VTS_BSTR VTS_BSTR, L"NOTE$", L"x"), 0);
  EXPECT_EQ(Status(cad, kAddText, VTS_BSTR VTS_BSTR, L"NOTE$", L"fragile"), 0);

  double depth = 0;
  EXPECT_EQ(Status(cad, kReadNumber, VTS_BSTR VTS_PR8, L"DEPTH", &depth), 0);
  EXPECT_EQ(depth, 30.0);
  EXPECT_EQ(Number(cad, kGetNumber, VTS_BSTR, L"L"), 75.5);
  // The by-reference string starts as an allocated empty BSTR. After the read it holds the value
  // and is freed here.
  BSTR note = SysAllocString(L"");
  EXPECT_EQ(Status(cad, kReadText, VTS_BSTR VTS_PBSTR, L"NOTE$", &note), 0);
  EXPECT_STREQ(note, L"fragile");
  SysFreeString(note);

  // A failed numeric read answers -2.0 and leaves its message in the error text. A failed text
  // read answers an empty string.
  EXPECT_EQ(Number(cad, kGetNumber, VTS_BSTR, L"MISSING"), -2.0);
  EXPECT_EQ(ErrorText(cad), "Unknown variable: MISSING");
  EXPECT_EQ(Text(cad, kGetText, VTS_BSTR, L"MISSING$"), L"");
  EXPECT_EQ(Number(cad, kGetNumber, VTS_BSTR, L"CODE$"), -2.0) << "a text variable read as a number";
}

// The carton has L = 60 and W = 40.5. So (60 + 40.5) * 2 - 1 / 4 = 201 - 0.25 = 200.75, and -60 /
// -2 = 30. In a text expression, numbers become text: W * 2 gives "81". After these successes the
// expression error flag is still 0.
TEST_F(FolvaneCADControlTest, EvaluatesExpressionsOverVariablesAndComputedValues) {
  COleDispatchDriver& cad = OpenCarton();
  EXPECT_DOUBLE_EQ(Number(cad, kEvalNumber, VTS_BSTR, L"(L + W) * 2 - 1 / 4"), 200.75);
  EXPECT_DOUBLE_EQ(Number(cad, kEvalNumber, VTS_BSTR, L"-L/-2"), 30.0);
  EXPECT_EQ(Text(cad, kEvalText, VTS_BSTR, L"CUSTOMER$ + \" / \" + L"), L"Acme & Sons / 60");
  EXPECT_EQ(Text(cad, kEvalText, VTS_BSTR, L"W * 2"), L"81");
  EXPECT_EQ(Status(cad, kExpressionError, VTS_NONE), 0);
  // The outline is 100 x 50.
  EXPECT_EQ(Number(cad, kEvalNumber, VTS_BSTR, L"#AREA"), 5000.0);
  EXPECT_EQ(Number(cad, kEvalNumber, VTS_BSTR, L"#MANSIZEY"), 50.0);
  EXPECT_EQ(Text(cad, kEvalText, VTS_BSTR, L"#GRAIN$"), L"Vertical");
  EXPECT_EQ(Text(cad, kEvalText, VTS_BSTR, L"#W$"), L"carton");

  // The failed parse answers -2. It also raises the expression error flag, which reads 1 on the
  // next line.
  EXPECT_EQ(Number(cad, kEvalNumber, VTS_BSTR, L"L *"), -2.0);
  EXPECT_EQ(ErrorText(cad), "Invalid expression \"L *\": Unexpected end of expression");
  EXPECT_EQ(Status(cad, kExpressionError, VTS_NONE), 1);
  // W - 40.5 is zero for this carton, so the divisor is zero.
  Number(cad, kEvalNumber, VTS_BSTR, L"L / (W - 40.5)");
  EXPECT_NE(ErrorText(cad).find("Division by zero"), std::string::npos);
  Number(cad, kEvalNumber, VTS_BSTR, L"HEIGHT + 1");
  EXPECT_NE(ErrorText(cad).find("Unknown variable: HEIGHT"), std::string::npos);
  // A text value in a numeric expression fails the same way as an unknown name, with -2.0.
  EXPECT_EQ(Number(cad, kEvalNumber, VTS_BSTR, L"CUSTOMER$"), -2.0) << "a text is not a number";
}

// The count call takes 1 for print items and 2 for layers. The carton has 2 items and 3 layers.
// The check call answers 0 when the layer belongs to the item, 1 when it does not, and 2 for item
// 9, which does not exist.
TEST_F(FolvaneCADControlTest, SwitchesLayersAndHandlesPrintItems) {
  COleDispatchDriver& cad = OpenCarton();
  std::int32_t items = 0, layers = 0;
  cad.InvokeHelper(kPrintItemCount, DISPATCH_METHOD, VT_I4, &items, VTS_I4, 1);
  cad.InvokeHelper(kPrintItemCount, DISPATCH_METHOD, VT_I4, &layers, VTS_I4, 2);
  EXPECT_EQ(items, 2);
  EXPECT_EQ(layers, 3);
  EXPECT_EQ(Text(cad, kPrintItemName, VTS_I4 VTS_I4, 1, 2), L"Back");
  EXPECT_EQ(Text(cad, kPrintItemName, VTS_I4 VTS_I4, 2, 0), L"Base");
  EXPECT_EQ(Text(cad, kPrintItemName, VTS_I4 VTS_I4, 2, 3), L"Print");
  EXPECT_EQ(Status(cad, kCheckPrintItem, VTS_I4 VTS_I4 VTS_I4, 1, 3, 3), 0) << "Print is part of Front";
  EXPECT_EQ(Status(cad, kCheckPrintItem, VTS_I4 VTS_I4 VTS_I4, 1, 3, 2), 1) << "Crease is not";
  EXPECT_EQ(Status(cad, kCheckPrintItem, VTS_I4 VTS_I4 VTS_I4, 9, 3, 1), 2);

  // Layer 4 is refused because only 3 layers are listed. In the document XML, child 1 of the root
  // is the list of layers, each with its "on" flag.
  EXPECT_EQ(Status(cad, kSetLayer, VTS_I4 VTS_I2, 0, short(0)), 0);
  EXPECT_EQ(Status(cad, kSetLayer, VTS_I4 VTS_I2, -1, short(1)), 0);
  EXPECT_NE(Status(cad, kSetLayer, VTS_I4 VTS_I2, 4, short(1)), 0);
  QK_TXmlElement layersElement = DocumentXml(cad).children[1];
  ASSERT_EQ(layersElement.children.size(), 3u);
  EXPECT_EQ(layersElement.children[0].Attribute("on")->str(), "0");
  EXPECT_EQ(layersElement.children[2].Attribute("on")->str(), "1");

  // Selecting with the flag shows exactly the item's layers.
  EXPECT_EQ(Status(cad, kSelectPrintItem, VTS_I4 VTS_I4 VTS_I2, 1, 2, short(1)), 0);
  // After the selection, only the layers of item 2 are on.
  layersElement = DocumentXml(cad).children[1];
  EXPECT_EQ(layersElement.children[1].Attribute("on")->str(), "1");
  EXPECT_EQ(layersElement.children[2].Attribute("on")->str(), "0");
  // The carton has no third item to select.
  EXPECT_NE(Status(cad, kSelectPrintItem, VTS_I4 VTS_I4 VTS_I2, 1, 3, short(1)), 0);
  // Preparing item 2 makes #ITEM$ and #NUPP answer for Back.
  EXPECT_EQ(Status(cad, kCreatePrintItems, VTS_I4 VTS_BOOL, 2, true), 0);
  EXPECT_EQ(Text(cad, kEvalText, VTS_BSTR, L"#ITEM$ + \":\" + #NUPP"), L"Back:2");

  // Removing a part renumbers the layers of the print items; deleting an item shortens the list.
  EXPECT_EQ(Status(cad, kRemovePrintItem, VTS_I4, 2), 0);
  // After part 2 is removed, the layer formerly numbered 3 is named by index 2. The check with 2
  // therefore now finds it in the item.
  EXPECT_EQ(Text(cad, kPrintItemName, VTS_I4 VTS_I4, 2, 2), L"Print");
  EXPECT_EQ(Status(cad, kCheckPrintItem, VTS_I4 VTS_I4 VTS_I4, 1, 3, 2), 0);
  EXPECT_EQ(Status(cad, kDeletePrintItem, VTS_I4, 1), 0);
  cad.InvokeHelper(kPrintItemCount, DISPATCH_METHOD, VT_I4, &items, VTS_I4, 1);
  EXPECT_EQ(items, 1);
  EXPECT_EQ(Text(cad, kPrintItemName, VTS_I4 VTS_I4, 1, 1), L"Back");
}

// Without a catalogue, any non-empty code passes and an empty code answers 4. A defaults folder
// that does not exist is refused, and its name appears in the error. Once boards.xml is there,
// codes are matched without regard to case. The code is kept as given, and the description comes
// from the catalogue.
TEST_F(FolvaneCADControlTest, BoardCodesAreCheckedAgainstTheCatalogueOfTheDefaultsFolder) {
  COleDispatchDriver& cad = OpenCarton();
  EXPECT_EQ(Status(cad, kSetBoard, VTS_BSTR, L"ANYTHING"), 0) << "without a catalogue every code is accepted";
  EXPECT_EQ(Status(cad, kSetBoard, VTS_BSTR, L""), 4);

  EXPECT_NE(Status(cad, kDefaults, VTS_BSTR, Wide(folder_.File("missing")).c_str()), 0);
  EXPECT_NE(ErrorText(cad).find("missing"), std::string::npos);
  folder_.Write("Defaults/boards.xml",
                "<Boards><Board code=\"E-KRAFT\" description=\"E flute kraft\"/><Board code=\"B-TEST\"/></Boards>");
  EXPECT_EQ(Status(cad, kDefaults, VTS_BSTR, Wide(folder_.File("Defaults")).c_str()), 0);

  EXPECT_EQ(Status(cad, kSetBoard, VTS_BSTR, L"e-kraft"), 0);
  EXPECT_EQ(Text(cad, kBoardCode, VTS_NONE), L"e-kraft");
  EXPECT_EQ(Text(cad, kBoardDescription, VTS_NONE), L"E flute kraft");
  EXPECT_EQ(Status(cad, kSetBoard, VTS_BSTR, L"X-UNKNOWN"), 4);
  EXPECT_EQ(ErrorText(cad), "Unknown board code: X-UNKNOWN");
  EXPECT_EQ(Text(cad, kBoardCode, VTS_NONE), L"e-kraft") << "a refused code changes nothing";
  // The code-and-description call checks the code in the same way. When it accepts, the given
  // description replaces the catalogue's.
  EXPECT_EQ(Status(cad, kSetBoardAndDescription, VTS_BSTR VTS_BSTR, L"X-UNKNOWN", L"x"), 4);
  EXPECT_EQ(Status(cad, kSetBoardAndDescription, VTS_BSTR VTS_BSTR, L"B-TEST", L"Test board"), 0);
  EXPECT_EQ(Text(cad, kBoardDescription, VTS_NONE), L"Test board");
}

// Saves a changed design under a path written with a backslash, closes it, and reopens it with
// forward slashes. Values with XML special characters, the board code and the unit must all
// survive. So must the attribute and element from the carton that the control does not itself use.
TEST_F(FolvaneCADControlTest, SavedDesignKeepsChangesAndWhatItDidNotKnow) {
  COleDispatchDriver& cad = OpenCarton();
  Status(cad, kSetNumber, VTS_BSTR VTS_R8, L"W", 44.25);
  Status(cad, kAddText, VTS_BSTR VTS_BSTR, L"NOTE$", L"<fragile> & \"dry\"");
  Status(cad, kSetBoard, VTS_BSTR, L"FBB-350");
  cad.InvokeHelper(kSetUnit, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I2, short(2));
  std::wstring copy = Wide(folder_.File("out\\copy.kpx"));  // "\" separates folders too
  // The save writes only into an existing folder. A missing folder answers 10, as the last check
  // shows.
  std::filesystem::create_directory(folder_.File("out"));
  EXPECT_EQ(Status(cad, kSave, VTS_BSTR VTS_I2, copy.c_str(), short(1)), 0) << ErrorText(cad);
  EXPECT_EQ(Status(cad, kClose, VTS_NONE), 0);

  EXPECT_EQ(Status(cad, kOpen, VTS_BSTR VTS_I2, Wide(folder_.File("out/copy.kpx")).c_str(), short(1)), 0);
  EXPECT_EQ(Number(cad, kGetNumber, VTS_BSTR, L"W"), 44.25);
  EXPECT_EQ(Text(cad, kGetText, VTS_BSTR, L"NOTE$"), L"<fragile> & \"dry\"");
  EXPECT_EQ(Text(cad, kGetText, VTS_BSTR, L"CODE$"), L"0042");
  EXPECT_EQ(Text(cad, kBoardCode, VTS_NONE), L"FBB-350");
  EXPECT_EQ(Status(cad, kUnit, VTS_NONE), 2);
  // Unit 2 is inches, so the 100 mm outline now reads 100 / 25.4 ≈ 3.937.
  EXPECT_NEAR(Number(cad, kEvalNumber, VTS_BSTR, L"#MANSIZEX"), 100 / 25.4, 1e-9) << "geometry keeps its size";
  std::ifstream saved(folder_.File("out/copy.kpx"));
  std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("note=\"kept attribute\""), std::string::npos);
  EXPECT_NE(text.find("<History>kept element</History>"), std::string::npos);

  EXPECT_EQ(Status(cad, kSave, VTS_BSTR VTS_I2, Wide(folder_.File("no/such/folder/x.kpx")).c_str(), short(1)), 10);
  EXPECT_NE(ErrorText(cad).find("no/such/folder/x.kpx"), std::string::npos);
}

// The remark is inserted just before the closing tag. The save then answers 1, reports the remark,
// and still writes the file.
TEST_F(FolvaneCADControlTest, SaveReportsTheRemarksOfTheDesign) {
  std::string design = kCartonDesign;
  design.insert(design.find("</Design>"), "<Remark>Glue flap narrower than 12 mm</Remark>\n");
  designPath_ = Wide(folder_.Write("designs/remarks.kpx", design));
  COleDispatchDriver& cad = OpenCarton();
  EXPECT_EQ(Status(cad, kSave, VTS_BSTR VTS_I2, Wide(folder_.File("saved.kpx")).c_str(), short(1)), 1);
  EXPECT_EQ(ErrorText(cad), "Saved with remarks: Glue flap narrower than 12 mm");
  EXPECT_TRUE(std::filesystem::exists(folder_.File("saved.kpx")));
}

// The root describes the design. Its first child lists the variables, and its third lists the
// print items with their layer numbers.
TEST_F(FolvaneCADControlTest, DocumentXmlDescribesTheDesign) {
  COleDispatchDriver& cad = OpenCarton();
  QK_TXmlElement root = DocumentXml(cad);
  EXPECT_EQ(root.name.str(), "DESIGN");
  EXPECT_EQ(root.Attribute("name")->str(), "carton");
  EXPECT_EQ(root.Attribute("industry")->str(), "2");
  EXPECT_EQ(root.Attribute("boardCode")->str(), "FBB-300");
  ASSERT_EQ(root.children.size(), 3u);
  EXPECT_EQ(root.children[0].name.str(), "VARIABLES");
  EXPECT_EQ(root.children[0].children[2].Attribute("value")->str(), "Acme & Sons");
  EXPECT_EQ(root.children[2].children[0].Attribute("name")->str(), "Front");
  EXPECT_EQ(root.children[2].children[0].Attribute("layers")->str(), "1,3");

  // Once the design is closed, the XML call answers an empty text with status 10.
  Status(cad, kClose, VTS_NONE);
  short status = 0;
  EXPECT_EQ(OutText(cad, kDocumentXml, &status), L"");
  EXPECT_EQ(status, 10);
}

// The command file uses ';' comment lines, CRLF endings, a blank line and "DSET" in capitals, and
// all of these are accepted. An unquoted value keeps its spaces and '&'. A quoted value stays
// text, so "007" keeps its leading zeros.
TEST_F(FolvaneCADControlTest, CommandFilesSetVariablesOrChangeNothing) {
  COleDispatchDriver& cad = OpenCarton();
  folder_.Write("scripts/set.txt", "; sizes\r\ndset L = 120\n\nDSET CUSTOMER$ = Box & Co\ndset CODE$ = \"007\"\n");
  std::wstring command = L"EXE " + Wide(folder_.File("scripts\\set.txt"));
  EXPECT_EQ(Status(cad, kRunCommand, VTS_BSTR, command.c_str()), 0) << ErrorText(cad);
  EXPECT_EQ(Number(cad, kGetNumber, VTS_BSTR, L"L"), 120.0);
  EXPECT_EQ(Text(cad, kGetText, VTS_BSTR, L"CUSTOMER$"), L"Box & Co");
  EXPECT_EQ(Text(cad, kGetText, VTS_BSTR, L"CODE$"), L"007");

  folder_.Write("scripts/bad.txt", "dset L = 1\nfrobnicate\n");
  command = L"EXE " + Wide(folder_.File("scripts/bad.txt"));
  EXPECT_NE(Status(cad, kRunCommand, VTS_BSTR, command.c_str()), 0);
  EXPECT_NE(ErrorText(cad).find("line 2: unknown command \"frobnicate\""), std::string::npos);
  EXPECT_EQ(Number(cad, kGetNumber, VTS_BSTR, L"L"), 120.0) << "a faulty file sets nothing";

  command = L"EXE " + Wide(folder_.File("scripts/none.txt"));
  EXPECT_NE(Status(cad, kRunCommand, VTS_BSTR, command.c_str()), 0);
  EXPECT_NE(ErrorText(cad).find("Command file not found"), std::string::npos);
  // A verb other than EXE is refused, and the error names that verb.
  EXPECT_NE(Status(cad, kRunCommand, VTS_BSTR, L"PLOT something"), 0);
  EXPECT_EQ(ErrorText(cad), "Unknown command: PLOT");
}

// The format is chosen by the file extension, whatever its case. PNG and JPEG files are checked by
// their leading signature bytes. A .bmp path is refused and named in the error. A zero width fails
// without leaving any file behind.
TEST_F(FolvaneCADControlTest, ExportsImagesByTheirExtension) {
  COleDispatchDriver& cad = OpenCarton();
  VARIANT numbers[5];
  for (VARIANT& number : numbers) {
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 10;
  }
  auto exportImage = [&](const std::string& path, short width, short height) {
    return Status(cad, kExportImage,
                  VTS_I2 VTS_BSTR VTS_I2 VTS_I2 VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT, short(1),
                  Wide(path).c_str(), width, height, &numbers[0], &numbers[1], &numbers[2], &numbers[3], &numbers[4]);
  };
  EXPECT_EQ(exportImage(folder_.File("view.png"), 320, 200), 0) << ErrorText(cad);
  EXPECT_EQ(Head(folder_.File("view.png"), 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(exportImage(folder_.File("view.JPG"), 200, 200), 0) << ErrorText(cad);
  EXPECT_EQ(Head(folder_.File("view.JPG"), 3), "\xFF\xD8\xFF");
  EXPECT_EQ(Status(cad, kThumbnail, VTS_BSTR, Wide(folder_.File("thumb.jpeg")).c_str()), 0);
  EXPECT_EQ(Head(folder_.File("thumb.jpeg"), 3), "\xFF\xD8\xFF");

  EXPECT_NE(exportImage(folder_.File("view.bmp"), 100, 100), 0);
  EXPECT_NE(ErrorText(cad).find("view.bmp"), std::string::npos);
  EXPECT_NE(exportImage(folder_.File("empty.png"), 0, 100), 0);
  EXPECT_FALSE(std::filesystem::exists(folder_.File("empty.png")));
}

// A control with nothing open answers 0 for its industry. Open errors give the missing path in
// full. For broken XML the error names the file, and a numeric variable with a non-numeric value
// is reported as not a number.
TEST_F(FolvaneCADControlTest, OpenFailuresNameTheFile) {
  COleDispatchDriver& cad = Create(L"FolvaneCAD-X.DravoCtrl.1");
  std::wstring missing = Wide(folder_.File("designs/missing.kpx"));
  EXPECT_NE(Status(cad, kOpen, VTS_BSTR VTS_I2, missing.c_str(), short(1)), 0);
  EXPECT_EQ(ErrorText(cad), "Design file not found: " + folder_.File("designs/missing.kpx"));
  EXPECT_EQ(Status(cad, kIndustry, VTS_NONE), 0) << "nothing is open";

  std::wstring broken = Wide(folder_.Write("designs/broken.kpx", "<Design><Variable name=\"L\" value=\"1\"/>"));
  EXPECT_NE(Status(cad, kOpen, VTS_BSTR VTS_I2, broken.c_str(), short(1)), 0);
  EXPECT_NE(ErrorText(cad).find("broken.kpx"), std::string::npos);
  std::wstring wrong = Wide(folder_.Write("designs/wrong.kpx",
                                          "<Design><Variable name=\"L\" type=\"numeric\" "
                                          "value=\"long\"/></Design>"));
  EXPECT_NE(Status(cad, kOpen, VTS_BSTR VTS_I2, wrong.c_str(), short(1)), 0);
  EXPECT_NE(ErrorText(cad).find("not a number"), std::string::npos);
}

// An "@folder:name" reference fails until kDefaults sets the data folder. After that it resolves
// under root/projects. With "3:" it opens the -v3 file, and with "2:" it opens the plain one. A
// reference that finds nothing is quoted in the error.
TEST_F(FolvaneCADControlTest, DesignReferencesResolveUnderTheDataFolder) {
  folder_.Write("root/projects/Cartons/Box-12.kpx", "<Design name=\"plain\"/>");
  folder_.Write("root/projects/Cartons/Box-12-v3.kpx", "<Design name=\"version 3\"/>");
  COleDispatchDriver& cad = Create(L"FolvaneCAD-X.DravoCtrl.1");
  EXPECT_NE(Status(cad, kOpen, VTS_BSTR VTS_I2, L"@Cartons:Box-12", short(1)), 0) << "no data folder yet";
  Status(cad, kDefaults, VTS_BSTR, Wide(folder_.File("root")).c_str());
  EXPECT_EQ(Status(cad, kOpen, VTS_BSTR VTS_I2, L"@Cartons:3:Box-12", short(1)), 0) << ErrorText(cad);
  EXPECT_EQ(Text(cad, kEvalText, VTS_BSTR, L"#W$"), L"version 3");
  EXPECT_EQ(Status(cad, kOpen, VTS_BSTR VTS_I2, L"@Cartons:2:Box-12", short(1)), 0);
  EXPECT_EQ(Text(cad, kEvalText, VTS_BSTR, L"#W$"), L"plain");
  EXPECT_NE(Status(cad, kOpen, VTS_BSTR VTS_I2, L"@Cartons:Lid", short(1)), 0);
  EXPECT_NE(ErrorText(cad).find("@Cartons:Lid"), std::string::npos);
}

// A manufacturing file with three designs. Design C has ups 2, and its print item has ups 3 of its
// own. Design number 4 is refused because there are only three designs.
TEST_F(FolvaneCADControlTest, ManufacturingFilesNumberPrintItemsAcrossTheirDesigns) {
  std::wstring path = Wide(folder_.Write("sheet.MFG", R"(<Layout unit="mm" sheetWidth="1000" sheetHeight="700">
      <Design name="A" ups="4"><PrintItem name="A1"/><PrintItem name="A2"/></Design>
      <Design name="B"/>
      <Design name="C" ups="2"><PrintItem name="C1" ups="3"/></Design>
    </Layout>)"));
  COleDispatchDriver& cad = Create(L"FolvaneCAD-X.DravoCtrl.1");
  ASSERT_EQ(Status(cad, kOpen, VTS_BSTR VTS_I2, path.c_str(), short(1)), 0) << ErrorText(cad);
  QK_TXmlElement root = DocumentXml(cad);
  EXPECT_EQ(root.name.str(), "LAYOUT");
  ASSERT_EQ(root.children.size(), 3u);
  EXPECT_EQ(root.children[2].Attribute("name")->str(), "C");

  EXPECT_EQ(Number(cad, kEvalNumber, VTS_BSTR, L"#NDESIGNSA"), 3.0);
  EXPECT_EQ(Status(cad, kPrepareDesign, VTS_I4 VTS_BOOL, 3, true), 0);
  EXPECT_EQ(Text(cad, kEvalText, VTS_BSTR, L"#W$ + \" \" + #NUPD"), L"C 2");
  EXPECT_NE(Status(cad, kPrepareDesign, VTS_I4 VTS_BOOL, 4, true), 0);
  // A1 and A2 are 1 and 2, design B takes 3, C1 is 4.
  EXPECT_EQ(Status(cad, kCreatePrintItems, VTS_I4 VTS_BOOL, 4, true), 0);
  EXPECT_EQ(Text(cad, kEvalText, VTS_BSTR, L"#W$ + \":\" + #ITEM$ + \":\" + #NUPP"), L"C:C1:3");
  // Number 3 belongs to design B, which has no print item to create.
  EXPECT_NE(Status(cad, kCreatePrintItems, VTS_I4 VTS_BOOL, 3, true), 0);

  // Saved in inches, the sheet and the designs keep their size and ups.
  cad.InvokeHelper(kSetUnit, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I2, short(2));
  std::wstring copy = Wide(folder_.File("copy.MFG"));
  EXPECT_EQ(Status(cad, kSave, VTS_BSTR VTS_I2, copy.c_str(), short(1)), 0) << ErrorText(cad);
  EXPECT_EQ(Status(cad, kThumbnail, VTS_BSTR, Wide(folder_.File("sheet.png")).c_str()), 0) << ErrorText(cad);
  EXPECT_EQ(Head(folder_.File("sheet.png"), 4), "\x89PNG");
  // After the save in inches, the reopened file reports its unit as "inch". The sheet width is
  // 1000 / 25.4, and the ups counts are unchanged.
  ASSERT_EQ(Status(cad, kOpen, VTS_BSTR VTS_I2, copy.c_str(), short(1)), 0) << ErrorText(cad);
  root = DocumentXml(cad);
  EXPECT_EQ(root.Attribute("unit")->str(), "inch");
  EXPECT_NEAR(std::stod(root.Attribute("sheetWidth")->str()), 1000 / 25.4, 1e-9);
  EXPECT_EQ(root.children[0].Attribute("ups")->str(), "4");
  EXPECT_EQ(root.children[2].children[2].children[0].Attribute("ups")->str(), "3");
}

// The guarded Invoke rejects a bad call before any code of the control runs. A wrong argument
// count, a wrong argument type, an unknown id, and an id that exists only on the other flavour
// each give their own automation error.
TEST_F(FolvaneCADControlTest, WrongCallsAreAutomationErrors) {
  COleDispatchDriver& cad = OpenCarton();
  EXPECT_EQ(CodeOf([&] { Status(cad, kOpen, VTS_BSTR, L"x.kpx"); }), DISP_E_BADPARAMCOUNT)
      << "the conventional open takes a mode";
  EXPECT_EQ(CodeOf([&] { Status(cad, kSetBoard, VTS_I2, short(3)); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(CodeOf([&] { Status(cad, 999, VTS_NONE); }), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(
      CodeOf([&] { Status(cad, 1, VTS_BSTR VTS_BSTR VTS_BSTR VTS_I2 VTS_I2, L"", L"", L"", short(0), short(0)); }),
      DISP_E_MEMBERNOTFOUND)
      << "the login belongs to the enterprise control";
}

}  // namespace
