/*
 * Tests how a QKM_TClient picks a transport for a request and turns each reply into a value or an
 * exception. A transport comes either from the static override or from a factory registered for
 * the scheme of the connection address, and that factory receives the full address.
 * RecordingTransport stands in for the remote side. It returns a fixed reply and records the
 * service name and request it was given, so the tests can check that both pass through unchanged.
 * A failure reply is rethrown as the exception class registered under its name, or else as a plain
 * QK_EException.
 */
#include "QKM_TClient.h"

#include <gtest/gtest.h>

#include "QK_EException.h"

namespace {

// Registered under the name Test_EServiceFailure, so a failure reply carrying that name can be
// rethrown as this class.
class TestServiceFailure : public QK_EException {
  QK_PLATFORM_EXCEPTION_BODY(TestServiceFailure, QK_EException, "Test_EServiceFailure")
};

// Answers every request with one reply and keeps the last request.
struct RecordingTransport : QKM_ITransport {
  explicit RecordingTransport(QKM_TReply answer) : reply(std::move(answer)) {}
  // Records before answering, so a test can compare what arrived with what was sent; a test may
  // replace `reply` between requests.
  QKM_TReply Send(const QK_TString& service, const QK_TDict& request) override {
    lastService = service;
    lastRequest = request;
    return reply;
  }
  QKM_TReply reply;
  QK_TString lastService;
  QK_TDict lastRequest;
};

struct QKM_TClientTest : ::testing::Test {
  // The override is static and outlives the fixture; clearing it here keeps one test's transport
  // from answering the next test's requests.
  void TearDown() override { QKM_TClient::OverrideTransport(nullptr); }
  std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>(QKM_TReply::Value(QK_TAny(42)));
  QKM_TClient client;
};

TEST_F(QKM_TClientTest, TransportIsChosenByOverrideOrSchemeAndGetsTheRequestAsSent) {
  EXPECT_THROW(client.Request(QK_TDict()), QK_EException);  // not connected yet
  QK_TString factoryAddress;
  QKM_TClient::RegisterTransport("teststub", [&](const QK_TString& address) {
    factoryAddress = address;
    return transport;
  });
  // The scheme "teststub" selects the factory registered just above; the test checks only the
  // address the factory gets and the service name the transport gets.
  client.SetConnectionAddress("teststub://host:7/x", "TicketServer", 7, QKM_TClient::kLocationDirect);
  EXPECT_EQ(client.Request(QK_TDict()), QK_TAny(42));
  EXPECT_EQ(factoryAddress, "teststub://host:7/x");
  EXPECT_EQ(transport->lastService, "TicketServer");

  auto override = std::make_shared<RecordingTransport>(QKM_TReply::Value(QK_TAny("overridden")));
  // From now on the override answers instead of the scheme's factory, though the connection
  // address is unchanged.
  QKM_TClient::OverrideTransport(override);
  QK_TDict request;
  request.Set("P1", QK_TAny("/a/b"));
  request.Set("M", QK_TAny("[]"));
  EXPECT_EQ(client.Request(request), QK_TAny("overridden"));
  EXPECT_EQ(override->lastRequest, request);  // same entries in the same order
}

TEST_F(QKM_TClientTest, ReportedFailureIsThrownAsItsRegisteredClass) {
  // Calling QK_ClassObject makes the class known under its failure name before any reply needs it.
  TestServiceFailure::QK_ClassObject();
  QKM_TClient::OverrideTransport(transport);
  // With an override set, an empty address is enough to send.
  client.SetConnectionAddress("", "CFS", 0, QKM_TClient::kLocationDirect);
  transport->reply = QKM_TReply::Failure("Test_EServiceFailure", "quota exceeded", QK_TAny(3));
  try {
    client.Request(QK_TDict());
    ADD_FAILURE() << "no exception";
  } catch (const TestServiceFailure& failure) {
    EXPECT_EQ(failure.QK_Message(), "quota exceeded");
    EXPECT_EQ(failure.QK_Data(), QK_TAny(3));
  }
  // No class is known under this name, so the client falls back to the base exception class and
  // puts the name in front of the message.
  transport->reply = QKM_TReply::Failure("Test_ENeverRegistered", "went wrong");
  try {
    client.Request(QK_TDict());
    ADD_FAILURE() << "no exception";
  } catch (const QK_EException& failure) {
    EXPECT_STREQ(failure.ClassName(), "QK_EException");
    EXPECT_EQ(failure.QK_Message(), "Test_ENeverRegistered: went wrong");
  }
}

}  // namespace
