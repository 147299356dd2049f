/*
 * Tests the configuration service that answers client requests from an XML file when the
 * connection address is a local file URL. Each test writes a configuration into a temporary
 * folder. Ask builds a request with operation M, path P1 and an optional P2, and sends it through
 * a QKM_TClient, so the whole route from client to file is exercised. Values come back typed by
 * their type attribute, and trees keep the file's key order. The file is read again on each
 * request, so a rewrite between requests is seen at once. Failures arrive as exceptions whose
 * messages are compared exactly.
 */
#include "QKM_TLocalConfiguration.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "QK_TArray.h"
#include "QK_TURL.h"
#include "TempFolder.h"

namespace {

// Registered under CFS_EValueNotSet, so a missing path is caught as this class, with the path as
// its message and its data.
class TestValueNotSet : public QK_EException {
  QK_PLATFORM_EXCEPTION_BODY(TestValueNotSet, QK_EException, "CFS_EValueNotSet")
};

struct QKM_TLocalConfigurationTest : ::testing::Test {
  void SetUp() override {
    // Runs before any request, so the failure name is known when the first missing path is
    // reported.
    TestValueNotSet::QK_ClassObject();
    ASSERT_FALSE(folder.path().empty());
    file = folder.File("site.xml");
    Write(R"(<Configuration><Tree key="Resources">
      <Tree key="Local"><Value key="Type">Local</Value><Value key="On" type="bool">true</Value>
        <Value key="Port" type="int">4711</Value><Value key="Root" type="url">file:///srv</Value></Tree>
      <Tree key="Workflows"><Tree key="Proof"/><Value key="Print">x</Value></Tree>
    </Tree></Configuration>)");
  }
  // Truncates and rewrites the whole file; the temporary stream closes at the end of the
  // statement, so the next request reads the new content.
  void Write(const char* content) { std::ofstream(file) << content; }

  QK_TAny Ask(const char* service, const char* operation, const char* path = "", const char* second = nullptr) {
    QKM_TClient client;
    // The address is the file as a URL, so the request is answered from that file; the service
    // name decides which operations apply.
    client.SetConnectionAddress(QK_TURL::FromLocalPath(file).ToString(), service, 0, QKM_TClient::kLocationDirect);
    QK_TDict request;
    request.Set("M", QK_TAny(operation));
    request.Set("P1", QK_TAny(path));
    // When no second argument is given, P2 is left out entirely rather than sent empty.
    if (second != nullptr) request.Set("P2", QK_TAny(second));
    return client.Request(request);
  }
  QK_TAny Read(const char* path) { return Ask("CFS", "[]", path); }
  // Returns "(no failure)" when nothing is thrown, so a missing exception shows up as a mismatched
  // string rather than an escaped error.
  std::string FailureOf(const char* service, const char* operation, const char* path = "") {
    try {
      Ask(service, operation, path);
    } catch (const QK_EException& failure) {
      return failure.QK_Message().str();
    }
    return "(no failure)";
  }

  TempFolder folder;
  std::string file;
};

TEST_F(QKM_TLocalConfigurationTest, AnswersTypedValuesAndTreesInFileOrder) {
  EXPECT_EQ(Read("/Resources/Local/Type"), QK_TAny("Local"));
  // The leading slash is optional: "/Resources/..." and "Resources/..." reach the same entry.
  EXPECT_EQ(Read("Resources/Local/On"), QK_TAny(true));
  EXPECT_EQ(Read("Resources/Local/Port"), QK_TAny(4711));
  EXPECT_EQ(Read("Resources/Local/Root").AsURL().LocalName(), "/srv");
  std::string keys;
  QK_TAny local = Read("/Resources/Local");
  // Iterating the tree yields keys in file order (Type, On, Port, Root), not sorted.
  for (const auto& entry : local.AsTree()) keys += entry.first.str() + " ";
  EXPECT_EQ(keys, "Type On Port Root ");
  // Reading "/" gives the same value as parsing the whole file with ReadFile.
  EXPECT_EQ(Read("/"), QK_TAny(QKM_TLocalConfiguration::ReadFile(QK_TString(file))));
  // An empty path also means the root.
  EXPECT_TRUE(Read("").AsTree().Has("Resources"));

  // Nothing is reopened or reset; the next request already sees the rewritten value.
  Write("<Configuration><Value key='Type'>Edited</Value></Configuration>");
  EXPECT_EQ(Read("Type"), QK_TAny("Edited"));
}

TEST_F(QKM_TLocalConfigurationTest, MissingPathRaisesValueNotSet) {
  // Both a key absent from its tree and a path that goes below a plain value count as not set.
  for (const char* path : {"/Resources/Nothing", "Resources/Local/Type/Deeper"}) {
    try {
      Read(path);
      ADD_FAILURE() << path << " was found";
    } catch (const TestValueNotSet& failure) {
      EXPECT_EQ(failure.QK_Message(), path);
      EXPECT_EQ(failure.QK_Data(), QK_TAny(path));
    }
  }
}

TEST_F(QKM_TLocalConfigurationTest, TicketAttributesListWorkflowNames) {
  // With no P2, there is one entry per child of Resources/Workflows, in file order, and both a
  // subtree (Proof) and a value (Print) count as workflows.
  QK_TAny workflows = Ask("TicketServer", "TicketAttributes");
  ASSERT_EQ(workflows.AsArray().Size(), 2u);
  EXPECT_EQ(workflows.AsArray()[0].AsDict().Get("Name"), QK_TAny("Proof"));
  EXPECT_EQ(workflows.AsArray()[1].AsDict().Get("Name"), QK_TAny("Print"));
  // P2 picks the workflow of that name; an unknown name gives an empty list rather than a failure.
  QK_TAny one = Ask("TicketServer", "TicketAttributes", "rizu", "Print");
  ASSERT_EQ(one.AsArray().Size(), 1u) << "P2 names the one workflow asked about";
  EXPECT_EQ(one.AsArray()[0].AsDict().Get("Name"), QK_TAny("Print"));
  EXPECT_TRUE(Ask("TicketServer", "TicketAttributes", "rizu", "Unknown").AsArray().Empty());
  // A file without Resources/Workflows yields an empty list, not a failure.
  Write("<Configuration/>");
  EXPECT_TRUE(Ask("TicketServer", "TicketAttributes").AsArray().Empty());
}

TEST_F(QKM_TLocalConfigurationTest, BadFilesAndRequestsGiveClearFailures) {
  // An unknown operation of a known service and an unknown service each fail with a message that
  // names them.
  EXPECT_EQ(FailureOf("CFS", "Keys"), "unsupported configuration operation Keys");
  EXPECT_EQ(FailureOf("Mail", "Send"), "unknown service Mail");
  Write("<Configuration><Tree key='a'></Configuration>");
  // For malformed XML the message starts with the file path and line; rfind at position 0 checks
  // only that prefix, not the parser's wording after it.
  EXPECT_EQ(FailureOf("CFS", "[]").rfind(file + ": line 1", 0), 0u) << FailureOf("CFS", "[]");
  Write("<Settings/>");
  EXPECT_EQ(FailureOf("CFS", "[]"), file + ": root element is <Settings>, not <Configuration>");
  // Once the file is gone, the open itself fails, again prefixed with the path.
  std::filesystem::remove(file);
  EXPECT_EQ(FailureOf("CFS", "[]"), file + ": Cannot open file for reading");
}

}  // namespace
