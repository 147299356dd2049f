/*
 * Registers Task with the framework: a class object made once with Create as its factory, and a
 * name lookup that answers for "Task" and hands other names to TW_TTask. One flag guards the
 * module's initialisation.
 */
#include "Shapejob.h"

#include <cstring>
#include <new>

#include "QKM_TClient.h"

namespace {

bool moduleInitialised = false;

}  // namespace

bool __QK_INITIALIZATION_FUNCTION_Shapejob__() {
  if (moduleInitialised) return true;
  // The second initialisation runs only if the first succeeds; a false result leaves the flag
  // unset, so the next call runs both again.
  moduleInitialised = __QK_INITIALIZATION_FUNCTION_Jobrail__() && __QK_INITIALIZATION_FUNCTION_ZODEzuz__();
  return moduleInitialised;
}

namespace CAD {

std::mutex& RunMutex() {
  static std::mutex mutex;
  return mutex;
}

const QK_TClass& Task::QK_ClassObject() {
  static QK_TClass& classObject =
      QK_TClass::GetClassObject(false, "Task", sizeof(Task), TW_TTask::QK_ClassObject(), &Task::Create, nullptr);
  return classObject;
}

QK_TObject* Task::Create() { return new (std::nothrow) Task(); }

void* Task::QK_DynamicInfo(const char* name) const {
  if (name == nullptr) {
    QK_TClass& classObject = const_cast<QK_TClass&>(QK_ClassObject());
    classObject.Announce();
    return &classObject;
  }
  if (std::strcmp(name, "Task") == 0) return const_cast<Task*>(this);
  return TW_TTask::QK_DynamicInfo(name);
}

void* Task::QK_MostDerivedObject() const { return const_cast<Task*>(this); }

Task::Task() = default;

Task::~Task() { Disconnect(); }

}  // namespace CAD
