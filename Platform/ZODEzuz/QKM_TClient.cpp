/*
 * Picks a transport for each client and sends requests through it. A process-wide registry,
 * guarded by one mutex, maps address schemes to transport factories and holds an optional
 * override. SetConnectionAddress chooses the transport once, from the address's scheme; without a
 * matching factory it uses a local configuration file that the address names. Request checks the
 * override on every call, so setting or clearing it also affects clients that are already bound. A
 * reply that carries an error class is thrown as an exception of that class when the class
 * registry can create one.
 */
#include "QKM_TClient.h"

#include <map>
#include <mutex>
#include <utility>

#include "QKM_TLocalConfiguration.h"
#include "QK_EException.h"
#include "QK_TURL.h"

namespace {

// The process-wide transport choices: factories by scheme and the override.
struct TransportRegistry {
  std::mutex mutex;
  std::map<QK_TString, QKM_TClient::TransportFactory> factories;
  std::shared_ptr<QKM_ITransport> override;
};

TransportRegistry& TheRegistry() {
  static TransportRegistry* registry = new TransportRegistry();  // lives as long as the process
  return *registry;
}

std::shared_ptr<QKM_ITransport> OverridingTransport() {
  TransportRegistry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.override;
}

// The factory registered for the scheme of "scheme://..." addresses, or an
// empty function.
QKM_TClient::TransportFactory FactoryFor(const QK_TString& address) {
  std::size_t separator = address.Find("://");
  if (separator == QK_TString::npos || separator == 0) return {};
  QK_TString scheme = address.Substring(0, separator);
  TransportRegistry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.factories.find(scheme);
  return found == registry.factories.end() ? QKM_TClient::TransportFactory() : found->second;
}

std::shared_ptr<QKM_ITransport> TransportFor(const QK_TString& address) {
  QKM_TClient::TransportFactory factory = FactoryFor(address);
  // With no factory, the address is read as a URL, and its local name becomes the configuration
  // file. An address with an unregistered scheme lands here too.
  if (!factory) return std::make_shared<QKM_TLocalConfiguration>(QK_TURL(address).LocalName());
  // Called outside the lock: a factory may itself use the registry.
  std::shared_ptr<QKM_ITransport> transport = factory(address);
  if (!transport) {
    QK_THROW(QK_EException(QK_TString::Format("no transport for \"%s\"", address.c_str())));
  }
  return transport;
}

}  // namespace

QKM_TReply QKM_TReply::Value(QK_TAny value) {
  QKM_TReply reply;
  reply.value = std::move(value);
  return reply;
}

QKM_TReply QKM_TReply::Failure(QK_TString errorClass, QK_TString message, QK_TAny data) {
  QKM_TReply reply;
  reply.errorClass = std::move(errorClass);
  reply.errorMessage = std::move(message);
  reply.errorData = std::move(data);
  return reply;
}

QKM_TClient::QKM_TClient() = default;
QKM_TClient::~QKM_TClient() = default;

void QKM_TClient::SetConnectionAddress(const QK_TString& address, const QK_TString& service, std::uint16_t port,
                                       TLocationMode mode) {
  // The transport is resolved before any field is assigned. If TransportFor throws, the client
  // keeps its earlier address, service and transport.
  std::shared_ptr<QKM_ITransport> transport = TransportFor(address);
  address_ = address;
  service_ = service;
  transport_ = std::move(transport);
}

QK_TAny QKM_TClient::Request(const QK_TDict& request) {
  // This check uses the bound transport, not the override: an unbound client fails even while an
  // override is set.
  if (!transport_) QK_THROW(QK_EException(QK_TString("not connected")));
  std::shared_ptr<QKM_ITransport> transport = OverridingTransport();
  if (!transport) transport = transport_;
  QKM_TReply reply = transport->Send(service_, request);
  if (!reply.errorClass.Empty()) RaiseFailure(reply);
  return reply.value;
}

void QKM_TClient::RegisterTransport(const QK_TString& scheme, TransportFactory factory) {
  TransportRegistry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.factories[scheme] = std::move(factory);
}

void QKM_TClient::OverrideTransport(std::shared_ptr<QKM_ITransport> transport) {
  TransportRegistry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.override = std::move(transport);
}

void QKM_TClient::RaiseFailure(const QKM_TReply& reply) {
  QK_EException::QK_ClassObject();  // so that "QK_EException" itself is always found
  const QK_TClass* errorClass = QK_TClass::Find(reply.errorClass.c_str());
  // The created object is deleted when the function exits. Unknown class names give null here.
  std::unique_ptr<QK_TObject> object(errorClass ? errorClass->CreateObject() : nullptr);
  // A class that exists but is not derived from QK_EException also yields null. It is then handled
  // like an unknown class.
  QK_EException* exception = QK_DynamicCast<QK_EException>(object.get());
  if (exception == nullptr) {
    // Not an exception class known to this process: keep its name in the text.
    QK_THROW(QK_EException(reply.errorClass + QK_TString(": ") + reply.errorMessage, reply.errorData));
  }
  // The reply's message and data replace whatever the newly created object holds.
  exception->QK_Message() = reply.errorMessage;
  exception->QK_Data() = reply.errorData;
  QK_THROW(*exception);
}

// Returns true unconditionally; nothing is set up here.
bool __QK_INITIALIZATION_FUNCTION_ZODEzuz__() { return true; }
