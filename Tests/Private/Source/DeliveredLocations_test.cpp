// The run's record of its files: reservations, "_N" names and the names
// the ticket gives.
#include "DeliveredLocations.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "ConnectedTask.h"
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
    std::ofstream(reservation.Beside().LocalName().str()) << "written";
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
  std::ofstream(image.Beside().LocalName().str()) << "image";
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

// The files in the folder, hidden ones included.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// A file is written under a hidden name and put in its place whole; what
// stood there is kept until the work ends: it goes when the work succeeds
// and comes back when it fails, unless another writer took the place since.
TEST_F(DeliveredLocationsTest, WorkThatFailsPutsBackWhatStoodThere) {
  RecordingSink sink;
  TW_TTaskSetup setup;
  setup.taskId = "t";
  TestTask task;
  task.Prepare(setup, &sink);
  const struct {
    bool succeeds, writtenAgain;
    std::string card, image;
  } cases[] = {
      {true, false, "new card", "new image"},
      {false, false, "user's card", ""},
      {false, true, "another run's card", ""},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(folder.File("out"));
    std::filesystem::create_directories(folder.File("out"));
    folder.Write("out/card.xml", "user's card");
    CAD::DeliveredLocations runRecord;
    std::string kept;
    {
      CAD::DeliveredLocations::Work work(runRecord, &task);
      CAD::Reservation card = runRecord.Reserve(At("out/card.xml"));
      CAD::Reservation image = runRecord.Reserve(At("out/image.JPG"));
      EXPECT_EQ(card.Beside().Parent(), card.Location().Parent());
      EXPECT_EQ(card.Beside().FileName().str().rfind(".card.shapejob-new-", 0), 0u) << card.Beside().FileName();
      std::ofstream(card.Beside().LocalName().str()) << "new card";
      std::ofstream(image.Beside().LocalName().str()) << "new image";
      EXPECT_TRUE(card.Written() && image.Written());
      EXPECT_EQ(ReadText(folder.File("out/card.xml")), "new card");
      EXPECT_EQ(Names(folder.File("out")).size(), 3u) << "the user's card, kept hidden";
      if (c.writtenAgain) {
        folder.Write("out/other", "another run's card");
        std::filesystem::rename(folder.File("out/other"), folder.File("out/card.xml"));
      }
      if (c.succeeds) work.Succeeded();
    }
    EXPECT_EQ(ReadText(folder.File("out/card.xml")), c.card);
    EXPECT_EQ(std::filesystem::exists(folder.File("out/image.JPG")), !c.image.empty());
    const std::set<std::string> names = Names(folder.File("out"));
    EXPECT_EQ(names.size(), c.writtenAgain ? 2u : c.succeeds ? 2u : 1u);
    if (c.writtenAgain) {
      ASSERT_FALSE(sink.logs.empty());
      EXPECT_NE(sink.logs.back().find("what stood there before stays at"), std::string::npos) << sink.logs.back();
    }
  }
}

// A clean-up puts back only what the run wrote: a file from before stays,
// or comes back.
TEST_F(DeliveredLocationsTest, APutBackTakesAwayOnlyTheRunsFile) {
  folder.Write("old.MFG", "from before");
  CAD::Reservation unchanged = record.Reserve(At("old.MFG"));
  EXPECT_FALSE(unchanged.Written()) << "answered done, wrote nothing";
  EXPECT_FALSE(record.PutBack(At("old.MFG")));
  EXPECT_EQ(ReadText(folder.File("old.MFG")), "from before");
  unchanged.Release();
  CAD::Reservation replaced = record.Reserve(At("old.MFG"));
  std::ofstream(replaced.Beside().LocalName().str()) << "a nest";
  EXPECT_TRUE(replaced.Written());
  EXPECT_TRUE(record.PutBack(At("old.MFG")));
  EXPECT_EQ(ReadText(folder.File("old.MFG")), "from before");
  EXPECT_EQ(Names(folder.path()), std::set<std::string>{"old.MFG"});
  EXPECT_EQ(Write("old.MFG"), "old.MFG") << "forgotten: its name is free again";
}

}  // namespace
