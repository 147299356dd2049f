// The standards component, its menu and item objects and the main control's
// style designs, driven through automation calls with the ids and argument
// types that the program uses, on both flavours.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FolvaneCADTestSupport.h"
#include "QK_TXml.h"

namespace {

// The standards component's ids; the enterprise one numbers them one higher.
struct StandardIds {
  // The aggregate initialisers below fill these fields by position, so reordering the fields
  // changes which id each call uses.
  DISPID open, menuCount, menu, valueCheck, conditionCheck, errorText, finish, finalCheck, save, menuXml;
};
constexpr StandardIds kConventional = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11};
// On the enterprise component, id 1 is the login, as the server tests show.
constexpr StandardIds kEnterprise = {2, 3, 4, 6, 7, 8, 9, 10, 11, 12};

// Menu and item objects: the same on both.
constexpr DISPID kMenuFirstFlag = 2, kMenuSecondFlag = 1, kMenuKind = 4, kMenuTitle = 5, kMenuItemCount = 6,
                 kMenuItem = 10;
// Item ids, used on objects returned by a menu's kMenuItem method.
constexpr DISPID kItemValue = 1, kItemDefault = 2, kItemName = 4;

// Main control (conventional): style designs and their options.
constexpr DISPID kSetGrain = 22, kRunStyleStandard = 32, kSetStyleWorkspace = 33;

// A corrugated standard with one text variable and three menus of kinds 1, 3 and 2. The metric
// parameter set overrides L's default 300 with 400. On Sizes, the condition L >= W is a warning
// and W <= 800 is an error. The outline's lines are written in terms of L and W, so saved
// coordinates follow the values.
const char kCarton[] = R"(<Design name="rsc" industry="1" unit="mm">
  <Variable name="FLUTE$" type="text" value="C"/>
  <Standard>
    <ParameterSet name="Corrugated - Metric - Single design parameters"><Value item="L" value="400"/></ParameterSet>
    <Menu title="Start" kind="1"/>
    <Menu title="Sizes" kind="3">
      <Item name="L" default="300" min="100" max="1000"/>
      <Item name="W" default="200" min="100" max="1000"/>
      <Condition test="L >= W" severity="warning">Length below width</Condition>
      <Condition test="W &lt;= 800" severity="error">Too wide for the die</Condition>
    </Menu>
    <Menu title="Print" kind="2">
      <Item name="ARTICLE$" type="text" default="Box"/>
    </Menu>
    <Outline><Line x2="L"/><Line x2="L" y2="W"/></Outline>
  </Standard>
</Design>
)";

class StandardComponentTest : public FolvaneCADTest {
 protected:
  // Rewrites standards/rsc.kpx on each call and returns its wide path, so every Open starts from
  // the unmodified text.
  std::wstring Carton() { return Wide(folder_.Write("standards/rsc.kpx", kCarton)); }

  // Passes the path, an I2 0, the unit code, an empty BSTR and the parameter set name. Unit 0 and
  // 2 save inch, while 1 and 7 keep the standard's mm. An unknown set name still opens.
  static short Open(COleDispatchDriver& standard, const StandardIds& ids, const std::wstring& path, short unit,
                    const wchar_t* set) {
    return Status(standard, ids.open, VTS_BSTR VTS_I2 VTS_I2 VTS_BSTR VTS_BSTR, path.c_str(), short(0), unit, L"", set);
  }

  // Picks the one-argument call only when the parameter string equals VTS_I2 exactly. VTS_I2
  // VTS_I2 concatenates to a longer string, so it takes the two-argument branch. The returned
  // IDispatch must be wrapped by the caller with auto-release.
  static IDispatch* Object(COleDispatchDriver& driver, DISPID id, const char* parameters, short a, short b = 0) {
    IDispatch* object = nullptr;
    if (std::string(parameters) == VTS_I2) {
      driver.InvokeHelper(id, DISPATCH_METHOD, VT_DISPATCH, &object, parameters, a);
    } else {
      driver.InvokeHelper(id, DISPATCH_METHOD, VT_DISPATCH, &object, parameters, a, b);
    }
    return object;
  }

  // Walks the menus as the program's run does: from menu 2, putting each
  // value by its item name (text on kind 2, number on kind 3), defaults back
  // on text items without a value, then the checks of the menu.
  static std::vector<short> Run(COleDispatchDriver& standard, const StandardIds& ids,
                                const std::map<std::wstring, std::wstring>& values) {
    // Collects a value check and a condition check for each menu from 2 up, then the finish and
    // final check statuses. That is 2 * (count - 1) + 2 entries: six for the carton's three menus,
    // four for a two-menu standard.
    std::vector<short> statuses;
    short count = Status(standard, ids.menuCount, VTS_NONE);
    for (short menu = 2; menu <= count; ++menu) {
      // The menu method takes the menu number and that number minus one as its two I2 arguments.
      COleDispatchDriver menuObject(Object(standard, ids.menu, VTS_I2 VTS_I2, menu, short(menu - 1)), TRUE);
      short kind = Status(menuObject, kMenuKind, VTS_NONE);
      // Text menus get both flags set to 1 before their items are read.
      if (kind == 2) {
        menuObject.SetProperty(kMenuFirstFlag, VT_I2, short(1));
        menuObject.SetProperty(kMenuSecondFlag, VT_I2, short(1));
      }
      short items = Status(menuObject, kMenuItemCount, VTS_NONE);
      for (short j = 1; j <= items; ++j) {
        COleDispatchDriver item(Object(menuObject, kMenuItem, VTS_I2, j), TRUE);
        auto found = values.find(Text(item, kItemName, VTS_NONE));
        // On whole-number menus the value goes in as an I2 parsed with std::stoi, so "250" becomes
        // 250.
        if (found != values.end() && kind == 3) {
          item.SetProperty(kItemValue, VT_I2, static_cast<short>(std::stoi(found->second)));
        } else if (found != values.end()) {
          item.SetProperty(kItemValue, VT_BSTR, found->second.c_str());
        } else if (kind == 2) {
          CString fallback;
          item.GetProperty(kItemDefault, VT_BSTR, &fallback);
          item.SetProperty(kItemValue, VT_BSTR, fallback.GetString());
        }
      }
      statuses.push_back(Status(standard, ids.valueCheck, VTS_I2, menu));
      statuses.push_back(Status(standard, ids.conditionCheck, VTS_I2, menu));
    }
    // Finish takes the menu count, not the last menu visited.
    statuses.push_back(Status(standard, ids.finish, VTS_I2, short(count)));
    statuses.push_back(Status(standard, ids.finalCheck, VTS_NONE));
    return statuses;
  }

  // Reads the whole file into memory and parses it, passing the path as ParseText's second
  // argument.
  static QK_TXmlElement ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return QK_TXml::ParseText(QK_TString(text.str()), QK_TString(path));
  }

  // Searches only direct children. It returns the first one with the given element name and, if an
  // attribute is given, that attribute present and equal to value. The pointer refers into
  // element's children, so it is valid only while element lives.
  static const QK_TXmlElement* Child(const QK_TXmlElement& element, const char* name, const char* attribute = nullptr,
                                     const char* value = nullptr) {
    for (const QK_TXmlElement& child : element.children) {
      if (child.name != name) continue;
      if (attribute == nullptr || (child.Attribute(attribute) && *child.Attribute(attribute) == value)) return &child;
    }
    return nullptr;
  }
};

TEST_F(StandardComponentTest, BothFlavoursRunAStandardAndSaveTheDesign) {
  std::wstring carton = Carton();
  // Each pair is copied into the structured binding, so ids is a local StandardIds for the
  // iteration.
  for (auto [progId, ids] : {std::pair{L"FolvaneCAD-X.DravoStandard.1", kConventional},
                             std::pair{L"FolvaneCAD-X.EDravoStandard.1", kEnterprise}}) {
    COleDispatchDriver& standard = Create(progId);
    // Naming the metric parameter set makes L's default 400 instead of the file's 300.
    ASSERT_EQ(Open(standard, ids, carton, 1, L"Corrugated - Metric - Single design parameters"), 0);
    EXPECT_EQ(Status(standard, ids.menuCount, VTS_NONE), 3);
    {
      COleDispatchDriver sizes(Object(standard, ids.menu, VTS_I2 VTS_I2, short(2), short(1)), TRUE);
      EXPECT_EQ(Text(sizes, kMenuTitle, VTS_NONE), L"Sizes");
      COleDispatchDriver length(Object(sizes, kMenuItem, VTS_I2, short(1)), TRUE);
      CString fallback;
      length.GetProperty(kItemDefault, VT_BSTR, &fallback);
      EXPECT_EQ(std::wstring(fallback.GetString()), L"400") << "the parameter set's default";
    }
    // W = 250 and ARTICLE$ = "Shoe box" are put; L stays 400. Then 400 >= 250 and 250 <= 800 hold,
    // so every status is 0.
    EXPECT_EQ(Run(standard, ids, {{L"W", L"250"}, {L"ARTICLE$", L"Shoe box"}}), (std::vector<short>{0, 0, 0, 0, 0, 0}));
    std::string path = folder_.File("out.kpx");
    ASSERT_EQ(Status(standard, ids.save, VTS_BSTR, Wide(path).c_str()), 0) << progId;

    // The saved design carries the unit and parameter set as attributes and one Variable per item.
    // It also carries outline lines evaluated from the values, so y2 = W becomes "250", and it
    // keeps the Standard element.
    QK_TXmlElement design = ReadFile(path);
    EXPECT_EQ(*design.Attribute("unit"), QK_TString("mm"));
    EXPECT_EQ(*design.Attribute("parameterSet"), QK_TString("Corrugated - Metric - Single design parameters"));
    EXPECT_NE(Child(design, "Variable", "name", "FLUTE$"), nullptr);
    EXPECT_EQ(*Child(design, "Variable", "name", "L")->Attribute("value"), QK_TString("400"));
    EXPECT_EQ(*Child(design, "Variable", "name", "W")->Attribute("value"), QK_TString("250"));
    EXPECT_EQ(*Child(design, "Variable", "name", "ARTICLE$")->Attribute("value"), QK_TString("Shoe box"));
    EXPECT_NE(Child(design, "Line", "y2", "250"), nullptr) << "the outline is drawn from the values";
    EXPECT_NE(Child(design, "Standard"), nullptr);
  }
}

TEST_F(StandardComponentTest, ChecksAnswerTheirStatusesWithTheErrorText) {
  COleDispatchDriver& standard = Create(L"FolvaneCAD-X.DravoStandard.1");
  const StandardIds& ids = kConventional;
  // Opening with unit 0 and no parameter set leaves L's default at 300.
  ASSERT_EQ(Open(standard, ids, Carton(), 0, L""), 0);
  // L = 150 against W's default 200 breaks the warning condition, so menu 2's condition check
  // answers 2. The text names the condition.
  EXPECT_EQ(Run(standard, ids, {{L"L", L"150"}}), (std::vector<short>{0, 2, 0, 0, 0, 0}));
  EXPECT_EQ(Text(standard, ids.errorText, VTS_NONE), L"Length below width");
  // L = 150 is replaced by 950 and W becomes 900. The warning now holds, but 900 <= 800 fails, so
  // the error condition answers 3.
  EXPECT_EQ(Run(standard, ids, {{L"W", L"900"}, {L"L", L"950"}}), (std::vector<short>{0, 3, 0, 0, 0, 0}));
  EXPECT_EQ(Text(standard, ids.errorText, VTS_NONE), L"Too wide for the die");
  // W = 2000 lies outside 100 to 1000, so the value check answers 2. Repeating the check without a
  // new Run still answers 2, and the text gives the value and its range.
  EXPECT_EQ(Run(standard, ids, {{L"W", L"2000"}})[0], 2);
  EXPECT_EQ(Status(standard, ids.valueCheck, VTS_I2, short(2)), 2) << "the values stay as they were put";
  EXPECT_EQ(Text(standard, ids.errorText, VTS_NONE), L"The value 2000 of W is outside 100 to 1000");

  // Unit 0 is inch, and so is the main control's 2; other codes keep the
  // standard's own unit. Missing files are refused.
  std::string path = folder_.File("inch.kpx");
  // Each Open rereads a fresh carton file, and each save overwrites inch.kpx, so each check sees
  // only its own unit code.
  for (short code : {0, 2}) {
    ASSERT_EQ(Open(standard, ids, Carton(), code, L""), 0);
    ASSERT_EQ(Status(standard, ids.save, VTS_BSTR, Wide(path).c_str()), 0);
    EXPECT_EQ(*ReadFile(path).Attribute("unit"), QK_TString("inch")) << code;
  }
  // Code 7 is neither inch code, and the unknown parameter set is ignored, so the file's mm stays.
  ASSERT_EQ(Open(standard, ids, Carton(), 7, L"No such parameter set"), 0);
  ASSERT_EQ(Status(standard, ids.save, VTS_BSTR, Wide(path).c_str()), 0);
  EXPECT_EQ(*ReadFile(path).Attribute("unit"), QK_TString("mm"));
  // A missing file answers 2 and also drops the standard opened before, so the following save
  // finds nothing open.
  EXPECT_EQ(Open(standard, ids, Wide(folder_.File("none.kpx")), 1, L""), 2);
  EXPECT_NE(Text(standard, ids.errorText, VTS_NONE).find(L"Standard file not found"), std::wstring::npos);
  EXPECT_EQ(Status(standard, ids.save, VTS_BSTR, Wide(path).c_str()), 2) << "nothing open after a failed open";
  EXPECT_EQ(Text(standard, ids.errorText, VTS_NONE), L"No standard is open");
}

// The enterprise component opens with the inch parameter set, and its menu XML is written as two
// lines.
TEST_F(StandardComponentTest, MenuXmlWritesTheMenusWithoutBlankNodes) {
  COleDispatchDriver& standard = Create(L"FolvaneCAD-X.EDravoStandard.1");
  ASSERT_EQ(Open(standard, kEnterprise, Carton(), 0, L"Corrugated - Inch - Single design parameters"), 0);
  std::string path = folder_.File("menus.xml");
  // The arguments are the path, 2 and three I2 zeros, as the program sends them.
  ASSERT_EQ(Status(standard, kEnterprise.menuXml, VTS_BSTR VTS_I2 VTS_I2 VTS_I2 VTS_I2, Wide(path).c_str(), short(2),
                   short(0), short(0), short(0)),
            0);
  std::ifstream in(path);
  std::string declaration, content;
  // The first line is the declaration. The second must hold the whole menu tree with no whitespace
  // nodes between elements.
  std::getline(in, declaration);
  std::getline(in, content);
  // Kind 1 menus get an empty Variables element. Number items are written as StyleChoice and text
  // items as Variable, with the kind as the type attribute.
  EXPECT_EQ(content,
            "<Menus><Menu name=\"Start\" type=\"1\"><Variables/></Menu><Menu name=\"Sizes\" type=\"3\"><Variables>"
            "<StyleChoice variable=\"L\"/><StyleChoice variable=\"W\"/></Variables></Menu>"
            "<Menu name=\"Print\" type=\"2\"><Variables><Variable name=\"ARTICLE$\"/></Variables></Menu></Menus>");
}

// Scenario names work with or without the "Standard." prefix. A menu= field limits a line to that
// menu's calls.
TEST_F(StandardComponentTest, ScenarioForcesAnswersOfOneMenu) {
  setenv("FOLVANECAD_SCENARIO",
         folder_
             .Write("scenario.txt",
                    "ConditionCheck menu=3 status=2 error=Print menu warns\n"
                    "Standard.ValueCheck menu=2 status=1\n"
                    "FinalCheck status=2 error=Forced at the end\n")
             .c_str(),
         1);
  // The scenario is taken at creation, so unsetting the variable afterwards does not undo it.
  COleDispatchDriver& standard = Create(L"FolvaneCAD-X.DravoStandard.1");
  unsetenv("FOLVANECAD_SCENARIO");
  ASSERT_EQ(Open(standard, kConventional, Carton(), 1, L""), 0);
  // L = 500 against W's default 200 passes everything genuinely. The results are menu 2's value
  // check forced to 1, menu 3's condition check forced to 2, and the final check forced to 2.
  EXPECT_EQ(Run(standard, kConventional, {{L"L", L"500"}}), (std::vector<short>{1, 0, 0, 2, 0, 2}));
  // Only the final check's forced line carries a text, and it is the last call, so its text is the
  // one left.
  EXPECT_EQ(Text(standard, kConventional.errorText, VTS_NONE), L"Forced at the end");
}

// Style designs are looked up in styles.xml in the data folder given to the main control. The
// style's file path is resolved under that folder.
TEST_F(StandardComponentTest, StyleDesignsTakeTheGrainAndUnitSentBefore) {
  folder_.Write("data/styles.xml", "<Styles><Style name='RSC' file='standards/rsc.kpx'/></Styles>");
  folder_.Write("data/standards/rsc.kpx", kCarton);
  COleDispatchDriver& cad = Create(L"FolvaneCAD-X.DravoCtrl.1");
  ASSERT_EQ(Status(cad, conventional::kDefaults, VTS_BSTR, Wide(folder_.File("data")).c_str()), 0);
  // A style name missing from styles.xml answers 10.
  EXPECT_EQ(Status(cad, kSetStyleWorkspace, VTS_BSTR, L"FEFCO 0201"), 10);
  // Grain and unit are sent before the style design is set, and the saved file below shows that
  // both are kept.
  cad.InvokeHelper(kSetGrain, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I2, short(2));
  cad.InvokeHelper(conventional::kSetUnit, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I2, short(2));
  // "rsc" matches the entry named 'RSC', so style names are matched without regard to case.
  ASSERT_EQ(Status(cad, kSetStyleWorkspace, VTS_BSTR, L"rsc"), 0);
  EXPECT_EQ(Status(cad, conventional::kUnit, VTS_NONE), 2);
  // The menu items become design variables at their defaults, so W reads 200.
  EXPECT_EQ(Number(cad, conventional::kGetNumber, VTS_BSTR, L"W"), 200.0) << "items become variables";

  EXPECT_EQ(Status(cad, conventional::kSetNumber, VTS_BSTR VTS_R8, L"L", 150.0), 0);
  // The main control's statuses for the same conditions differ from the standards component's. L =
  // 150 < W = 200 gives 1 with the warning text. W = 1500 breaks both the range and the error
  // condition and gives 2. W = 120 passes and gives 0.
  EXPECT_EQ(Status(cad, kRunStyleStandard, VTS_I2, short(0)), 1);
  EXPECT_EQ(OutText(cad, conventional::kErrorText), L"Length below width");
  EXPECT_EQ(Status(cad, conventional::kSetNumber, VTS_BSTR VTS_R8, L"W", 1500.0), 0);
  EXPECT_EQ(Status(cad, kRunStyleStandard, VTS_I2, short(0)), 2);
  EXPECT_EQ(Status(cad, conventional::kSetNumber, VTS_BSTR VTS_R8, L"W", 120.0), 0);
  EXPECT_EQ(Status(cad, kRunStyleStandard, VTS_I2, short(0)), 0);

  std::string path = folder_.File("style.kpx");
  ASSERT_EQ(Status(cad, conventional::kSave, VTS_BSTR VTS_I2, Wide(path).c_str(), short(1)), 0);
  QK_TXmlElement design = ReadFile(path);
  // The saved design keeps grain 2, writes unit code 2 as inch, and draws the outline from W = 120
  // rather than the default 200.
  EXPECT_EQ(*design.Attribute("grain"), QK_TString("2"));
  EXPECT_EQ(*design.Attribute("unit"), QK_TString("inch"));
  EXPECT_NE(Child(design, "Line", "y2", "120"), nullptr) << "the outline follows the values";
  EXPECT_EQ(Child(design, "Line", "y2", "200"), nullptr);

  // styles.xml is read again on each call, so a truncated file now makes even a known name answer
  // 2.
  folder_.Write("data/styles.xml", "<Styles>");
  EXPECT_EQ(Status(cad, kSetStyleWorkspace, VTS_BSTR, L"RSC"), 2);
}

TEST_F(StandardComponentTest, CommandFilesTakeSingleQuotedTextsAndTheDescription) {
  std::wstring design = Wide(folder_.Write("box.kpx", "<Design/>"));
  // In a dset line, the text runs from the first to the last single quote. Inner quotes and the
  // ';' therefore stay part of the value.
  std::string script = folder_.Write("post.txt",
                                     "dset DBREC.DESC$ = 'Box for 'Tea', 20 bags'\n"
                                     "dset NOTE$ = 'fragile' ; handle with care'\n");
  COleDispatchDriver& cad = Create(L"FolvaneCAD-X.DravoCtrl.1");
  ASSERT_EQ(Status(cad, conventional::kOpen, VTS_BSTR VTS_I2, design.c_str(), short(1)), 0);
  ASSERT_EQ(Status(cad, conventional::kRunCommand, VTS_BSTR, Wide("EXE " + script).c_str()), 0);
  // The ';' is kept inside the quoted text rather than ending the line, so NOTE$ holds everything
  // between the outer quotes.
  EXPECT_EQ(Text(cad, conventional::kGetText, VTS_BSTR, L"NOTE$"), L"fragile' ; handle with care");
  std::string path = folder_.File("saved.kpx");
  ASSERT_EQ(Status(cad, conventional::kSave, VTS_BSTR VTS_I2, Wide(path).c_str(), short(1)), 0);
  // DBREC.DESC$ becomes the design's description attribute and is not saved as a variable.
  EXPECT_EQ(*ReadFile(path).Attribute("description"), QK_TString("Box for 'Tea', 20 bags"));
  EXPECT_EQ(Child(ReadFile(path), "Variable", "name", "DBREC.DESC$"), nullptr);
}

// The way a ticket with "@Cartons:2:rsc" goes: the main control opens the
// project standard of the example data folder and saves it to a temporary
// file, the standards component runs that file, and the produced design
// opens in the main control again.
TEST_F(StandardComponentTest, ProjectStandardsRunAfterTheMainControlSavedThem) {
  COleDispatchDriver& cad = Create(L"FolvaneCAD-X.DravoCtrl.1");
  // The defaults folder of the source tree's examples supplies the project that "@Cartons:2:rsc"
  // refers to.
  std::string examples = std::string(SHAPEJOB_SOURCE_DIR) + "/examples/cad/Defaults";
  ASSERT_EQ(Status(cad, conventional::kDefaults, VTS_BSTR, Wide(examples).c_str()), 0);
  ASSERT_EQ(Status(cad, conventional::kOpen, VTS_BSTR VTS_I2, L"@Cartons:2:rsc", short(1)), 0);
  std::wstring copy = Wide(folder_.File("standard.kpx"));
  ASSERT_EQ(Status(cad, conventional::kSave, VTS_BSTR VTS_I2, copy.c_str(), short(1)), 0);

  COleDispatchDriver& standard = Create(L"FolvaneCAD-X.DravoStandard.1");
  // The saved copy still holds its Standard, so the standards component can open it with the
  // metric parameter set.
  ASSERT_EQ(Open(standard, kConventional, copy, 1, L"Corrugated - Metric - Single design parameters"), 0);
  // Four statuses mean the standard has two menus, since 2 * (2 - 1) + 2 = 4. D = 180 passes every
  // check.
  EXPECT_EQ(Run(standard, kConventional, {{L"D", L"180"}}), (std::vector<short>{0, 0, 0, 0}));
  std::wstring produced = Wide(folder_.File("produced.kpx"));
  ASSERT_EQ(Status(standard, kConventional.save, VTS_BSTR, produced.c_str()), 0);

  // The main control reopens the produced design. It reads L from the metric set, D as it was put,
  // and the VERSION variable as 2.
  ASSERT_EQ(Status(cad, conventional::kOpen, VTS_BSTR VTS_I2, produced.c_str(), short(1)), 0);
  EXPECT_EQ(Number(cad, conventional::kGetNumber, VTS_BSTR, L"L"), 400.0);
  EXPECT_EQ(Number(cad, conventional::kGetNumber, VTS_BSTR, L"D"), 180.0);
  EXPECT_EQ(Number(cad, conventional::kGetNumber, VTS_BSTR, L"VERSION"), 2.0);
}

}  // namespace
