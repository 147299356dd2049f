// The run's record of its files: reservations, "_N" names and the names
// the ticket gives.
#include "DeliveredLocations.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class DeliveredLocationsTest : public ::testing::Test {
 protected:
  TempFolder folder;
  CAD::DeliveredLocations record;

  QK_TURL At(const std::string& name) const { return QK_TURL::FromLocalPath(QK_TString(folder.File(name))); }
  // The name the next writer of `name` gets, written.
  std::string Write(const std::string& name) {
    CAD::Reservation reservation = record.Reserve(At(name));
    std::ofstream(reservation.Location().LocalName().str()) << "written";
    EXPECT_TRUE(reservation.Written());
    return reservation.Location().FileName().str();
  }
};

TEST_F(DeliveredLocationsTest, EachWriterGetsANameNoOtherOutputOfTheRunHolds) {
  std::filesystem::create_directories(folder.File("sub"));
  record.BeginInput(3);
  record.HoldNames({At("A_3.pdf")});
  EXPECT_EQ(Write("A.pdf"), "A.pdf") << "a free name is itself";
  EXPECT_EQ(Write("A.pdf"), "A_4.pdf") << "from the input's position, past a name the ticket gives";
  EXPECT_EQ(Write("A_3.pdf"), "A_3.pdf") << "a name the ticket gives holds its own output";
  EXPECT_EQ(Write("A.pdf"), "A_5.pdf");
  EXPECT_EQ(Write("./sub/../A.pdf"), "A_6.pdf") << "one place spelled two ways";
  record.BeginInput(4);
  EXPECT_EQ(Write("B.pdf"), "B.pdf");
  EXPECT_EQ(Write("B.pdf"), "B_4.pdf");
}

// A name as long as the file system takes keeps fitting with its "_N": the
// part before the extension gives way, never splitting a UTF-8 character,
// and a name that is not UTF-8 (Latin-1) exactly as far as it must. Only a
// suffix makes a name give way.
TEST_F(DeliveredLocationsTest, ANameWithItsSuffixStillFits) {
  const struct {
    std::string stem, shortened;  // 251 bytes, 255 with ".pdf"; the stem of its "_1" name
  } cases[] = {
      {std::string(251, 'n'), std::string(249, 'n')},
      {std::string(249, 'w') + "\xC3\xA9", std::string(249, 'w')},               // "é" after the cut
      {std::string(248, 'w') + "\xC3\xA9" + "w", std::string(248, 'w')},         // "é" across the cut
      {std::string(247, 'w') + "\xE2\x82\xAC" + "w", std::string(247, 'w')},     // "€" across the cut
      {std::string(248, 'l') + "\xB0\xB1\xB5", std::string(248, 'l') + "\xB0"},  // Latin-1 "°±µ"
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Write(c.stem + ".pdf"), c.stem + ".pdf");
    EXPECT_EQ(Write(c.stem + ".pdf"), c.shortened + "_1.pdf");
  }
  const QK_TURL tooLong = At(std::string(300, 'n') + ".pdf");
  EXPECT_EQ(CAD::DeliveredLocations::WithSuffix(tooLong, QK_TString()).LocalName(), tooLong.LocalName());
}

TEST_F(DeliveredLocationsTest, ANameIsGivenBackUnlessItsFileWasWritten) {
  try {
    CAD::Reservation reservation = record.Reserve(At("A.pdf"));
    throw std::runtime_error("the writer failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Write("A.pdf"), "A.pdf");
  CAD::Reservation plot = record.Reserve(At("P.JPG"));
  EXPECT_FALSE(plot.Written()) << "answered done, wrote nothing";
  plot.Release();
  EXPECT_EQ(Write("P.JPG"), "P.JPG");
  CAD::Reservation image = record.Reserve(At("Q.JPG"));
  folder.Write("Q.JPG", "image");
  EXPECT_TRUE(image.Written());
  EXPECT_EQ(Write("Q.JPG"), "Q_1.JPG");
}

// A name the ticket gives is its outputs' only: a derived name passes it
// by, and a reservation of it given back leaves it held.
TEST_F(DeliveredLocationsTest, AHeldNameIsGivenOnlyToTheOutputsThatNameIt) {
  record.HoldNames({At("card_Front.pdf")});
  CAD::Reservation derived = record.ReserveDerived(At("card_Front.pdf"));
  EXPECT_EQ(derived.Location().FileName().str(), "card_Front_1.pdf");
  { CAD::Reservation failed = record.Reserve(At("card_Front.pdf")); }
  EXPECT_EQ(record.ReserveDerived(At("card_Front.pdf")).Location().FileName().str(), "card_Front_2.pdf")
      << "still held once given back";
  EXPECT_EQ(Write("card_Front.pdf"), "card_Front.pdf");
}

// Only a file the run wrote is removed, and then forgotten.
TEST_F(DeliveredLocationsTest, OnlyAFileTheRunWroteIsRemoved) {
  folder.Write("old.MFG", "from before");
  CAD::Reservation unchanged = record.Reserve(At("old.MFG"));
  EXPECT_FALSE(unchanged.Written());
  EXPECT_FALSE(record.RemoveWritten(At("old.MFG")));
  EXPECT_EQ(ReadText(folder.File("old.MFG")), "from before");
  CAD::Reservation nest = record.Reserve(At("nest.MFG"));
  folder.Write("nest.MFG", "a nest");
  EXPECT_TRUE(nest.Written());
  EXPECT_TRUE(record.RemoveWritten(At("nest.MFG")));
  EXPECT_FALSE(std::filesystem::exists(folder.File("nest.MFG")));
  EXPECT_EQ(Write("nest.MFG"), "nest.MFG") << "forgotten: its name is free again";
}

}  // namespace
