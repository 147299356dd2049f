// The stand-in's one drawing path: what a document's picture shows and the
// PDF, PNG and JPEG files it becomes; and where outputs without a file go.
#include <filesystem>

#include <gtest/gtest.h>

#include "../FolvaneCADPictureFiles.h"
#include "Model/FolvaneCADDocument.h"
#include "Output/FolvaneCADDrawing.h"
#include "Output/FolvaneCADSpool.h"
#include "TempFolder.h"

namespace {

using namespace FolvaneCAD;

// Width and height in pixels of the square test images; every ink probe below is a small box in
// this grid.
constexpr int kSide = 300;
// A 100 x 100 square on the base layer fills the picture with a 5 % margin.
constexpr int kFrameX = 15;
// The frame spans pixels 15 to 285, which is 270 wide, so the design's middle lands at 15 + 270 /
// 2 = 150, the same as kSide / 2.
constexpr int kCentre = kSide / 2;

// A square frame on the base layer, its diagonal on layer 1 and a
// horizontal line at a quarter of its height on layer 2; print item Front
// shows layer 1, Back layer 2.
Design FramedDesign() {
  Design design;
  design.name = "box";
  // layers[0] is layer 1 and layers[1] is layer 2; the base layer 0 has no entry here, so the
  // diagonal is switched off through layers[0].
  design.layers = {Layer{"Front artwork", true, {}}, Layer{"Back artwork", true, {}}};
  // SetCurrentPrintItem counts from 1, so item 1 is Front and item 2 is Back.
  design.printItems = {PrintItem{"Front", {1}, 1, {}}, PrintItem{"Back", {2}, 1, {}}};
  // Each Line is x1, y1, x2, y2 and then its layer: four frame edges on 0, the diagonal on 1 and
  // the y = 25 line on 2.
  design.SetLines({Line{0, 0, 100, 0, 0, {}}, Line{100, 0, 100, 100, 0, {}}, Line{100, 100, 0, 100, 0, {}},
                   Line{0, 100, 0, 0, 0, {}}, Line{0, 0, 100, 100, 1, {}}, Line{0, 25, 100, 25, 2, {}}});
  return design;
}

// Each test gets its own TempFolder; the refusal test needs it to stay empty, so the helpers write
// only the files a test names.
class PictureTest : public ::testing::Test {
 protected:
  // The document drawn into a PNG (or JPEG) of kSide x kSide and read back.
  Pixels Draw(const Document& document, const char* name = "picture.png") {
    std::string path = folder_.File(name);
    QK_TString error;
    // The file name decides between PNG and JPEG, upper-case extensions included; a failed write
    // is recorded with its error, and the path is read back anyway.
    EXPECT_TRUE(WriteImage(Picture{DrawDocument(document), {}}, kSide, kSide, 90, QK_TString(path), &error)) << error;
    return ReadPixels(path);
  }

  // Probes a small box around pixel (150, 150), where only the diagonal passes: the frame edges
  // lie at 15 and 285, and the layer 2 line lies at row 218.
  static bool DiagonalShows(const Pixels& pixels) {
    return pixels.AnyInk(kCentre - 3, kCentre - 3, kCentre + 3, kCentre + 3);
  }
  // Probes the frame's left edge at x = 15 halfway up; the diagonal is at x = 150 on that row, so
  // only the base layer can ink this box.
  static bool FrameShows(const Pixels& pixels) {
    return pixels.AnyInk(kFrameX - 2, kCentre - 3, kFrameX + 3, kCentre + 3);
  }

  TempFolder folder_;
};

TEST_F(PictureTest, ImagesHaveTheAskedSizeAndInkWhereTheLinesAre) {
  Document document(FramedDesign(), "box.kpx");
  for (const char* name : {"box.png", "box.JPG"}) {
    Pixels pixels = Draw(document, name);
    ASSERT_EQ(pixels.width, kSide) << name;
    ASSERT_EQ(pixels.height, kSide) << name;
    EXPECT_TRUE(FrameShows(pixels)) << name;
    EXPECT_TRUE(DiagonalShows(pixels)) << name;
    EXPECT_FALSE(pixels.AnyInk(0, 0, kFrameX - 3, kFrameX - 3)) << name << ": the margin stays white";
    // Design y grows upward, so the diagonal runs from bottom left to top right: at x = 170 it is
    // at row 130, which leaves this box right of and below the centre white.
    EXPECT_FALSE(pixels.AnyInk(kCentre + 20, kCentre + 20, kCentre + 40, kCentre + 40)) << name;
  }
  // A size that is not square is kept as asked, 320 by 200.
  std::string wide = folder_.File("wide.png");
  QK_TString error;
  ASSERT_TRUE(WriteImage(Picture{DrawDocument(document), {}}, 320, 200, 90, QK_TString(wide), &error)) << error;
  Pixels pixels = ReadPixels(wide);
  EXPECT_EQ(pixels.width, 320);
  EXPECT_EQ(pixels.height, 200);
}

TEST_F(PictureTest, LinesOfLayersThatAreOffOrOutsideThePrintItemAreNotDrawn) {
  Document document(FramedDesign(), "box.kpx");
  Pixels all = Draw(document);
  // The diagonal runs through the middle of the pixel left of the centre.
  EXPECT_TRUE(all.IsRed(kCentre - 1, kCentre)) << "layer 1 in its own colour";

  // Switching off layer 1 must hide only the diagonal, while the frame on layer 0 stays.
  document.CurrentDesign()->layers[0].on = false;
  Pixels layerOff = Draw(document);
  EXPECT_FALSE(DiagonalShows(layerOff));
  EXPECT_TRUE(FrameShows(layerOff)) << "the base layer is always drawn";

  // Layer 1 is switched back on first, so a missing diagonal on Back can only come from the print
  // item.
  document.CurrentDesign()->layers[0].on = true;
  document.SetCurrentPrintItem(2);
  Pixels back = Draw(document);
  EXPECT_FALSE(DiagonalShows(back)) << "layer 1 is not part of print item Back";
  // Rows count downward from the frame's bottom edge at 285: y = 25 is a quarter of the 270-pixel
  // square up, so 285 - 270 / 4 = 285 - 67 = 218 with integer division.
  int quarter = kSide - kFrameX - 270 / 4;
  EXPECT_TRUE(back.AnyInk(kCentre - 3, quarter - 3, kCentre + 3, quarter + 3)) << "layer 2 is";
  document.SetCurrentPrintItem(1);
  EXPECT_TRUE(DiagonalShows(Draw(document)));
}

TEST_F(PictureTest, TheCaptionIsTextUnderTheDrawing) {
  Picture picture{{Segment{0, 0, 100, 0, {}}}, {}};
  std::string plain = folder_.File("plain.png");
  std::string captioned = folder_.File("captioned.png");
  QK_TString error;
  ASSERT_TRUE(WriteImage(picture, 400, kSide, 90, QK_TString(plain), &error)) << error;
  picture.caption = {"Output: card"};
  ASSERT_TRUE(WriteImage(picture, 400, kSide, 90, QK_TString(captioned), &error)) << error;
  // The band is the bottom 16 rows, 284 to 300; only the captioned image may put ink in their left
  // half, x 0 to 200.
  int band = kSide - 16;
  EXPECT_FALSE(ReadPixels(plain).AnyInk(0, band, 200, kSide));
  EXPECT_TRUE(ReadPixels(captioned).AnyInk(0, band, 200, kSide));
}

TEST_F(PictureTest, APdfIsOnePageTitledByTheCaption) {
  std::string path = folder_.File("card.pdf");
  Picture picture{DrawDocument(Document(FramedDesign(), "box.kpx")), {"Design: box", "Output: card"}};
  QK_TString error;
  ASSERT_TRUE(WritePicture(picture, PictureFormat::kPdf, 842, 595, 90, QK_TString(path), &error)) << error;
  std::string pdf = FileBytes(path);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_EQ(PdfPageCount(pdf), 1);
  // The two caption lines are joined with " - " into the PDF's title entry.
  EXPECT_NE(pdf.find("/Title (Design: box - Output: card)"), std::string::npos);
  // PictureFormatOf judges only the extension and ignores its case; .tif has no writer.
  EXPECT_EQ(PictureFormatOf("a/Card.PDF"), PictureFormat::kPdf);
  EXPECT_EQ(PictureFormatOf("a/card.jpeg"), PictureFormat::kJpeg);
  EXPECT_EQ(PictureFormatOf("a/card.tif"), PictureFormat::kUnsupported);
}

TEST_F(PictureTest, RefusedPicturesLeaveNoFile) {
  Picture picture{{Segment{0, 0, 1, 1, {}}}, {}};
  QK_TString error;
  // WriteImage writes only PNG and JPEG, so a .pdf name is refused and the error names the file.
  EXPECT_FALSE(WriteImage(picture, 100, 100, 90, QK_TString(folder_.File("x.pdf")), &error))
      << "the image exports write no PDF";
  EXPECT_NE(error.Find("x.pdf"), QK_TString::npos) << error;
  // A zero width is refused, and so is the 20000-pixel width on the next line.
  EXPECT_FALSE(WritePicture(picture, PictureFormat::kPng, 0, 100, 90, QK_TString(folder_.File("x.png")), &error));
  EXPECT_FALSE(WritePicture(picture, PictureFormat::kJpeg, 20000, 100, 90, QK_TString(folder_.File("x.jpg")), &error));
  std::string missing = folder_.File("no/such/folder/x.png");
  // WritePicture does not create missing folders, and the error quotes the full path.
  EXPECT_FALSE(WritePicture(picture, PictureFormat::kPng, 10, 10, 90, QK_TString(missing), &error));
  EXPECT_NE(error.Find(QK_TString(missing)), QK_TString::npos) << error;
  // None of the four refusals left a file, not even an empty or partial one.
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

TEST(SpoolTest, EachOutputGetsTheNextFreeNumberOfItsName) {
  TempFolder folder;
  Spool spool;
  QK_TString path;
  QK_TString error;
  ASSERT_TRUE(spool.NextFile(QK_TString(folder.path()), "card", &path, &error)) << error;
  // The path is the data folder's spool subfolder plus the name, a dash, a number counting from 1
  // and .pdf; the call also creates the spool folder.
  EXPECT_EQ(path.str(), folder.File("spool/card-1.pdf"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("spool")));
  ASSERT_TRUE(spool.NextFile(QK_TString(folder.path()), "card", &path, &error));
  EXPECT_EQ(path.str(), folder.File("spool/card-1.pdf")) << "the number is taken by a file, not by a call";
  folder.Write("spool/card-1.pdf", "%PDF-");
  folder.Write("spool/card-2.pdf", "%PDF-");
  ASSERT_TRUE(spool.NextFile(QK_TString(folder.path()), "card", &path, &error));
  // With 1 and 2 taken by files, the next number is 3.
  EXPECT_EQ(path.str(), folder.File("spool/card-3.pdf"));
  ASSERT_TRUE(spool.NextFile(QK_TString(folder.path()), "sheet: a/b", &path, &error));
  // The colon and the slash become underscores while the blank stays, so "sheet: a/b" gives sheet_
  // a_b-1.pdf.
  EXPECT_EQ(path.str(), folder.File("spool/sheet_ a_b-1.pdf"));

  // A file named blocked stands where the data folder should be, so the spool folder cannot be
  // made and the error mentions spool.
  folder.Write("blocked", "a file where the data folder should be");
  EXPECT_FALSE(spool.NextFile(QK_TString(folder.File("blocked")), "card", &path, &error));
  EXPECT_NE(error.Find("spool"), QK_TString::npos) << error;
}

// A spool that finds earlier runs' files takes the first number after them,
// and then counts on from the numbers it gave rather than looking at the
// files before them again.
TEST(SpoolTest, ASpoolStartsAfterTheFilesOfEarlierRunsAndCountsOnFromItsOwn) {
  TempFolder folder;
  for (int n = 1; n <= 37; ++n) folder.Write("spool/card-" + std::to_string(n) + ".pdf", "%PDF-");
  Spool spool;
  QK_TString path;
  QK_TString error;
  ASSERT_TRUE(spool.NextFile(QK_TString(folder.path()), "card", &path, &error)) << error;
  EXPECT_EQ(path.str(), folder.File("spool/card-38.pdf"));
  folder.Write("spool/card-38.pdf", "%PDF-");
  // Removing card-1 does not bring 1 back: the spool goes on from 38 to 39.
  std::filesystem::remove(folder.File("spool/card-1.pdf"));
  ASSERT_TRUE(spool.NextFile(QK_TString(folder.path()), "card", &path, &error));
  EXPECT_EQ(path.str(), folder.File("spool/card-39.pdf"));
  folder.Write("spool/card-39.pdf", "%PDF-");
  // Another run wrote 39 and 40, so the spool skips both and gives 41.
  folder.Write("spool/card-40.pdf", "%PDF-");
  ASSERT_TRUE(spool.NextFile(QK_TString(folder.path()), "card", &path, &error));
  EXPECT_EQ(path.str(), folder.File("spool/card-41.pdf")) << "a file another run wrote meanwhile is skipped";

  // A fresh Spool must also give a number that no file has yet; only that is checked, whichever
  // number it picks.
  ASSERT_TRUE(Spool().NextFile(QK_TString(folder.path()), "card", &path, &error));
  EXPECT_FALSE(std::filesystem::exists(path.str())) << path;
}

}  // namespace
