// The run's record of its files: reservations, "_N" names and the names
// the ticket gives.
#include "DeliveredLocations.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace {

class DeliveredLocationsTest : public ::testing::Test {
 protected:
  TempFolder folder;
  CAD::DeliveredLocations record;

  QK_TURL At(const std::string& name) const { return QK_TURL::FromLocalPath(QK_TString(folder.File(name))); }
  // The name the next writer of `name` gets, written.
  std::string Write(const std::string& name) {
    CAD::Reservation reservation = record.Reserve(At(name));
    reservation.Written();
    return reservation.Location().FileName().str();
  }
};

TEST_F(DeliveredLocationsTest, EachWriterGetsANameNoOtherOutputOfTheRunHolds) {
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

TEST_F(DeliveredLocationsTest, ANameIsGivenBackUnlessItsFileWasWritten) {
  try {
    CAD::Reservation reservation = record.Reserve(At("A.pdf"));
    throw std::runtime_error("the writer failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Write("A.pdf"), "A.pdf");
  CAD::Reservation plot = record.Reserve(At("P.JPG"));
  EXPECT_FALSE(plot.WrittenIfThere()) << "answered done, wrote nothing";
  plot.Release();
  EXPECT_EQ(Write("P.JPG"), "P.JPG");
  CAD::Reservation image = record.Reserve(At("Q.JPG"));
  folder.Write("Q.JPG", "image");
  EXPECT_TRUE(image.WrittenIfThere());
  EXPECT_EQ(Write("Q.JPG"), "Q_1.JPG");
}

}  // namespace
