/*
 * Keeps a process-wide registry of run-time class objects keyed by name, and gives the root object
 * its class and its name-based casts. GetClassObject adds a class on its first request and returns
 * the same instance on later ones, so the class objects reached through Find or a cast are shared.
 * One mutex guards every registry access. QK_TObject answers QK_DynamicInfo for its own names, and
 * the QK_IInterface helpers build the class-name, superclass and interface questions on top of
 * that call.
 */
#include "QK_TObject.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<QK_TClass>> classes;
};

Registry& TheRegistry() {
  // It is never deleted, so class objects stay valid for statics that still refer to them while
  // the process exits.
  static Registry* registry = new Registry();  // lives as long as the process
  return *registry;
}

}  // namespace

// A null name makes QK_DynamicInfo hand back the class object instead of a cast.
const QK_TClass& QK_IInterface::ClassObject() const { return *static_cast<const QK_TClass*>(QK_DynamicInfo(nullptr)); }

const char* QK_IInterface::ClassName() const { return ClassObject().Name(); }

bool QK_IInterface::HasSuperclass(const char* name) const {
  const QK_TClass* superclass = ClassObject().Superclass();
  // The walk starts at the superclass, so a class never counts as its own superclass; IsA then
  // climbs the rest of the chain.
  return superclass != nullptr && superclass->IsA(name);
}

bool QK_IInterface::HasInterface(const char* name) const { return QK_DynamicInfo(name) != nullptr; }

void* QK_IInterface::QK_Cast(const char* name) const {
  if (name == nullptr) return nullptr;
  return QK_DynamicInfo(name);
}

QK_TClass::QK_TClass(const char* name, unsigned int size, const QK_TClass* superclass, Factory factory)
    : name_(name), size_(size), superclass_(superclass), factory_(factory) {}

QK_TClass& QK_TClass::GetClassObject(bool, const char* name, unsigned int size, const QK_TClass* superclass,
                                     Factory factory, Callback) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.classes.find(name);
  // A second registration under the same name keeps the first size, superclass and factory and
  // ignores the new ones.
  if (found != registry.classes.end()) return *found->second;
  auto created = std::unique_ptr<QK_TClass>(new QK_TClass(name, size, superclass, factory));
  // The reference is taken before the pointer moves into the map; the object keeps its address
  // through the move.
  QK_TClass& result = *created;
  registry.classes.emplace(name, std::move(created));
  return result;
}

const QK_TClass* QK_TClass::Find(const char* name) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.classes.find(name);
  return found == registry.classes.end() ? nullptr : found->second.get();
}

std::vector<std::string> QK_TClass::RegisteredNames() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  std::vector<std::string> names;
  for (const auto& entry : registry.classes) names.push_back(entry.first);
  return names;
}

bool QK_TClass::IsA(const char* name) const {
  for (const QK_TClass* c = this; c != nullptr; c = c->superclass_) {
    // A std::string compared with a C string matches by content, not by pointer.
    if (c->name_ == name) return true;
  }
  return false;
}

QK_TObject* QK_TClass::CreateObject() const { return factory_ ? factory_() : nullptr; }

const QK_TClass& QK_TObject::QK_ClassObject() {
  static QK_TClass& object =
      QK_TClass::GetClassObject(false, "QK_TObject", sizeof(QK_TObject), nullptr, nullptr, nullptr);
  return object;
}

void* QK_TObject::QK_MostDerivedObject() const { return const_cast<QK_TObject*>(this); }

void* QK_TObject::QK_DynamicInfo(const char* name) const {
  if (name == nullptr) {
    QK_TClass& object = const_cast<QK_TClass&>(QK_ClassObject());
    object.Announce();
    return &object;
  }
  // A named cast returns this object seen as that part; the interface is a virtual base, so it
  // needs its own conversion to reach its address.
  if (std::strcmp(name, "QK_TObject") == 0) return const_cast<QK_TObject*>(this);
  if (std::strcmp(name, "QK_IInterface") == 0) {
    return const_cast<QK_IInterface*>(static_cast<const QK_IInterface*>(this));
  }
  return nullptr;
}
