// Base library exception: message, data, source file and line, stack trace;
// throwable by dynamic type, packable for transfer, printable.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>

#include "QK_TAny.h"
#include "QK_TArray.h"
#include "QK_TObject.h"
#include "QK_TString.h"

// Writes an object's fields as nested class sections.
class QK_IPacking {
 public:
  // Receives an object's fields in order; each nested class section is opened by BeginClass and
  // closed by EndClass with the same name.
  virtual ~QK_IPacking() = default;
  virtual void BeginClass(const char* name) = 0;
  virtual void EndClass(const char* name) = 0;
  virtual void PackString(const QK_TString& value) = 0;
  virtual void PackUInt32(std::uint32_t value) = 0;
  virtual void PackAny(const QK_TAny& value) = 0;
};

// Reads what QK_IPacking wrote; a section or value that is not the one
// expected throws QK_EException.
class QK_IUnpacking {
 public:
  // Each call must mirror the matching QK_IPacking call, in the same order and with the same class
  // names.
  virtual ~QK_IUnpacking() = default;
  virtual void BeginClass(const char* name) = 0;
  virtual void EndClass(const char* name) = 0;
  virtual QK_TString UnpackString() = 0;
  virtual std::uint32_t UnpackUInt32() = 0;
  virtual QK_TAny UnpackAny() = 0;
};

class QK_IThrowable : public virtual QK_IInterface {
 public:
  // Implementations throw a copy of themselves as their own dynamic class, so code holding only
  // the interface can still throw the concrete exception.
  [[noreturn]] virtual void Throw() const = 0;
};

class QK_IPackable : public virtual QK_IInterface {
 public:
  virtual void QK_Pack(QK_IPacking& packer) const = 0;
  virtual void QK_Unpack(QK_IUnpacking& unpacker) = 0;
  virtual QK_IPackable* Clone() const = 0;
  // By default an object is identical only to itself; QK_EException overrides this to compare its
  // fields.
  virtual bool QK_IsIdent(const QK_IPackable& other) const { return this == &other; }
  // Unpacks into this existing object, replacing its fields, and returns it so the assignment can
  // be chained.
  virtual QK_IPackable& operator=(QK_IUnpacking& unpacker) {
    QK_Unpack(unpacker);
    return *this;
  }
  // These default to the object's own class object and class name, which identify its type to the
  // packing code.
  virtual const QK_TClass* QK_PackClassObject() const { return &ClassObject(); }
  virtual const char* QK_PackTypeID() const { return ClassName(); }
};

class QK_IPrintable : public virtual QK_IInterface {
 public:
  virtual void PrintOn(std::ostream& out) const = 0;
};

// The four bases share QK_IInterface virtually, and QK_DynamicInfo resolves interface names to the
// right subobject pointer for each of them.
class QK_EException : public QK_TObject, public QK_IThrowable, public QK_IPackable, public QK_IPrintable {
 public:
  QK_EException();
  explicit QK_EException(const QK_TString& message);
  QK_EException(const QK_TString& message, const QK_TAny& data);
  QK_EException(const QK_EException& other);
  QK_EException& operator=(const QK_EException& other);
  ~QK_EException() override;

  // Registers the class with QK_TObject as its base on the first call; later calls return the same
  // object.
  static const QK_TClass& QK_ClassObject();
  static const char* QK_ClassName();
  // The factory handed to the class object; it returns null when allocation fails.
  static QK_TObject* CreateInstance();

  // These accessors are virtual, and the non-const QK_Message and QK_Data return references that
  // let a catcher change message or data before throwing again.
  virtual unsigned int QK_ExceptionLine() const { return line_; }
  virtual const QK_TString& QK_ExceptionFile() const { return file_; }
  virtual const QK_TList& QK_StackTrace() const { return stackTrace_; }
  virtual const QK_TString& QK_Message() const { return message_; }
  virtual QK_TString& QK_Message() { return message_; }
  virtual const QK_TAny& QK_Data() const { return data_; }
  virtual QK_TAny& QK_Data() { return data_; }

  // Records where the exception is thrown from (and adds it to the stack
  // trace); returns the object so that Throw() can follow.
  QK_EException& __PREPARE_FOR_THROW__(unsigned int line, const char* file);

  // Returns this as the exception itself, for code that reaches it through one of the interface
  // pointers.
  void* QK_MostDerivedObject() const override;
  void* QK_DynamicInfo(const char* name) const override;
  [[noreturn]] void Throw() const override;
  void QK_Pack(QK_IPacking& packer) const override;
  void QK_Unpack(QK_IUnpacking& unpacker) override;
  QK_IPackable* Clone() const override;
  bool QK_IsIdent(const QK_IPackable& other) const override;
  // "Class: message [data] (file:line)"
  void PrintOn(std::ostream& out) const override;

  // The PrintOn text as a string.
  QK_TString Describe() const;

 private:
  // Packed, compared by QK_IsIdent and printed after the class name.
  QK_TString message_;
  // Holds the no-value marker by default; PrintOn shows it in brackets only when it holds a value.
  QK_TAny data_;
  // Set by __PREPARE_FOR_THROW__ or by unpacking; while it is empty PrintOn leaves the location
  // out.
  QK_TString file_;
  // Zero until a throw site or unpacked data sets it.
  std::uint32_t line_ = 0;
  // One "file:line" text per throw site, oldest first; packed as a list but left out of
  // QK_IsIdent.
  QK_TList stackTrace_;
};

// Throw() never returns; this tells the compiler so at call sites that reach
// it through a virtual call.
[[noreturn]] inline void QK_NotReached() { std::abort(); }

// Records the throw site and throws the object as its dynamic class.
#define QK_THROW(exceptionObject) ((exceptionObject).__PREPARE_FOR_THROW__(__LINE__, __FILE__).Throw(), QK_NotReached())

// The class body of the platform libraries' own exception classes.
#define QK_PLATFORM_EXCEPTION_BODY(Class, Base, RegisteredName)                                                        \
 public:                                                                                                               \
  Class() = default;                                                                                                   \
  explicit Class(const QK_TString& message) : Base(message) {}                                                         \
  Class(const QK_TString& message, const QK_TAny& data) : Base(message, data) {}                                       \
  Class(const Class&) = default;                                                                                       \
  static const QK_TClass& QK_ClassObject() {                                                                           \
    static QK_TClass& object = QK_TClass::GetClassObject(false, RegisteredName, sizeof(Class), Base::QK_ClassObject(), \
                                                         &Class::CreateInstance, nullptr);                             \
    return object;                                                                                                     \
  }                                                                                                                    \
  static const char* QK_ClassName() { return RegisteredName; }                                                         \
  static QK_TObject* CreateInstance() { return new (std::nothrow) Class(); }                                           \
  void* QK_MostDerivedObject() const override { return const_cast<Class*>(this); }                                     \
  void* QK_DynamicInfo(const char* name) const override {                                                              \
    if (name == nullptr) {                                                                                             \
      QK_TClass& object = const_cast<QK_TClass&>(QK_ClassObject());                                                    \
      object.Announce();                                                                                               \
      return &object;                                                                                                  \
    }                                                                                                                  \
    if (std::strcmp(name, RegisteredName) == 0) return const_cast<Class*>(this);                                       \
    return Base::QK_DynamicInfo(name);                                                                                 \
  }                                                                                                                    \
  [[noreturn]] void Throw() const override { throw Class(*this); }                                                     \
  QK_IPackable* Clone() const override { return new (std::nothrow) Class(*this); }                                     \
  void QK_Pack(QK_IPacking& packer) const override {                                                                   \
    packer.BeginClass(Base::QK_ClassName());                                                                           \
    Base::QK_Pack(packer);                                                                                             \
    packer.EndClass(Base::QK_ClassName());                                                                             \
  }                                                                                                                    \
  void QK_Unpack(QK_IUnpacking& unpacker) override {                                                                   \
    unpacker.BeginClass(Base::QK_ClassName());                                                                         \
    Base::QK_Unpack(unpacker);                                                                                         \
    unpacker.EndClass(Base::QK_ClassName());                                                                           \
  }                                                                                                                    \
                                                                                                                       \
 private:

// The library or a library it drives ran out of memory; the message is the
// failing library's own.
class QK_EOutOfMemory : public QK_EException {
  // The macro supplies constructors, registration under the given name, name lookup that falls
  // back to the base, and Throw and Clone that copy the derived type. Its QK_Pack wraps the base
  // fields in a BeginClass/EndClass section named after the base class, so the unpacker must open
  // a "QK_EException" section around the five base fields in the same place.
  QK_PLATFORM_EXCEPTION_BODY(QK_EOutOfMemory, QK_EException, "QK_EOutOfMemory")
};
