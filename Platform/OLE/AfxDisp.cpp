/*
 * Implements the framework's exception types and the dispatch driver's calls to an automation
 * object. Each argument arrives tagged with its kind. Invoke checks the tags against the
 * parameter-type bytes and the result type, then turns every argument into a VARIANT, copying
 * strings and VARIANTs into storage the call owns. It calls the object and moves the answer into
 * the caller's storage. Guards clear the call's VARIANTs, the answer and the EXCEPINFO strings on
 * every exit, including exceptions thrown as heap pointers.
 */
#include "AfxDisp.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Raised in CException's constructor and lowered in its destructor, so it counts exceptions not
// yet freed. Being atomic, updates from several threads do not race.
std::atomic<long> live_exceptions{0};

VARIANT MakeVariant(VARTYPE type) {
  VARIANT value;
  VariantInit(&value);
  value.vt = type;
  return value;
}

// The VARIANTs of one call, in call order. Clears on destruction those that
// were made for the call; borrowed ones (the caller's objects and
// by-reference storage) are left alone.
class CallVariants {
 public:
  // Both vectors start with count entries: zeroed VARIANTs with nothing owned. If CallValue throws
  // part-way, the destructor clears only what Set already recorded as owned.
  explicit CallVariants(unsigned int count) : values_(count), owned_(count, false) {}
  ~CallVariants() {
    for (std::size_t i = 0; i < values_.size(); ++i) {
      if (owned_[i]) VariantClear(&values_[i]);
    }
  }
  CallVariants(const CallVariants&) = delete;
  CallVariants& operator=(const CallVariants&) = delete;

  void Set(unsigned int position, const VARIANT& value, bool owned) {
    values_[position] = value;
    owned_[position] = owned;
  }
  // A call without arguments passes a null array rather than a pointer into an empty vector.
  VARIANT* data() { return values_.empty() ? nullptr : values_.data(); }

 private:
  std::vector<VARIANT> values_;
  std::vector<bool> owned_;
};

// Clears a VARIANT when leaving the scope, whichever way.
class VariantGuard {
 public:
  // VariantInit runs first, so the destructor's VariantClear acts on a valid VARIANT even when the
  // object never writes it.
  explicit VariantGuard(VARIANT* value) : value_(value) { VariantInit(value_); }
  ~VariantGuard() { VariantClear(value_); }
  VariantGuard(const VariantGuard&) = delete;
  VariantGuard& operator=(const VariantGuard&) = delete;

 private:
  VARIANT* value_;
};

// Frees the strings an object put into an EXCEPINFO when leaving the scope.
class ExcepInfoGuard {
 public:
  // Zeroing first leaves both string fields null when the object fills nothing in.
  explicit ExcepInfoGuard(EXCEPINFO* info) : info_(info) { *info_ = EXCEPINFO{}; }
  ~ExcepInfoGuard() {
    SysFreeString(info_->bstrSource);
    SysFreeString(info_->bstrDescription);
  }
  ExcepInfoGuard(const ExcepInfoGuard&) = delete;
  ExcepInfoGuard& operator=(const ExcepInfoGuard&) = delete;

 private:
  EXCEPINFO* info_;
};

bool IsResultType(VARTYPE type) {
  switch (type) {
    case VT_EMPTY:
    case VT_I2:
    case VT_I4:
    case VT_R8:
    case VT_BOOL:
    case VT_BSTR:
    case VT_DISPATCH: return true;
    default: return false;
  }
}

// Both checks run before the object is touched. VT_EMPTY needs no storage, and any other supported
// type needs a non-null result.
void CheckResultType(DISPID id, VARTYPE resultType, const void* result) {
  if (!IsResultType(resultType)) {
    throw std::logic_error("InvokeHelper of dispatch id " + std::to_string(id) + ": result type " +
                           std::to_string(resultType) + " is not supported");
  }
  if (resultType != VT_EMPTY && result == nullptr) {
    throw std::logic_error("InvokeHelper of dispatch id " + std::to_string(id) +
                           ": a result type is given but no result storage");
  }
}

// Moves the object's answer into `result`, by `resultType`. What is not
// handed over stays in `answer` for its guard to clear.
void StoreResult(VARIANT& answer, VARTYPE resultType, void* result) {
  if (resultType == VT_EMPTY) return;
  // There is no conversion: an object answering VT_I4 to a VT_I2 request throws
  // DISP_E_TYPEMISMATCH as a COleException*.
  if (answer.vt != resultType) AfxThrowOleException(DISP_E_TYPEMISMATCH);
  switch (resultType) {
    case VT_I2: *static_cast<short*>(result) = answer.iVal; break;
    case VT_I4: *static_cast<std::int32_t*>(result) = answer.lVal; break;
    case VT_R8: *static_cast<double*>(result) = answer.dblVal; break;
    // Any non-zero VARIANT_BOOL becomes TRUE.
    case VT_BOOL: *static_cast<BOOL*>(result) = answer.boolVal != 0 ? TRUE : FALSE; break;
    // The text is copied; the BSTR stays in answer and its guard frees it.
    case VT_BSTR: *static_cast<CString*>(result) = CString(answer.bstrVal); break;
    case VT_DISPATCH:
      *static_cast<IDispatch**>(result) = answer.pdispVal;
      answer.vt = VT_EMPTY;  // the reference now belongs to the caller
      break;
    default: break;
  }
}

[[noreturn]] void ThrowDispatchException(const EXCEPINFO& info) {
  // The CStrings copy both texts before the throw unwinds, so ExcepInfoGuard can free the BSTRs
  // afterwards without touching the exception.
  throw new COleDispatchException(info.wCode, CString(info.bstrSource), CString(info.bstrDescription), info.scode);
}

std::string HexByte(unsigned char byte) {
  char text[8];
  // The byte 7 gives "0x07"; the buffer has room for the four characters written and the
  // terminator.
  std::snprintf(text, sizeof(text), "0x%02X", byte);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Exceptions

CException::CException() { ++live_exceptions; }

CException::~CException() { --live_exceptions; }

// The destructor is virtual, so the derived exception is destroyed whole. Delete needs an
// exception made with new, as every throw in this file does.
void CException::Delete() { delete this; }

long CException::LiveCount() { return live_exceptions.load(); }

COleException::COleException() = default;

COleException::COleException(SCODE code) : m_sc(code) {}

// A COleDispatchException gives E_FAIL here even though it carries m_scError, and a null pointer
// gives E_POINTER.
SCODE COleException::Process(const CException* exception) {
  if (exception == nullptr) return E_POINTER;
  const auto* ole = dynamic_cast<const COleException*>(exception);
  return ole != nullptr ? ole->m_sc : E_FAIL;
}

COleDispatchException::COleDispatchException(WORD code, const CString& source, const CString& description, SCODE error)
    : m_wCode(code), m_strSource(source), m_strDescription(description), m_scError(error) {}

void AfxThrowOleException(SCODE code) { throw new COleException(code); }

void AfxThrowOleDispatchException(WORD code, LPCWSTR description, LPCWSTR source) {
  // The parameters arrive as description then source and are passed on in the constructor's
  // source-then-description order. The code is always DISP_E_EXCEPTION.
  throw new COleDispatchException(code, source, description, DISP_E_EXCEPTION);
}

// ---------------------------------------------------------------------------
// COleDispatchDriver: holding the object

COleDispatchDriver::COleDispatchDriver(LPDISPATCH dispatch, BOOL autoRelease)
    : m_lpDispatch(dispatch), m_bAutoRelease(autoRelease) {}

COleDispatchDriver::~COleDispatchDriver() { ReleaseDispatch(); }

BOOL COleDispatchDriver::CreateDispatch(LPCTSTR progId, COleException* error) {
  // The held object is released first, so after a failure the driver holds nothing. A created
  // object is always owned.
  ReleaseDispatch();
  IDispatch* created = nullptr;
  const HRESULT hr = OLE_CreateObject(progId, &created);
  if (FAILED(hr)) {
    if (error != nullptr) error->m_sc = hr;
    return FALSE;
  }
  m_lpDispatch = created;
  m_bAutoRelease = TRUE;
  return TRUE;
}

void COleDispatchDriver::AttachDispatch(LPDISPATCH dispatch, BOOL autoRelease) {
  ReleaseDispatch();
  m_lpDispatch = dispatch;
  m_bAutoRelease = autoRelease;
}

// The caller takes the reference. Nothing is released, and m_bAutoRelease keeps its value.
LPDISPATCH COleDispatchDriver::DetachDispatch() {
  LPDISPATCH detached = m_lpDispatch;
  m_lpDispatch = nullptr;
  return detached;
}

void COleDispatchDriver::ReleaseDispatch() {
  // A borrowed object is only forgotten, never released.
  if (m_lpDispatch != nullptr && m_bAutoRelease) m_lpDispatch->Release();
  m_lpDispatch = nullptr;
}

// ---------------------------------------------------------------------------
// COleDispatchDriver: arguments

COleDispatchDriver::Argument COleDispatchDriver::Tag(short value) {
  // A tag only records the value. No Argument is ever cleared, so a tag must hold nothing that
  // needs freeing.
  Argument argument{Argument::Kind::I2, MakeVariant(VT_I2)};
  argument.value.iVal = value;
  return argument;
}

COleDispatchDriver::Argument COleDispatchDriver::Tag(std::int32_t value) {
  Argument argument{Argument::Kind::I4, MakeVariant(VT_I4)};
  argument.value.lVal = value;
  return argument;
}

COleDispatchDriver::Argument COleDispatchDriver::Tag(double value) {
  Argument argument{Argument::Kind::R8, MakeVariant(VT_R8)};
  argument.value.dblVal = value;
  return argument;
}

COleDispatchDriver::Argument COleDispatchDriver::Tag(bool value) {
  Argument argument{Argument::Kind::Bool, MakeVariant(VT_BOOL)};
  argument.value.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return argument;
}

// The text is only pointed at here; Invoke passes a BSTR copy of it.
COleDispatchDriver::Argument COleDispatchDriver::Tag(LPCOLESTR value) {
  Argument argument{Argument::Kind::Text, MakeVariant(VT_BSTR)};
  argument.value.bstrVal = const_cast<BSTR>(value);
  return argument;
}

COleDispatchDriver::Argument COleDispatchDriver::Tag(IDispatch* value) {
  Argument argument{Argument::Kind::Dispatch, MakeVariant(VT_DISPATCH)};
  argument.value.pdispVal = value;
  return argument;
}

COleDispatchDriver::Argument COleDispatchDriver::Tag(const VARIANT* value) {
  Argument argument{Argument::Kind::Variant, MakeVariant(VT_BYREF | VT_VARIANT)};
  // Only the pointer is recorded; CallValue passes a copy of the VARIANT, not the reference.
  argument.value.pvarVal = const_cast<VARIANT*>(value);
  return argument;
}

COleDispatchDriver::Argument COleDispatchDriver::Tag(std::int32_t* value) {
  Argument argument{Argument::Kind::PI4, MakeVariant(VT_BYREF | VT_I4)};
  // By-reference tags pass the caller's storage itself, so the object can write through it. The
  // call never clears that storage.
  argument.value.plVal = value;
  return argument;
}

COleDispatchDriver::Argument COleDispatchDriver::Tag(double* value) {
  Argument argument{Argument::Kind::PR8, MakeVariant(VT_BYREF | VT_R8)};
  argument.value.pdblVal = value;
  return argument;
}

COleDispatchDriver::Argument COleDispatchDriver::Tag(BSTR* value) {
  Argument argument{Argument::Kind::PBSTR, MakeVariant(VT_BYREF | VT_BSTR)};
  argument.value.pbstrVal = value;
  return argument;
}

void COleDispatchDriver::CheckArguments(DISPID id, const char* paramInfo, const Argument* arguments,
                                        unsigned int count) {
  struct KindInfo {
    Argument::Kind kind;
    char vts;
    const char* name;
  };
  // Maps each tag kind to its VTS_ byte and a name for messages. Every Kind appears once, so given
  // below is never null.
  static const KindInfo kKinds[] = {
      {Argument::Kind::I2, VTS_I2[0], "VTS_I2 (short)"},
      {Argument::Kind::I4, VTS_I4[0], "VTS_I4 (int32_t)"},
      {Argument::Kind::R8, VTS_R8[0], "VTS_R8 (double)"},
      {Argument::Kind::Bool, VTS_BOOL[0], "VTS_BOOL (bool)"},
      {Argument::Kind::Text, VTS_BSTR[0], "VTS_BSTR (wide string)"},
      {Argument::Kind::Dispatch, VTS_DISPATCH[0], "VTS_DISPATCH (IDispatch*)"},
      {Argument::Kind::Variant, VTS_VARIANT[0], "VTS_VARIANT (const VARIANT*)"},
      {Argument::Kind::PI4, VTS_PI4[0], "VTS_PI4 (int32_t*)"},
      {Argument::Kind::PR8, VTS_PR8[0], "VTS_PR8 (double*)"},
      {Argument::Kind::PBSTR, VTS_PBSTR[0], "VTS_PBSTR (BSTR*)"},
  };
  const std::string call = "InvokeHelper of dispatch id " + std::to_string(id) + ": ";
  const std::string info = paramInfo != nullptr ? paramInfo : "";
  // The list ends at its first zero byte, and its length must equal the number of arguments given.
  if (info.size() != count) {
    throw std::logic_error(call + std::to_string(count) + " arguments given, but the parameter list has " +
                           std::to_string(info.size()));
  }
  for (unsigned int i = 0; i < count; ++i) {
    const KindInfo* expected = nullptr;
    const KindInfo* given = nullptr;
    for (const KindInfo& known : kKinds) {
      if (known.vts == info[i]) expected = &known;
      if (known.kind == arguments[i].kind) given = &known;
    }
    const std::string position = "argument " + std::to_string(i + 1);
    if (expected == nullptr) {
      throw std::logic_error(call + "the parameter list has the unknown type byte " +
                             HexByte(static_cast<unsigned char>(info[i])) + " for " + position);
    }
    // For VTS_BSTR VTS_I2 called with L"x" and an int32_t, argument 2 fails as given VTS_I4
    // (int32_t) where VTS_I2 (short) is expected.
    if (expected != given) {
      throw std::logic_error(call + position + " is given as " + given->name + ", but the parameter list expects " +
                             expected->name);
    }
  }
}

VARIANT COleDispatchDriver::CallValue(const Argument& argument, bool* owned) {
  *owned = false;
  if (argument.kind == Argument::Kind::Text) {
    VARIANT text = MakeVariant(VT_BSTR);
    text.bstrVal = SysAllocString(argument.value.bstrVal);
    // Only a null copy of a non-null text is treated as out of memory.
    if (argument.value.bstrVal != nullptr && text.bstrVal == nullptr) AfxThrowOleException(E_OUTOFMEMORY);
    *owned = true;
    return text;
  }
  if (argument.kind == Argument::Kind::Variant) {
    VARIANT copy = MakeVariant(VT_EMPTY);
    // A null pointer passes VT_EMPTY. Either way the result is marked owned, and the call clears
    // it.
    if (argument.value.pvarVal != nullptr) {
      const HRESULT hr = VariantCopy(&copy, argument.value.pvarVal);
      if (FAILED(hr)) AfxThrowOleException(hr);
    }
    *owned = true;
    return copy;
  }
  // Every other kind passes its VARIANT as tagged, and that VARIANT stays the caller's.
  return argument.value;
}

// ---------------------------------------------------------------------------
// COleDispatchDriver: calls

void COleDispatchDriver::Invoke(DISPID id, WORD kind, VARTYPE resultType, void* result, const char* paramInfo,
                                Argument* arguments, unsigned int count) const {
  // The checks come before the null-object test, so a mismatched argument list throws
  // std::logic_error even with no object attached.
  CheckArguments(id, paramInfo, arguments, count);
  CheckResultType(id, resultType, result);
  if (m_lpDispatch == nullptr) AfxThrowOleException(E_POINTER);

  // If CallValue throws midway, call's destructor clears the strings and copies already made.
  CallVariants call(count);
  for (unsigned int i = 0; i < count; ++i) {
    bool owned = false;
    const VARIANT value = CallValue(arguments[i], &owned);
    call.Set(i, value, owned);
  }

  VARIANT answer;
  VariantGuard answerGuard(&answer);
  EXCEPINFO error;
  ExcepInfoGuard errorGuard(&error);
  const HRESULT hr = m_lpDispatch->Invoke(id, kind, call.data(), count, &answer, &error);
  // DISP_E_EXCEPTION is checked first, so the object's own error text reaches the caller as
  // COleDispatchException*.
  if (hr == DISP_E_EXCEPTION) ThrowDispatchException(error);
  if (FAILED(hr)) AfxThrowOleException(hr);
  // The result is stored only on success. An answer of the wrong type still throws, and its guard
  // clears it.
  StoreResult(answer, resultType, result);
}

void COleDispatchDriver::GetProperty(DISPID id, VARTYPE type, void* value) const {
  // VTS_NONE is empty and so matches the count of zero, which means the null argument array is
  // never read.
  Invoke(id, DISPATCH_PROPERTYGET, type, value, VTS_NONE, nullptr, 0);
}
