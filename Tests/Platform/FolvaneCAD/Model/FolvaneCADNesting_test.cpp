// The nesting geometry on its own: what fits a sheet, the placed block, the
// effective sheet and the values a manufacturing file answers, and the file
// keeping a placement.
#include <gtest/gtest.h>

#include "Model/FolvaneCADDocument.h"
#include "Model/FolvaneCADNesting.h"
#include "Model/FolvaneCADShape.h"
#include "TempFolder.h"

namespace {

using namespace FolvaneCAD;

// A 200 x 120 rectangle (cut), a crease across it and a 50 long perforation.
Design Blank(int industry = 2) {
  // Blank() takes an industry code so that callers can test how a one-up lies in a layout of a
  // given orientation; the design has one layer and one print item, so print item 1 is the only
  // one PlaceGrid accepts.
  Design design;
  design.name = "blank";
  design.industry = industry;
  design.layers = {Layer{"Print", true, {}}};
  design.printItems = {PrintItem{"Front", {1}, 1, {}}};
  // Lines without a final field are cut lines: LENTYPE(1) later counts their 640 per up. The
  // crease at y = 60 is type 2 and 200 long, and the perforation is type 3 and 50 long.
  design.SetLines({Line{0, 0, 200, 0, 0, {}}, Line{200, 0, 200, 120, 0, {}}, Line{200, 120, 0, 120, 0, {}},
                   Line{0, 120, 0, 0, 0, {}}, Line{0, 60, 200, 60, 0, {}, 2}, Line{20, 20, 70, 20, 1, {}, 3}});
  return design;
}

// A 200 x 120 blank of 19,200 whose reversed copy nests 40 into it along
// either axis: a body 160 x 80, a tab 100 x 40 above its left part and one
// 40 x 60 beside its lower right.
Design Tabbed() {
  Design design;
  design.name = "tabbed";
  // The last corner repeats the first, so the eight edges close the outline. Its area is 24,000
  // less 40 x 60 and 60 x 40, which is 19,200.
  const double corners[][2] = {{0, 0},    {200, 0},   {200, 60}, {160, 60}, {160, 80},
                               {100, 80}, {100, 120}, {0, 120},  {0, 0}};
  std::vector<Line> lines;
  // i + 1 < size pairs each corner with the next one, giving one line per edge.
  for (std::size_t i = 0; i + 1 < std::size(corners); ++i) {
    lines.push_back(Line{corners[i][0], corners[i][1], corners[i + 1][0], corners[i + 1][1], 0, {}});
  }
  // This type-2 line lies inside the outline, so it adds no area and does not break the closed cut
  // contour.
  lines.push_back(Line{0, 40, 160, 40, 0, {}, 2});
  design.SetLines(std::move(lines));
  return design;
}

// A 1000 x 700 sheet with margins of 10, columns 5 apart and rows 4 apart.
Layout Sheet(int nestCode = kStraightNest) {
  Layout layout;
  QK_TString error;
  // Both calls are EXPECTs rather than ASSERTs, so a refused sheet is reported but the layout is
  // still returned.
  EXPECT_TRUE(SetSheet(&layout, 1000, 700, Margins{10, 10, 10, 10}, &error)) << error;
  EXPECT_TRUE(SetNestData(&layout, nestCode, 5, 4, &error)) << error;
  return layout;
}

GridFit FitOfFirst(const Layout& layout) {
  GridFit fit;
  QK_TString error;
  // One-ups are numbered from 1: AddOneup returns 1 for the first design added.
  EXPECT_TRUE(FitOf(layout, 1, &fit, &error)) << error;
  return fit;
}

TEST(NestingGeometryTest, StraightFitsCountGapsAndMargins) {
  Layout layout = Sheet();
  QK_TString error;
  ASSERT_EQ(AddOneup(&layout, Blank(), &error), 1) << error;
  // The usable width is 1000 - 10 - 10 = 980 and the usable height is 700 - 10 - 10 = 680.
  GridFit fit = FitOfFirst(layout);
  // 980 wide: 4 x 200 + 3 x 5 = 815, a fifth needs 1020; 680 high: 5 x 120 + 4 x 4 = 616.
  EXPECT_EQ(fit.columns, 4);
  EXPECT_EQ(fit.rows, 5);

  // The last two margins come off the height: 640 - 14 - 14 = 612.
  ASSERT_TRUE(SetSheet(&layout, 1000, 640, Margins{10, 10, 14, 14}, &error));
  EXPECT_EQ(FitOfFirst(layout).rows, 4) << "five rows need 616 of 612";
  ASSERT_TRUE(SetSheet(&layout, 1000, 640, Margins{10, 10, 10, 14}, &error));
  EXPECT_EQ(FitOfFirst(layout).rows, 5) << "exactly 616 fits";
  // A zero height is refused, and so are margins of 50 + 50 that use up the whole width of 100.
  EXPECT_FALSE(SetSheet(&layout, 1000, 0, Margins{}, &error));
  EXPECT_FALSE(SetSheet(&layout, 100, 640, Margins{50, 50, 0, 0}, &error));
  EXPECT_EQ(error, QK_TString("The margins leave no room on a sheet of 100 x 640"));
  EXPECT_EQ(layout.sheetHeight, 640) << "a refused sheet changes nothing";
}

TEST(NestingGeometryTest, ReverseNestsSaveTheAllowanceOfEveryPairAndAlignNestsHalfOfIt) {
  Design design = Tabbed();
  design.nestX = 30;
  design.nestY = 40;
  QK_TString error;
  std::vector<GridFit> fits;
  // The loop walks every nest code from straight to reverse-column-align in order, so fits[k] is
  // the fit for code kStraightNest + k.
  for (int code = kStraightNest; code <= kReverseColumnAlignNest; ++code) {
    Layout layout = Sheet(code);
    ASSERT_EQ(AddOneup(&layout, design, &error), 1);
    fits.push_back(FitOfFirst(layout));
  }
  // Rows: 6 x 120 + 5 x 4 - 3 x 40 = 620 fits 680; aligned 6 need 680 - 20 + 60 = 680 too,
  // 7 need 804. Columns: 5 x 200 + 4 x 5 - 2 x 30 = 960 fits 980; aligned 990 does not.
  EXPECT_EQ(fits[0].rows, 5);
  EXPECT_EQ(fits[0].columns, 4);
  EXPECT_EQ(fits[1].rows, 6);
  EXPECT_EQ(fits[1].columns, 4) << "a reverse-row nest saves nothing across";
  EXPECT_EQ(fits[2].rows, 5);
  EXPECT_EQ(fits[2].columns, 5);
  EXPECT_EQ(fits[3].rows, 6);
  EXPECT_EQ(fits[4].columns, 4);

  Layout layout = Sheet(kReverseRowNest);
  ASSERT_EQ(AddOneup(&layout, design, &error), 1);
  // The arguments are one-up 1, print item 0, 2 rows and 1 column.
  ASSERT_TRUE(PlaceGrid(&layout, 1, 0, 2, 1, false, &error)) << error;
  std::vector<PlacedCopy> copies = PlacedCopies(layout);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].degrees, 0);
  EXPECT_EQ(copies[1].degrees, 180) << "the second row is reversed";
  // The reversed second row moves up by 120 + 4 - 40 = 84, so the pair's block is 204 high.
  EXPECT_DOUBLE_EQ(copies[1].y - copies[0].y, 120 + 4 - 40);
  EXPECT_DOUBLE_EQ(BlockSize(layout).height, 2 * 120 + 4 - 40);
}

// An allowance that would make a reversed pair overlap is cut to where
// their outlines touch. Which sides meet depends on the turn: turned half
// way round, the tabbed blank's flat sides face its reversed neighbours and
// nothing is saved. A rectangle's allowance is cut to nothing.
TEST(NestingGeometryTest, AnAllowanceIsCutToWhatKeepsTheReversedBlanksApart) {
  // Both allowances here exceed what the outline allows, so the expected savings of 40 or 0 show
  // where they are cut.
  Design design = Tabbed();
  design.nestX = 90;
  design.nestY = 70;
  QK_TString error;
  struct Case {
    int rotation;
    double alongRows;
    double alongColumns;
  };
  // Each case gives the rotation and the allowance actually saved between rows and between
  // columns.
  for (const Case& c : {Case{0, 40, 40}, Case{90, 40, 0}, Case{180, 0, 0}, Case{270, 0, 40}}) {
    for (int code : {kReverseRowNest, kReverseColumnNest}) {
      Layout layout = Sheet(code);
      ASSERT_EQ(AddOneup(&layout, design, &error), 1);
      ASSERT_TRUE(SetRotation(&layout, c.rotation, &error));
      // Copies come in row order: in the 2 x 2 grid copies[1] is the next column and copies[2] is
      // the next row.
      ASSERT_TRUE(PlaceGrid(&layout, 1, 0, 2, 2, true, &error)) << error;
      std::vector<PlacedCopy> copies = PlacedCopies(layout);
      ASSERT_EQ(copies.size(), 4u);
      // The cell size is taken at the case's rotation, so a quarter turn swaps width and height
      // before the gap is added.
      Size cell = OneupSize(layout.designs[0], c.rotation);
      if (code == kReverseRowNest) {
        EXPECT_NEAR(copies[2].y - copies[0].y, cell.height + 4 - c.alongRows, 2e-4) << c.rotation;
      } else {
        EXPECT_NEAR(copies[1].x - copies[0].x, cell.width + 5 - c.alongColumns, 2e-4) << c.rotation;
      }
    }
  }

  Design rectangle = Blank();
  rectangle.nestY = 30;
  Layout layout = Sheet(kReverseRowNest);
  ASSERT_EQ(AddOneup(&layout, rectangle, &error), 1);
  ASSERT_TRUE(PlaceGrid(&layout, 1, 0, 2, 1, false, &error));
  // For the plain rectangle the 30 is cut to nothing: 2 x 120 + 4 = 244.
  EXPECT_DOUBLE_EQ(BlockSize(layout).height, 2 * 120 + 4);
}

// Scrap counts the blank inside the cut contour, not the rectangle around
// it, and never falls below what the blanks leave however much allowance a
// design declares.
TEST(NestingGeometryTest, ScrapIsTheSheetLessTheBlanksInsideTheCutContours) {
  Design design = Tabbed();
  // A nestY of 500 is cut to the 40 that the outline allows, so scrap cannot go below what the
  // blanks leave.
  design.nestY = 500;
  Document document(Sheet(kReverseRowNest), "sheet.MFG");
  Layout& layout = *document.layout();
  QK_TString error;
  ASSERT_EQ(AddOneup(&layout, design, &error), 1);
  ASSERT_TRUE(PlaceGrid(&layout, 1, 0, 4, 1, false, &error)) << error;
  ASSERT_TRUE(SetTrim(&layout, 1, 1, &error));
  // Lookup is dereferenced without a check, so every name passed in must resolve.
  auto number = [&](const char* name) { return document.Lookup(name)->number; };
  // Two pairs of rows, each 120 + 4 + 120 - 40, with 4 between them.
  EXPECT_NEAR(number("#SHTSIZEY"), 10 + 2 * 204 + 4 + 10, 4e-4);
  // The trimmed sheet is 200 + 10 + 10 = 220 wide and 432 high. Four blanks of 19,200 leave about
  // 19.2 percent.
  EXPECT_NEAR(number("#WASTEHSHT"), 100 * (1 - 4 * 19200.0 / (220 * number("#SHTSIZEY"))), 1e-6);
  // With design 1 focused, #AREA answers the blank inside its cut contour rather than the 24,000
  // of its rectangle.
  ASSERT_TRUE(document.FocusDesign(1));
  EXPECT_EQ(number("#AREA"), 19200);
  EXPECT_EQ(number("#MANSIZEX"), 200) << "sizes stay those of the rectangle";
}

// The blank of a design: the area of its cut contour less the holes cut
// out of it; the rectangle when no cut lines close; computed again when the
// lines change.
TEST(NestingGeometryTest, TheBlankAreaFollowsTheClosedCutLines) {
  Design design = Tabbed();
  EXPECT_EQ(design.Shape().BlankArea(), 19200);
  std::vector<Line> lines = design.lines();
  // A window of 20 x 10, its sides in another order and direction.
  lines.push_back(Line{20, 10, 40, 10, 0, {}});
  lines.push_back(Line{20, 20, 20, 10, 0, {}});
  lines.push_back(Line{40, 10, 40, 20, 0, {}});
  lines.push_back(Line{40, 20, 20, 20, 0, {}});
  design.SetLines(lines);
  EXPECT_EQ(design.Shape().BlankArea(), 19200 - 200);

  // Removing the window and the bottom edge leaves an open outline, so the area falls back to the
  // 200 x 120 extent of the remaining lines.
  lines.erase(lines.end() - 4, lines.end());
  lines.erase(lines.begin());  // the outline no longer closes
  design.SetLines(lines);
  EXPECT_EQ(design.Shape().BlankArea(), 200 * 120) << "the rectangle around the lines";
  EXPECT_FALSE(design.Shape().HasContour());

  Design crossing;
  // The first and third lines cross each other, so the bow tie gives no contour and the area is
  // again the bounding rectangle.
  crossing.SetLines({Line{0, 0, 100, 100, 0, {}}, Line{100, 100, 100, 0, 0, {}}, Line{100, 0, 0, 100, 0, {}},
                     Line{0, 100, 0, 0, 0, {}}});
  EXPECT_FALSE(crossing.Shape().HasContour()) << "a contour that crosses itself is none";
  EXPECT_EQ(crossing.Shape().BlankArea(), 100 * 100);

  design.SetUnit(Unit::kInch);
  EXPECT_NEAR(design.LineExtent().Width(), 200 / 25.4, 1e-12) << "a new unit is a new shape";
}

TEST(NestingGeometryTest, OneupsAddedAcrossTheLayoutsOrientationLieTurned) {
  Layout layout = Sheet();
  // The industry passed to Blank decides whether the one-up lies turned against the horizontal
  // layout.
  layout.orientation = kHorizontal;
  QK_TString error;
  ASSERT_EQ(AddOneup(&layout, Blank(kVertical), &error), 1);
  ASSERT_EQ(AddOneup(&layout, Blank(kHorizontal), &error), 2);
  EXPECT_TRUE(layout.designs[0].placement.turned);
  EXPECT_FALSE(layout.designs[1].placement.turned);
  Size turned = OneupSize(layout.designs[0], 0);
  EXPECT_EQ(turned.width, 120);
  EXPECT_EQ(turned.height, 200);
  // An eighth column would need 8 x 120 + 7 x 5 = 995, which exceeds 980.
  EXPECT_EQ(FitOfFirst(layout).columns, 7) << "7 x 120 + 6 x 5 = 870";

  // -90 is stored as 270. The refused 45 then leaves the pending rotation at 270.
  ASSERT_TRUE(SetRotation(&layout, -90, &error));
  EXPECT_EQ(layout.pendingRotation, 270);
  EXPECT_EQ(FitOfFirst(layout).columns, 4) << "a further quarter turn brings it back to 200 wide";
  EXPECT_FALSE(SetRotation(&layout, 45, &error));
  EXPECT_EQ(error, QK_TString("The rotation 45 is not a multiple of 90 degrees"));
  EXPECT_EQ(layout.pendingRotation, 270);
}

TEST(NestingGeometryTest, GridsAreRefusedWhenTheyDoNotFitAndLeaveThePlacementAsItWas) {
  Layout layout = Sheet();
  QK_TString error;
  ASSERT_EQ(AddOneup(&layout, Blank(), &error), 1);
  // A grid of 3 rows and 2 columns on print item 1 gives 6 ups, which the refused calls below must
  // not change.
  ASSERT_TRUE(PlaceGrid(&layout, 1, 1, 3, 2, false, &error));
  EXPECT_FALSE(PlaceGrid(&layout, 1, 1, 6, 2, false, &error));
  EXPECT_EQ(error, QK_TString("6 rows and 2 columns do not fit: at most 5 rows and 4 columns fit the sheet"));
  // This call is refused because Blank has only one print item, so print item 2 does not exist.
  EXPECT_FALSE(PlaceGrid(&layout, 1, 2, 1, 1, false, &error));
  EXPECT_FALSE(PlaceGrid(&layout, 2, 0, 1, 1, false, &error));
  EXPECT_EQ(error, QK_TString("No one-up 2 (the layout has 1 one-ups)"));
  EXPECT_EQ(layout.designs[0].placement.rows, 3);
  EXPECT_EQ(layout.designs[0].ups, 6);

  // A design without lines is not added: AddOneup returns 0 and the one-up count stays at 1.
  Design empty;
  EXPECT_EQ(AddOneup(&layout, empty, &error), 0);
  EXPECT_EQ(layout.designs.size(), 1u);
}

TEST(NestingGeometryTest, TrimmingShrinksTheEffectiveSheetToTheBlockAndItsMargins) {
  Document document(Sheet(), "sheet.MFG");
  Layout& layout = *document.layout();
  QK_TString error;
  ASSERT_EQ(AddOneup(&layout, Blank(), &error), 1);
  ASSERT_TRUE(PlaceGrid(&layout, 1, 0, 3, 2, false, &error));
  auto number = [&](const char* name) { return document.Lookup(name)->number; };
  // Block: 2 x 200 + 5 across, 3 x 120 + 2 x 4 along.
  EXPECT_EQ(number("#MANSIZEX"), 405);
  EXPECT_EQ(number("#CUTSIZEY"), 368);
  EXPECT_EQ(number("#SHTSIZEX"), 1000);
  EXPECT_EQ(number("#NCROSS"), 2);
  EXPECT_EQ(number("#NBACK"), 3);
  EXPECT_EQ(number("#NUP"), 6);

  // Trim flags are 0 or 1, so a value of 2 is refused.
  EXPECT_FALSE(SetTrim(&layout, 2, 0, &error));
  // The first flag trims the height and the second the width: here only the width shrinks, to 405
  // + 10 + 10 = 425.
  ASSERT_TRUE(SetTrim(&layout, 0, 1, &error));
  EXPECT_EQ(number("#SHTSIZEX"), 425);
  EXPECT_EQ(number("#SHTSIZEY"), 700);
  // Trimming both gives a height of 368 + 20 = 388. With no design focused, #AREA is the effective
  // sheet.
  ASSERT_TRUE(SetTrim(&layout, 1, 1, &error));
  EXPECT_EQ(number("#SHTSIZEY"), 388);
  EXPECT_EQ(number("#AREA"), 425 * 388);
  EXPECT_NEAR(number("#WASTEHSHT"), 100 * (1 - 6 * 200.0 * 120 / (425 * 388)), 1e-9);

  // After the reset the sheet is back to 1000 wide, there are no ups, and scrap is the whole
  // sheet.
  ResetNesting(&layout);
  EXPECT_EQ(number("#SHTSIZEX"), 1000) << "a reset drops the options with the one-ups";
  EXPECT_EQ(number("#NUP"), 0);
  EXPECT_EQ(number("#WASTEHSHT"), 100);
}

TEST(NestingGeometryTest, ExpressionsOfAManufacturingFileReadTheLayoutFirst) {
  Layout layout = Sheet();
  layout.diePress = "Press A";
  layout.SetVariable("LAY.SHT1.SIZEX", Value::Number(1020));
  // The stored 1 answers #MANSIZEX instead of the block width computed from the grid.
  layout.SetVariable("#MANSIZEX", Value::Number(1));  // a file may hold anything; the layout's own comes first
  QK_TString error;
  ASSERT_EQ(AddOneup(&layout, Blank(), &error), 1);
  ASSERT_TRUE(PlaceGrid(&layout, 1, 0, 2, 3, false, &error));
  Document document(std::move(layout), "sheet.MFG");
  auto evaluate = [&](const char* expression) {
    // Evaluate resolves names and functions only through these two callbacks, so focus changes on
    // the document alter the answers.
    return Evaluate(
        expression, [&](const QK_TString& name) { return document.Lookup(name); },
        [&](const QK_TString& name, const std::vector<Value>& arguments, QK_TString* refusal) {
          return document.CallFunction(name, arguments, refusal);
        });
  };
  // A layout variable is readable by name: 1020 / 2 = 510.
  EXPECT_EQ(evaluate("LAY.SHT1.SIZEX / 2").value.number, 510);
  EXPECT_EQ(evaluate("LAY.UNIT$ + #DPRSNAME$").value.text, QK_TString("MPress A"));
  // There are 2 rows x 3 columns = 6 ups, and each up's cut outline is 640. Function names are not
  // case sensitive, and a type that no line has sums to 0.
  EXPECT_EQ(evaluate("LENTYPE(1)").value.number, 6 * 640) << "the cut outline of every up";
  EXPECT_EQ(evaluate("LENTYPE(1 + 1) + lentype(3)").value.number, 6 * 200 + 6 * 50);
  EXPECT_EQ(evaluate("LENTYPE(7)").value.number, 0);
  EXPECT_EQ(evaluate("LENTYPE(\"x\")").error, QK_TString("LENTYPE takes one line type, a whole number from 0 to 1000"));
  EXPECT_EQ(evaluate("AREA(2)").error, QK_TString("Unknown function: AREA"));
  EXPECT_EQ(evaluate("#MANSIZEX").value.number, 1);

  // Once design 1 is focused, LENTYPE counts that design's own lines once, and #W$ + #NUPD joins
  // its name with its 6 ups.
  ASSERT_TRUE(document.FocusDesign(1));
  EXPECT_EQ(evaluate("LENTYPE(2)").value.number, 200) << "the focused design's own lines";
  EXPECT_EQ(evaluate("#W$ + #NUPD").value.text, QK_TString("blank6"));
  EXPECT_EQ(evaluate("#AREA").value.number, 200 * 120);
  document.ReleaseFocus();
  // Releasing focus brings #AREA back to the untrimmed sheet, 1000 x 700.
  EXPECT_EQ(evaluate("#AREA").value.number, 1000 * 700);
}

TEST(NestingGeometryTest, TheFileKeepsThePlacementAndTheLayoutsSettings) {
  Design design = Blank();
  design.nestY = 12.5;
  Layout layout = Sheet(kReverseRowNest);
  layout.orientation = kVertical;
  layout.diePress = "Press A";
  layout.SetVariable("LAY.FIL1.TIME$", Value::Text("12"));
  layout.SetVariable("DPRS.MINW", Value::Number(500));
  QK_TString error;
  ASSERT_EQ(AddOneup(&layout, design, &error), 1);
  ASSERT_TRUE(SetRotation(&layout, 180, &error));
  ASSERT_TRUE(PlaceGrid(&layout, 1, 1, 3, 2, true, &error));
  ASSERT_TRUE(SetPosition(&layout, 4, &error));
  ASSERT_TRUE(SetTrim(&layout, 1, 0, &error));

  TempFolder folder;
  // The document is built from a copy of the layout with no path; Save gives it its file.
  Document written(layout, "");
  ASSERT_TRUE(written.Save(QK_TString(folder.File("nest.MFG")), &error)) << error;
  std::unique_ptr<Document> read = Document::Load(QK_TString(folder.File("nest.MFG")), &error);
  ASSERT_NE(read, nullptr) << error;
  const Layout& back = *read->layout();
  EXPECT_EQ(back.margins.top, 10);
  EXPECT_EQ(back.nestCode, kReverseRowNest);
  EXPECT_EQ(back.gapX, 5);
  EXPECT_EQ(back.orientation, kVertical);
  EXPECT_EQ(back.position, 4);
  EXPECT_TRUE(back.trimHeight);
  EXPECT_FALSE(back.trimWidth);
  EXPECT_EQ(back.diePress, QK_TString("Press A"));
  // The lookup is written in lower case while the variable was set in upper case, so names match
  // regardless of case.
  EXPECT_EQ(back.FindVariable("lay.fil1.time$")->value.text, QK_TString("12"));
  ASSERT_EQ(back.designs.size(), 1u);
  const EmbeddedDesign& oneup = back.designs[0];
  EXPECT_EQ(oneup.placement.rows, 3);
  EXPECT_EQ(oneup.placement.columns, 2);
  EXPECT_EQ(oneup.placement.printItem, 1);
  EXPECT_EQ(oneup.placement.rotation, 180);
  EXPECT_TRUE(oneup.placement.turned) << "added vertically, a folding carton lies turned";
  EXPECT_EQ(oneup.ups, 6);
  EXPECT_EQ(oneup.design.nestY, 12.5);
  // The crease keeps its line type 2 through the write and read.
  EXPECT_EQ(oneup.design.lines()[4].type, 2);
  EXPECT_EQ(BlockSize(back).height, BlockSize(layout).height);
  EXPECT_EQ(read->Lookup("#SHTSIZEY")->number, written.Lookup("#SHTSIZEY")->number);

  // In inches every length of the layout keeps its size.
  read->SetUnit(Unit::kInch);
  EXPECT_NEAR(read->Lookup("DPRS.MINW")->number, 500 / 25.4, 1e-9);
  EXPECT_NEAR(read->Lookup("#SHTSIZEY")->number, written.Lookup("#SHTSIZEY")->number / 25.4, 1e-9);
  EXPECT_NEAR(read->layout()->designs[0].design.nestY, 12.5 / 25.4, 1e-12);
}

TEST(NestingGeometryTest, BrokenPlacementsInAFileAreRefusedWithTheirLine) {
  TempFolder folder;
  QK_TString error;
  std::string path =
      folder.Write("bad.MFG", "<Layout>\n  <Design rows=\"2\"><Line x2=\"1\" y2=\"1\"/></Design>\n</Layout>");
  EXPECT_EQ(Document::Load(QK_TString(path), &error), nullptr);
  EXPECT_NE(error.Find("line 2: a grid of 2 rows and 0 columns cannot be placed"), QK_TString::npos) << error;
  // A nestCode the loader does not accept is refused, and the error names the attribute.
  path = folder.Write("bad.MFG", "<Layout nestCode=\"6\"/>");
  EXPECT_EQ(Document::Load(QK_TString(path), &error), nullptr);
  EXPECT_NE(error.Find("nestCode"), QK_TString::npos) << error;
}

}  // namespace
