// The enterprise login, the standards components, failure scenarios and the
// parts of the CAD application that the stand-in does not have.
#include <cstdlib>

#include "FolvaneCADTestSupport.h"

namespace {

// Dispatch ids of the enterprise main control.
constexpr DISPID kLogin = 1, kOpen = 2, kErrorText = 25, kSave = 35, kVersion = 45, kStart = 71, kGetNumber = 62,
                 kDocumentXml = 106, kSessionStart = 107;

// Fixture that adds a login helper to the shared test base. Each test creates its own controls
// through Create.
class FolvaneCADServerTest : public FolvaneCADTest {
 protected:
  // Sends the location, user and password as BSTRs, followed by two I2 zeros: five arguments in
  // all. It returns the control's short status, which the tests below expect to be 0 when the
  // login is accepted and 1 when it is refused.
  short LogIn(COleDispatchDriver& driver, const std::string& location, const wchar_t* user, const wchar_t* password) {
    return Status(driver, kLogin, VTS_BSTR VTS_BSTR VTS_BSTR VTS_I2 VTS_I2, Wide(location).c_str(), user, password,
                  short(0), short(0));
  }
};

// The enterprise main control refuses work before a login. A later login is checked against the
// users.xml found in the location folder.
TEST_F(FolvaneCADServerTest, EnterpriseControlWorksOnlyAfterALogin) {
  // The name in users.xml is matched without regard to case, since ANNA is accepted below. The
  // password must match exactly, since "wrong" is refused.
  folder_.Write("server/users.xml", "<Users><User name=\"anna\" password=\"s3cret\"/></Users>");
  std::wstring design = Wide(folder_.Write("server/box.kpx", "<Design><Variable name=\"L\" value=\"12\"/></Design>"));
  COleDispatchDriver& cad = Create(L"FolvaneCAD-X.EDravoCtrl.1");
  // The version text is read before any login, so it is one of the calls that needs no session.
  EXPECT_EQ(OutText(cad, kVersion), L"FolvaneCAD 24.1 (stand-in)");
  // Start takes one I2 and returns nothing, so it bypasses the Status helper and asks InvokeHelper
  // for VT_EMPTY.
  cad.InvokeHelper(kStart, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I2, short(2));

  // Before a login, open and session start both answer 3 and leave the text "Not logged in". The
  // number read answers -2 instead of the design's 12.
  EXPECT_EQ(Status(cad, kOpen, VTS_BSTR, design.c_str()), 3);
  EXPECT_EQ(OutText(cad, kErrorText), L"Not logged in");
  EXPECT_EQ(Number(cad, kGetNumber, VTS_BSTR, L"L"), -2.0);
  EXPECT_EQ(Status(cad, kSessionStart, VTS_I4, 0), 3);

  // A wrong password answers 1 and names the user. A location folder that does not exist also
  // answers 1, and its path appears in the error text.
  EXPECT_EQ(LogIn(cad, folder_.File("server"), L"anna", L"wrong"), 1);
  EXPECT_EQ(OutText(cad, kErrorText), L"Login refused for user anna");
  EXPECT_EQ(LogIn(cad, folder_.File("nowhere"), L"anna", L"s3cret"), 1);
  EXPECT_NE(OutText(cad, kErrorText).find(L"nowhere"), std::wstring::npos);
  // After this accepted login, the same calls that failed above succeed: session start, open,
  // reading L as 12, the document XML and the save.
  EXPECT_EQ(LogIn(cad, folder_.File("server"), L"ANNA", L"s3cret"), 0);
  EXPECT_EQ(Status(cad, kSessionStart, VTS_I4, 0), 0);
  EXPECT_EQ(Status(cad, kOpen, VTS_BSTR, design.c_str()), 0);
  EXPECT_EQ(Number(cad, kGetNumber, VTS_BSTR, L"L"), 12.0);
  // The document XML writes the design element in capitals and takes its name from the file name
  // box.kpx without the extension.
  EXPECT_NE(OutText(cad, kDocumentXml).find(L"<DESIGN name=\"box\""), std::wstring::npos);
  std::wstring copy = Wide(folder_.File("server/copy.kpx"));
  // Save takes a path, an I2 flag and a comment. Both the status and the file on disk are checked,
  // because a status alone does not prove the write.
  EXPECT_EQ(Status(cad, kSave, VTS_BSTR VTS_I2 VTS_BSTR, copy.c_str(), short(1), L"a comment"), 0);
  EXPECT_TRUE(std::filesystem::exists(folder_.File("server/copy.kpx")));
}

// With no users.xml in the location folder, an empty user name is still refused (1). Any non-empty
// name is accepted, even with an empty password.
TEST_F(FolvaneCADServerTest, WithoutAUserListAnyNamedUserMayLogIn) {
  std::filesystem::create_directory(folder_.File("open"));
  COleDispatchDriver& cad = Create(L"FolvaneCAD-X.EDravoCtrl.1");
  EXPECT_EQ(LogIn(cad, folder_.File("open"), L"", L""), 1);
  EXPECT_EQ(LogIn(cad, folder_.File("open"), L"bob", L""), 0);
}

// The enterprise standards component uses the same login id and status values as the main control.
// It reports its error text through id 8 as a plain method with no arguments.
TEST_F(FolvaneCADServerTest, StandardsComponentsLogInAndReportErrors) {
  folder_.Write("server/users.xml", "<Users><User name=\"anna\" password=\"s3cret\"/></Users>");
  COleDispatchDriver& enterprise = Create(L"FolvaneCAD-X.EDravoStandard.1");
  EXPECT_EQ(LogIn(enterprise, folder_.File("server"), L"bob", L"x"), 1);
  EXPECT_EQ(Text(enterprise, 8, VTS_NONE), L"Login refused for user bob");
  EXPECT_EQ(LogIn(enterprise, folder_.File("server"), L"anna", L"s3cret"), 0);
  // A login with one argument instead of five must raise a COleException carrying
  // DISP_E_BADPARAMCOUNT. If the call returns a status instead, ADD_FAILURE records it.
  try {
    Status(enterprise, kLogin, VTS_BSTR, L"only a location");
    ADD_FAILURE() << "a login without user and password was taken";
  } catch (COleException* e) {
    EXPECT_EQ(e->m_sc, DISP_E_BADPARAMCOUNT);
    // MFC allocates COleException on the heap, so it is released with Delete rather than delete.
    e->Delete();
  }

  // The conventional standards component needs no login. Its error text, id 7, starts empty.
  COleDispatchDriver& conventional = Create(L"FolvaneCAD-X.DravoStandard.1");
  EXPECT_EQ(Text(conventional, 7, VTS_NONE), L"");
}

// The design record is handed out, but writes nothing without a database.
TEST_F(FolvaneCADServerTest, TheDesignRecordIsHandedOutWithoutADatabase) {
  // Id 52 of the conventional main control returns a record object even though no database is set
  // up.
  COleDispatchDriver& cad = Create(L"FolvaneCAD-X.DravoCtrl.1");
  IDispatch* object = nullptr;
  cad.InvokeHelper(52, DISPATCH_METHOD, VT_DISPATCH, &object, VTS_NONE);
  ASSERT_NE(object, nullptr);
  {
    // TRUE makes the driver release the returned IDispatch when the block ends, so the record
    // never outlives the test.
    COleDispatchDriver record(object, TRUE);
    short status = -1;
    // Record method 1 takes two I4 arguments, 7 and -1. Without a database it answers 2 instead of
    // writing.
    record.InvokeHelper(1, DISPATCH_METHOD, VT_I2, &status, VTS_I4 VTS_I4, std::int32_t{7}, std::int32_t{-1});
    EXPECT_EQ(status, 2);
  }
}

// A scenario file named by FOLVANECAD_SCENARIO forces statuses and error texts per operation. A
// second control, created after the variable is removed, serves as the unforced comparison.
TEST_F(FolvaneCADServerTest, ScenarioFileForcesStatusesAndErrorTexts) {
  // Lines starting with # are skipped. Each other line holds an operation name, status= and
  // optionally error=, whose text runs to the end of the line, spaces included. The name
  // "savedesign" matches the save call, id 41, so name matching ignores case. An unknown operation
  // name does not stop the control from being created.
  std::string scenario = folder_.Write("scenario.txt",
                                       "# forced answers\n"
                                       "RunCommand status=7 error=Disk on fire\n"
                                       "savedesign status=1 error=Saved with remarks\n"
                                       "NoSuchOperation status=2\n");
  std::wstring design = Wide(folder_.Write("box.kpx", "<Design/>"));
  std::wstring copy = Wide(folder_.File("copy.kpx"));
  // The variable is removed right after the first Create, yet the forced control still applies the
  // scenario. The file is therefore taken at creation, and the plain control, created without it,
  // is unforced.
  setenv("FOLVANECAD_SCENARIO", scenario.c_str(), 1);
  COleDispatchDriver& forced = Create(L"FolvaneCAD-X.DravoCtrl.1");
  unsetenv("FOLVANECAD_SCENARIO");
  COleDispatchDriver& plain = Create(L"FolvaneCAD-X.DravoCtrl.1");

  // A real failure wins over a forced answer: saving with nothing open answers 10, not the forced
  // 1.
  EXPECT_EQ(Status(forced, 41, VTS_BSTR VTS_I2, copy.c_str(), short(1)), 10) << "the save itself fails: nothing open";
  ASSERT_EQ(Status(forced, 2, VTS_BSTR VTS_I2, design.c_str(), short(1)), 0);
  // The forced RunCommand answers 7 with its text, while the plain control answers 2 for the same
  // command whose script file does not exist.
  EXPECT_EQ(Status(forced, 64, VTS_BSTR, L"EXE whatever.txt"), 7);
  EXPECT_EQ(OutText(forced, 31), L"Disk on fire");
  // The forced status 1 and its remark replace only the answer; the design is still written to
  // copy.kpx.
  EXPECT_EQ(Status(forced, 41, VTS_BSTR VTS_I2, copy.c_str(), short(1)), 1);
  EXPECT_EQ(OutText(forced, 31), L"Saved with remarks");
  EXPECT_TRUE(std::filesystem::exists(folder_.File("copy.kpx"))) << "a forced remark still saves";

  // On the plain control, the same open, save and command give the control's own answers: 0, 0 and
  // 2.
  ASSERT_EQ(Status(plain, 2, VTS_BSTR VTS_I2, design.c_str(), short(1)), 0);
  EXPECT_EQ(Status(plain, 41, VTS_BSTR VTS_I2, copy.c_str(), short(1)), 0);
  EXPECT_EQ(Status(plain, 64, VTS_BSTR, L"EXE whatever.txt"), 2);
}

}  // namespace
