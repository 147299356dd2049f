// The run of a parametric standard (menus walked from the second, ticket
// variables put into the matching items, checks judged) and its document
// plots (one image per menu, or per item of a whole-number menu).
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>

#include "DravoDriverFixture.h"
#include "TempFolder.h"
#include "WrittenFile.h"

namespace {

// One item that a scripted menu hands out: method 4 answers `name`, and a get of property 2
// answers `defaultText`.
struct Item {
  const wchar_t* name;
  const wchar_t* defaultText;
};

// The tests use `kind` 2 for a menu whose items take text and 3 for a whole-number menu whose
// items take VT_I2 values; method 4 of the menu answers `kind`, method 5 answers `title` and
// method 10 hands out `items` in order.
struct Menu {
  short kind;
  const wchar_t* title;
  std::vector<Item> items;
};

// Entries keep their order, and duplicates are kept, so a name listed twice becomes two Variable
// objects, as AVariableListedTwiceIsAppliedOnce needs.
CAD::VariableList Variables(std::vector<std::pair<const char*, const char*>> values) {
  CAD::VariableList variables;
  for (const auto& [name, value] : values) {
    auto variable = std::make_shared<CAD::Variable>();
    variable->Name = name;
    variable->Value = value;
    variables.push_back(variable);
  }
  return variables;
}

class StandardsTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    // Start follows the base SetUp here, and NextCase repeats the same Restart-then-Start pair, so
    // every case of a loop begins from the state a new test would see.
    Start();
  }

  // The standards component's method `conventional` (one higher in the
  // enterprise component) as journaled.
  std::string S(DISPID conventional, const std::string& arguments) const {
    return "standards method " + std::to_string(conventional + (Enterprise() ? 1 : 0)) + " (" + arguments + ")";
  }

  // The component offers `count` menus and hands out `menus` in turn, the
  // first numbered `first`; every check answers 0.
  void Script(short count, const std::vector<Menu>& menus, int first) {
    // `On` sets a standing answer, while each `Next` queues one answer per call, so the k-th call
    // of method 3 gets the k-th menu in `menus`.
    TestObject& standards = *cad->standards;
    standards.On(Id(2)).Returns(count);
    // Every check answers 0 unless a test overrides one afterwards with `On`, which the case
    // tables do for a single check.
    for (DISPID check : {5, 6, 8, 9}) standards.On(Id(check)).Returns(short{0});
    // Argument 2, counted from zero, is the image path, which is the VT_BSTR in PlotCall. Writing
    // it lets PlotFiles see which images really appear.
    standards.On(Id(4)).Returns(short{0}).WritesFileAt(2);  // a plot writes its image
    for (std::size_t m = 0; m < menus.size(); ++m) {
      // `first` must equal the number the driver asks for first: RunStandard starts at menu 2 and
      // GenerateDocPlots at menu 1, so the tests pass 2 and 1.
      const std::string name = "menu" + std::to_string(first + m);
      TestObject* menu = cad->Add(name);
      standards.Next(Id(3)).Returns(menu);
      menu->On(4).Returns(menus[m].kind);
      menu->On(5).Returns(menus[m].title);
      menu->On(6).Returns(static_cast<short>(menus[m].items.size()));
      // Both puts are accepted without an answer because the run puts VT_I2 1 into properties 2
      // and 1 of a menu before it reads the menu's items.
      menu->On(2, DISPATCH_PROPERTYPUT);
      menu->On(1, DISPATCH_PROPERTYPUT);
      for (std::size_t i = 0; i < menus[m].items.size(); ++i) {
        // Item objects are named "item<menu>.<n>" with n counted from 1, which matches the VT_I2
        // argument of the menu's method 10.
        TestObject* item = cad->Add("item" + std::to_string(first + m) + "." + std::to_string(i + 1));
        menu->Next(10).Returns(item);
        item->On(4).Returns(menus[m].items[i].name);
        item->On(1, DISPATCH_PROPERTYPUT);
        item->On(2, DISPATCH_PROPERTYGET).Returns(menus[m].items[i].defaultText);
      }
    }
    // Scripting may leave entries behind, so the journal and events are cleared here and each
    // expectation sees only the driver's own calls.
    cad->journal->clear();
    sink.events.clear();
  }

  // A fresh application and driver for the next case of a loop, once this
  // case is checked for anything left behind.
  void NextCase() {
    Restart();
    Start();
    // GenerateDocPlots appends to `plots` (NoMenusMakeNoPlots keeps an earlier entry), so the list
    // must be emptied between cases.
    plots.clear();
  }

  // The enterprise driver shifts every standards id up by one; for example, the plot's
  // conventional 4 is scripted and journaled as 5 there.
  DISPID Id(DISPID conventional) const { return conventional + (Enterprise() ? 1 : 0); }

  // Per the expectations, the outcome is the return code as text ("0" on success, "1" when there
  // were warnings) or an error text such as "DravoError: … [details]".
  std::string Run(const CAD::VariableList& variables) {
    return Outcome([&] { return std::to_string(driver->RunStandard(variables)); });
  }

  std::string Plot(const char* design) {
    return Outcome([&] {
      CAD::DeliveredLocations delivered;
      // The last two arguments give the image size; they come back as the "VT_I2 640, VT_I2 480"
      // that PlotCall expects. `delivered` is discarded after the call.
      return std::to_string(driver->GenerateDocPlots(PlotsBeside(Plots(), design, delivered), plots, 640, 480));
    });
  }

  // The journaled plot call of one image: written under the hidden name
  // beside the file.
  ::testing::Matcher<std::string> PlotCall(int menu, int item, const std::string& file) const {
    // The trailing space is cut off. For menu 1, item 2 the prefix therefore ends in "VT_BSTR",
    // and CallBeside then matches whatever hidden-name path follows it.
    const std::string call = S(4, "VT_I2 " + std::to_string(menu) + ", VT_I2 " + std::to_string(item) + ", VT_BSTR ");
    return CallBeside(call.substr(0, call.size() - 1), Plots() + file, ", VT_I2 1, VT_I2 640, VT_I2 480)");
  }
  // The files in the plots' folder, hidden ones included.
  std::vector<std::string> PlotFiles() const {
    std::vector<std::string> files;
    // Sorting makes the comparison independent of the order in which the directory lists its
    // entries.
    for (const auto& entry : std::filesystem::directory_iterator(Plots())) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
  }

  // The folder the plots go to, ending in "/".
  std::string Plots() const { return plotFolder.File(""); }
  std::string PlotUrl(const std::string& file) const { return "file://" + Plots() + file; }

  // A folder per test, so images from one test never appear in another test's PlotFiles.
  TempFolder plotFolder;
  CAD::PlotList plots;
};

// RunStandard

TEST_P(StandardsTest, RunPutsEachVariableIntoItsItemAndStopsOnceAllAreApplied) {
  // Four menus are offered, but only menus 2 and 3 are scripted. "WIDTH" must find "Width", Depth
  // has no variable, and the whole-number Flaps gets 12 from "12.7".
  Script(4, {{2, L"Sizes", {{L"Width", L"1"}, {L"Depth", L"5"}}}, {3, L"Flaps", {{L"Flaps", L""}}}}, 2);
  const CAD::VariableList variables = Variables({{"WIDTH", "300"}, {"Flaps", "12.7"}});

  EXPECT_EQ(Run(variables), "0");
  EXPECT_EQ(*cad->journal, (Journal{
                               S(2, ""),
                               S(3, "VT_I2 2, VT_I2 1"),
                               "menu2 method 4 ()",
                               "menu2 put 2 (VT_I2 1)",
                               "menu2 put 1 (VT_I2 1)",
                               "menu2 method 6 ()",
                               "menu2 method 10 (VT_I2 1)",
                               "item2.1 method 4 ()",
                               "item2.1 put 1 (VT_BSTR 300)",  // the name matches ignoring case
                               "item2.1 Release",
                               "menu2 method 10 (VT_I2 2)",
                               "item2.2 method 4 ()",
                               "item2.2 get 2 ()",  // no variable: the default goes back in
                               "item2.2 put 1 (VT_BSTR 5)",
                               "item2.2 Release",
                               S(5, "VT_I2 2"),
                               S(6, "VT_I2 2"),
                               "menu2 Release",
                               S(3, "VT_I2 3, VT_I2 2"),
                               "menu3 method 4 ()",
                               "menu3 method 6 ()",
                               "menu3 method 10 (VT_I2 1)",
                               "item3.1 method 4 ()",
                               "item3.1 put 1 (VT_I2 12)",
                               "item3.1 Release",
                               S(5, "VT_I2 3"),
                               S(6, "VT_I2 3"),
                               "menu3 Release",
                               S(8, "VT_I2 3"),  // menu 4 is not visited: nothing is left to apply
                               S(9, ""),
                           }));
  EXPECT_EQ(sink.events, Journal{});
  // The run reads the list but leaves it the same size.
  EXPECT_EQ(variables.size(), 2u);
}

TEST_P(StandardsTest, RunWithoutVariablesVisitsNoMenu) {
  // With no variables, no menu is fetched at all; check 8 is then called with menu 1, the value
  // the walk counter started from.
  Script(3, {}, 2);
  EXPECT_EQ(Run({}), "0");
  EXPECT_EQ(*cad->journal, (Journal{S(2, ""), S(8, "VT_I2 1"), S(9, "")}));
}

TEST_P(StandardsTest, VariablesThatNoVisitedItemNamesAreWarnings) {
  // The walk starts at menu 2, so with 0 or 1 menus no item is visited. Then Width warns as well,
  // and only a count of 2 applies it, leaving only Color.
  for (short count : {0, 1, 2}) {
    SCOPED_TRACE(count);
    Script(count, {{2, L"Sizes", {{L"Width", L"1"}}}}, 2);
    CAD::VariableList variables = Variables({{"Width", "10"}, {"Color", "red"}});
    // A null entry must be passed over without either a warning or a failure.
    variables.insert(variables.begin(), nullptr);  // skipped
    EXPECT_EQ(Run(variables), "1");
    std::vector<std::string> warnings = {"message 1 shapejobs.message.variablenotexist Color,red"};
    if (count < 2) warnings.insert(warnings.begin(), "message 1 shapejobs.message.variablenotexist Width,10");
    EXPECT_EQ(sink.events, Reported(warnings));
    EXPECT_EQ(cad->Lines("standards").back(), S(9, ""));
    NextCase();
  }
}

TEST_P(StandardsTest, WholeNumberItemsTakeTheLeadingNumberOfTheValue) {
  // Only the leading whole number counts: "12.7" gives 12, "-3 mm" gives -3, and "abc", which has
  // no digits, gives 0.
  for (const auto& [value, put] : std::vector<std::pair<const char*, const char*>>{
           {"12.7", "VT_I2 12"}, {"abc", "VT_I2 0"}, {"-3 mm", "VT_I2 -3"}}) {
    SCOPED_TRACE(value);
    Script(2, {{3, L"Flaps", {{L"Flaps", L""}}}}, 2);
    EXPECT_EQ(Run(Variables({{"Flaps", value}})), "0");
    EXPECT_EQ(cad->Lines("item2.1 put"), Journal{std::string("item2.1 put 1 (") + put + ")"});
    NextCase();
  }
}

TEST_P(StandardsTest, AWholeNumberBeyondSixteenBitsIsRefusedNotCut) {
  // The failure text differs by driver, with a trailing period only in the enterprise one; the
  // "Name,value" pair is appended in brackets.
  const std::string failure = Enterprise() ? "Runstandard failed." : "Runstandard failed";
  // Values just outside -32768..32767 fail the run at level 2, while the two bounds in the next
  // loop pass through unchanged.
  for (const char* value : {"32768", "-32769", "70000"}) {
    SCOPED_TRACE(value);
    Script(2, {{3, L"Flaps", {{L"Flaps", L""}}}}, 2);
    const std::string text = std::string("Flaps,") + value;
    EXPECT_EQ(Run(Variables({{"Flaps", value}})), "DravoError: " + failure + " [" + text + "]");
    EXPECT_EQ(cad->Lines("item2.1 put"), Journal{}) << "no value reaches the item";
    EXPECT_EQ(sink.events, Reported({"message 2 shapejobs.message.variableerror " + text}));
    NextCase();
  }
  for (const char* value : {"32767", "-32768"}) {
    Script(2, {{3, L"Flaps", {{L"Flaps", L""}}}}, 2);
    EXPECT_EQ(Run(Variables({{"Flaps", value}})), "0") << value;
    EXPECT_EQ(cad->Lines("item2.1 put"), Journal{std::string("item2.1 put 1 (VT_I2 ") + value + ")"});
    NextCase();
  }
}

TEST_P(StandardsTest, AVariableListedTwiceIsAppliedOnce) {
  // Both menus offer item L. The first value, 10, goes into menu 2; the walk then ends because
  // every name has been applied, so menu 3 is never touched and the second "L" raises no warning.
  Script(3, {{2, L"Sizes", {{L"L", L""}}}, {2, L"More", {{L"L", L""}}}}, 2);
  EXPECT_EQ(Run(Variables({{"L", "10"}, {"L", "20"}})), "0");
  EXPECT_EQ(cad->Lines("item"), (Journal{"item2.1 method 4 ()", "item2.1 put 1 (VT_BSTR 10)", "item2.1 Release"}));
  EXPECT_EQ(sink.events, Journal{});
}

TEST_P(StandardsTest, ChecksDecideBetweenGoingOnWarningAndFailing) {
  struct Case {
    const char* name;
    DISPID check;  // conventional id of the check that answers `status`
    short status;
    std::string outcome;
    std::vector<std::string> messages;
  };
  const std::string valueFailure = Enterprise() ? "Runstandard failed." : "Runstandard failed";
  // Each check has its own rule: value check 5 goes on for 1 but fails for 3, condition check 6
  // warns for 2 but fails for 1, finish 8 warns for 2 but fails for 3, and final check 9 fails for
  // 1. A warning gives the outcome "1" with a level-1 message.
  const std::vector<Case> cases = {
      {"value check 1", 5, 1, "0", {}},
      {"value check 3",
       5,
       3,
       "DravoError: " + valueFailure + " [std error]",
       {"message 2 shapejobs.message.variableerror std error"}},
      {"condition check 2", 6, 2, "1", {"message 1 shapejobs.message.checkconditionviolated std error"}},
      {"condition check 1",
       6,
       1,
       "DravoError: Runstandard failed [std error]",
       {"message 2 shapejobs.message.checkconditionviolated std error"}},
      {"finish 2", 8, 2, "1", {"message 1 shapejobs.message.runopenstandardfailed std error"}},
      {"finish 3",
       8,
       3,
       "DravoError: Runstandard failed. [std error]",
       {"message 2 shapejobs.message.runopenstandardfailed std error"}},
      {"final check 1",
       9,
       1,
       "DravoError: Runstandard failed. [std error]",
       {"message 2 shapejobs.message.runopenstandardfailed std error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script(2, {{2, L"Sizes", {{L"Width", L"1"}}}}, 2);
    cad->standards->On(Id(c.check)).Returns(c.status);
    EXPECT_EQ(Run(Variables({{"Width", "10"}})), c.outcome);
    EXPECT_EQ(sink.events, Reported(c.messages));
    NextCase();
  }
}

TEST_P(StandardsTest, AutomationFailureInsideTheWalkBecomesTheRunFailure) {
  Script(2, {{2, L"Sizes", {{L"Width", L"1"}}}}, 2);
  // A failing put inside the walk becomes a runtime exception that carries the source and the
  // description in brackets.
  cad->Object("item2.1").On(1, DISPATCH_PROPERTYPUT).Raises(1, L"Std", L"read only");
  EXPECT_EQ(Run(Variables({{"Width", "10"}})), "DravoRuntimeException: Failed Run Open Standard [Std - read only]");
  // TearDown checks that the menu and item objects were given back.
}

// GenerateDocPlots

TEST_P(StandardsTest, NoMenusMakeNoPlots) {
  // With a count of 0, only the count is asked for, and the existing entry in `plots` survives.
  Script(0, {}, 1);
  plots.emplace_back("earlier", "file:///earlier.JPG");
  EXPECT_EQ(Plot("box.kpx"), "0");
  EXPECT_EQ(*cad->journal, Journal{S(2, "")});
  EXPECT_EQ(plots.size(), 1u);
}

TEST_P(StandardsTest, PlotsOneImagePerMenuAndOnePerItemOfAWholeNumberMenu) {
  // Menu 1, of kind 2, gives one image named from the design base and the title with its spaces
  // removed. Menu 2, of kind 3, gives one image per item, suffixed _1 and _2.
  Script(2, {{2, L"Top View", {{L"a", L""}, {L"b", L""}}}, {3, L"Side View", {{L"c", L""}, {L"d", L""}}}}, 1);
  EXPECT_EQ(Plot("box.kpx"), "0");
  EXPECT_THAT(cad->Lines("standards"),
              ::testing::ElementsAre(S(2, ""), S(3, "VT_I2 1, VT_I2 0"), S(6, "VT_I2 1"),
                                     PlotCall(1, 2, "box_TopView.JPG"),  // the item count in the item's place
                                     S(3, "VT_I2 2, VT_I2 1"), S(6, "VT_I2 2"), PlotCall(2, 1, "box_SideView_1.JPG"),
                                     PlotCall(2, 2, "box_SideView_2.JPG")));
  // Each image in its place, nothing left under a hidden name.
  EXPECT_EQ(PlotFiles(), (std::vector<std::string>{"box_SideView_1.JPG", "box_SideView_2.JPG", "box_TopView.JPG"}));
  // The menu is asked for its title first, then its kind and its item count, and it is released
  // when done.
  EXPECT_EQ(cad->Lines("menu1"),
            (Journal{"menu1 method 5 ()", "menu1 method 4 ()", "menu1 method 6 ()", "menu1 Release"}));
  EXPECT_EQ(plots, (CAD::PlotList{{"TopView", PlotUrl("box_TopView.JPG")},
                                  {"SideView_1", PlotUrl("box_SideView_1.JPG")},
                                  {"SideView_2", PlotUrl("box_SideView_2.JPG")}}));
  EXPECT_EQ(sink.events, Journal{});
}

TEST_P(StandardsTest, AWholeNumberMenuOfTheMostItemsPlotsEachItemOnceAndEnds) {
  // 32767 is the largest value of a short, so a loop counter that overflowed or went past the last
  // item would hit the raising answer below.
  Script(1, {{3, L"Steps", {}}}, 1);
  cad->Object("menu1").On(6).Returns(short{32767});
  // A plot past the last item is refused, so a walk that goes on fails rather than running forever.
  for (int item = 1; item <= 32767; ++item) cad->standards->Next(Id(4)).Returns(short{1});
  cad->standards->On(Id(4)).Raises(1, L"Std", L"no such item");
  EXPECT_EQ(Plot("box.kpx"), "0");
  // Exactly one plot call per item shows the loop stops at the last item.
  EXPECT_EQ(cad->Lines("standards method " + std::to_string(Id(4)) + " (").size(), 32767u);
}

TEST_P(StandardsTest, FileNamesKeepTheDesignBaseAndLoseForbiddenCharacters) {
  // The title "A/B: C" becomes "A_B_C" in the file name, where '/' and ':' turn into '_' and the
  // space is dropped. The design "a.b.kpx" keeps "a.b", losing only its last extension.
  Script(1, {{2, L"A/B: C", {}}}, 1);
  EXPECT_EQ(Plot("a.b.kpx"), "0");
  EXPECT_THAT(cad->Lines("standards").back(), PlotCall(1, 0, "a.b_A_B_C.JPG"));
  EXPECT_EQ(PlotFiles(), std::vector<std::string>{"a.b_A_B_C.JPG"});
  // The plot's name only loses spaces, so "A/B:C" keeps the characters that the file name
  // replaced.
  EXPECT_EQ(plots, (CAD::PlotList{{"A/B:C", PlotUrl("a.b_A_B_C.JPG")}}));
}

TEST_P(StandardsTest, FailedChecksAndPlotsAreWarningsAndTheWorkGoesOn) {
  struct Case {
    const char* name;
    Menu menu;
    short condition;
    std::vector<short> plotStatuses;
    std::string outcome;
    std::vector<std::string> plotNames;
    std::vector<std::string> messages;
  };
  const Menu text = {2, L"Top View", {{L"a", L""}}};
  const Menu numbers = {3, L"Top View", {{L"a", L""}, {L"b", L""}}};
  const std::vector<std::string> conditionWarning = {"message 2 shapejobs.warning.failedtosetmenudata TopView",
                                                     "message 2 shapejobs.warning.errormessage std error"};
  const std::vector<std::string> plotWarning = {"message 2 shapejobs.warning.failedtogeneratedocplot TopView",
                                                "message 2 shapejobs.warning.errormessage std error"};
  // Condition status 1 warns but still plots, while status 2 is silent. Plot status 4 or 5 warns,
  // while status 1 is silent; neither lists an image, and the other items of a whole-number menu
  // are still plotted.
  const std::vector<Case> cases = {
      {"condition check 1 still plots", text, 1, {0}, "1", {"TopView"}, conditionWarning},
      {"condition check 2", text, 2, {0}, "0", {"TopView"}, {}},
      {"plot 4", text, 0, {4}, "1", {}, plotWarning},
      {"plot 1", text, 0, {1}, "0", {}, {}},
      {"first plot 5, last 0", numbers, 0, {5, 0}, "1", {"TopView_2"}, plotWarning},
      {"first plot 0, last 5", numbers, 0, {0, 5}, "1", {"TopView_1"}, plotWarning},
      {"no items", {3, L"Top View", {}}, 0, {}, "0", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script(1, {c.menu}, 1);
    cad->standards->On(Id(6)).Returns(c.condition);
    for (short status : c.plotStatuses) {
      auto& answer = cad->standards->Next(Id(4)).Returns(status);
      // Only a plot that answers 0 writes its image; a non-zero status leaves no file behind.
      if (status == 0) answer.WritesFileAt(2);  // a plot that succeeds writes its image
    }
    EXPECT_EQ(Plot("box.kpx"), c.outcome);
    std::vector<std::string> names;
    for (const auto& plot : plots) names.push_back(plot.first.str());
    EXPECT_EQ(names, c.plotNames);
    // The number of plot calls equals the number of answers queued, so a menu without items gets
    // no plot call.
    EXPECT_EQ(cad->Lines("standards method " + std::to_string(Id(4)) + " (").size(), c.plotStatuses.size());
    EXPECT_EQ(sink.events, Reported(c.messages));
    NextCase();
  }
}

// Every test runs under all four DriverSetting combinations, with each instance named by
// SettingName.
INSTANTIATE_TEST_SUITE_P(BothDrivers, StandardsTest,
                         ::testing::Values(DriverSetting{false, true}, DriverSetting{true, true},
                                           DriverSetting{false, false}, DriverSetting{true, false}),
                         SettingName);

}  // namespace
