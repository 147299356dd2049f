/*
 * Implements the operations that the conventional and enterprise drivers share by forwarding them
 * to the main control, the standards component and the layout object. DravoDriver holds these as
 * dispatch wrappers built from a DriverProfile. Construction only builds the wrappers from the
 * profile's id tables. StartControl enters the automation apartment, and StartControl and
 * StartStandardControl run CreateDispatchOrThrow on their wrapper before any other call is made.
 * Most operations check the returned status and turn a failure into an exception. Raise stamps
 * each exception with the profile's source file and the caller's line, and FailWithErrorText also
 * adds the main control's error text.
 */
#include "DRAVOWrapperCommon.h"

#include <algorithm>
#include <cstdlib>

#include "ShapejobCodes.h"
#include "TW_TTask.h"

namespace CAD {

namespace {

// Wraps a fresh object result in its own dispatch driver, which owns it.
template <class Driver>
DispatchPtr<Driver> Own(IDispatch* object) {
  // The returned pointer owns the new driver, and the caller keeps the pointer that DispatchPtr
  // holds.
  return DispatchPtr<Driver>(new Driver(object));
}

// The start mode of the main control that both start-ups use.
constexpr std::int16_t kStartMode = 2;

// VariantInit clears the variant first, so only the type tag and the 32-bit integer are set on a
// cleared variant.
VARIANT IntegerVariant(std::int32_t value) {
  VARIANT variant;
  VariantInit(&variant);
  variant.vt = VT_I4;
  variant.lVal = value;
  return variant;
}

}  // namespace

// A driver whose Enter never ran leaves no CoUninitialize to balance.
ComApartment::~ComApartment() {
  if (entered_) CoUninitialize();
}

void ComApartment::Enter() {
  // Entered once per driver, whatever the result: the driver leaves it once.
  if (entered_) return;
  CoInitialize(nullptr);
  entered_ = true;
}

// The profile is held by reference, so it must outlive the driver. The wrappers are built here
// from the profile's id tables, and no server exists until a start-up runs.
DravoDriver::DravoDriver(TW_TTask* reporter, const DriverProfile& profile)
    : DRAVOInterface(reporter),
      profile_(profile),
      standards_(new StandardsDispatch(profile.standardsIds)),
      mainControl_(new MainControlDispatch(profile.mainIds)) {}

DravoDriver::~DravoDriver() = default;

void DravoDriver::Raise(QK_EException&& exception, unsigned int line) const {
  // The preparation records the line and the profile's source file before the throw. QK_NotReached
  // marks the path after Throw, which keeps the [[noreturn]] promise.
  exception.__PREPARE_FOR_THROW__(line, profile_.sourceFile).Throw();
  QK_NotReached();
}

void DravoDriver::FailWithErrorText(const QK_TString& message, unsigned int line) {
  Raise(DravoError(message, QK_TAny(GetErrorString())), line);
}

LayoutDispatch& DravoDriver::Layout() {
  // Every layout forwarder goes through this check, so a layout call made before GetLayoutObject,
  // or after ReleaseLayoutObject, throws instead of using an empty pointer.
  if (!layout_) Raise(QK_EException(QK_TString("No layout object is held: GetLayoutObject was not called")));
  return *layout_;
}

// Start-up.

void DravoDriver::StartControl() {
  apartment_.Enter();
  Report(Severity::kInformation, "shapejobs.message.dravostarting");
  // The three steps run inside the conversion, so a framework exception from any of them becomes a
  // DravoRuntimeException carrying the profile's startFailure text. Their order matters: the
  // dispatch is created first, then the version is read and reported, then the control is started.
  ConvertingAutomationFailures(profile_.startFailure, [this] {
    CreateDispatchOrThrow(*mainControl_, profile_.mainProgId);
    GetVersion();
    mainControl_->Start(kStartMode);
  });
}

void DravoDriver::StartStandardControl() {
  Report(Severity::kInformation, "shapejobs.message.dravostdstarting");
  ConvertingAutomationFailures(profile_.standardStartFailure, [this] {
    // Only the standards wrapper is created here. The version read and the start act on the main
    // control, as in StartControl.
    CreateDispatchOrThrow(*standards_, profile_.standardsProgId);
    GetVersion();
    mainControl_->Start(kStartMode);
    LogInStandards();
  });
}

// Empty here; only a driver that overrides it logs the component in.
void DravoDriver::LogInStandards() {}

QK_TString DravoDriver::GetVersion() {
  OutString version;
  // OutString supplies the address that the control writes the text through, and Text reads it
  // back.
  mainControl_->Version(version.Address());
  QK_TString text = version.Text();
  Report(Severity::kInformation, "shapejobs.message.dravoversion", QK_TAny(text));
  return text;
}

// Error texts.

QK_TString DravoDriver::GetErrorString() {
  OutString text;
  mainControl_->ErrorText(text.Address());
  return text.Text();
}

// Designs.

void DravoDriver::OpenDesign(const QK_TString& design) {
  // Any status other than kDone throws a DravoError that carries the main control's error text.
  if (mainControl_->OpenDesign(design) != Status::kDone) FailWithErrorText("Open Design failed");
}

std::int16_t DravoDriver::SaveDesign(const QK_TString& path) {
  // A status of kDone or kDoneWithRemarks returns; every other status throws.
  const std::int16_t status = mainControl_->SaveDesign(path);
  if (status == Status::kDone) return status;
  if (status == Status::kDoneWithRemarks) {
    // With no reporter the remark is dropped silently, and the save still counts as done.
    if (reporter != nullptr) {
      Report(Severity::kWarning, "shapejob.warning.savedesignwithinfo", QK_TAny(path), QK_TAny(GetErrorString()));
    }
    return status;
  }
  // An unavailable design is reported, if the profile names a message, and then thrown as
  // SaveDesignFailed for the path. Any other status throws a DravoError with the profile's
  // saveFailure text.
  if (status == Status::kDesignUnavailable) {
    if (profile_.unsavedDesignMessage != nullptr && reporter != nullptr) {
      Report(Severity::kInformation, profile_.unsavedDesignMessage, QK_TAny(GetErrorString()));
    }
    Raise(SaveDesignFailed(path));
  }
  FailWithErrorText(profile_.saveFailure);
}

void DravoDriver::GetDocROMDXml(QK_TString& xml) {
  OutString document;
  const std::int16_t status = mainControl_->DocumentXml(document.Address());
  // The text is copied out before the status check, so the caller's string is overwritten even
  // when the call then throws.
  xml = document.Text();
  if (status != Status::kDone) FailWithErrorText("GetDocROMDXml failed");
}

void DravoDriver::CloseDesign() {
  if (mainControl_->CloseDesign() != Status::kDone) FailWithErrorText("Failed to close design.");
}

void DravoDriver::SetBoardCode(const QK_TString& boardCode) {
  const std::int16_t status = mainControl_->SetBoardCode(boardCode);
  if (status == Status::kDone) return;
  // An invalid value throws InvalidBoardCode naming the code; any other failure throws a
  // DravoError with the error text.
  if (status == Status::kInvalidValue) Raise(InvalidBoardCode(boardCode));
  FailWithErrorText("Set BoardCode failed.");
}

void DravoDriver::SetBoardCodeAndDescription(const QK_TString& boardCode, const QK_TString& description) {
  const std::int16_t status = mainControl_->SetBoardCodeAndDescription(boardCode, description);
  if (status == Status::kDone) return;
  if (status == Status::kInvalidValue) Raise(InvalidBoardCodeDescription(boardCode + "," + description));
  FailWithErrorText("Set BoardCode and Description failed.");
}

void DravoDriver::SetStyleWorkspace(const QK_TString& workspace) {
  const std::int16_t status = mainControl_->SetStyleWorkspace(workspace);
  if (status == Status::kDone) return;
  // An unavailable design throws DesignNotOpenException naming the workspace.
  if (status == Status::kDesignUnavailable) Raise(DesignNotOpenException(workspace));
  FailWithErrorText("Set style workspace failed.");
}

std::int16_t DravoDriver::RunStyleStandard(std::int16_t flag) {
  const std::int16_t status = mainControl_->RunStyleStandard(flag);
  // This follows the same pattern as SaveDesign: a remark is reported as a violated check
  // condition and returned, and anything else throws.
  if (status == Status::kDone) return status;
  if (status == Status::kDoneWithRemarks) {
    if (reporter != nullptr) {
      Report(Severity::kWarning, "shapejobs.message.checkconditionviolated", QK_TAny(GetErrorString()));
    }
    return status;
  }
  FailWithErrorText("Runstandard failed");
}

void DravoDriver::SetOption72(std::int16_t value) {
  // kNoMethod in the profile's id table marks a control without this option, so the call is
  // skipped rather than dispatched.
  if (profile_.mainIds.setOption72 != kNoMethod) mainControl_->SetOption72(value);
}

// Variables and expressions.

std::int16_t DravoDriver::ReadNumericVariable(const QK_TString& name, double& value) {
  // The value starts at 0, so it is defined before the control writes through the pointer.
  value = 0.0;
  const std::int16_t status = mainControl_->ReadNumericVariable(name, &value);
  if (status != Status::kDone) Raise(DravoError(GetErrorString()));
  return status;
}

std::int16_t DravoDriver::ReadStringVariable(const QK_TString& name, QK_TString& value) {
  OutString text;
  const std::int16_t status = mainControl_->ReadStringVariable(name, text.Address());
  value = text.Text();
  if (status != Status::kDone) Raise(DravoError(GetErrorString()));
  return status;
}

double DravoDriver::GetNumericVariable(const QK_TString& name) {
  const double value = mainControl_->NumericVariable(name);
  // kNoNumericValue is the control's answer for a missing value, so it is treated as failure.
  if (value == kNoNumericValue) FailWithErrorText("Return Numeric Variable failed");
  return value;
}

QK_TString DravoDriver::GetVariableValue(const QK_TString& name) {
  // The numeric reading is tried first, and a number is formatted with six decimals: 12.5 gives
  // "12.500000". Only when it is absent is the string reading used.
  const double numeric = mainControl_->NumericVariable(name);
  if (numeric != kNoNumericValue) return QK_TString::Format("%f", numeric);
  QK_TString text = mainControl_->StringVariable(name);
  // An empty text counts as failure, so a string variable whose value is empty throws as well.
  if (text.Empty()) FailWithErrorText("Return Variable Value failed");
  return text;
}

// Design facts and images.

std::int16_t DravoDriver::ExportImage(std::int16_t kind, const QK_TString& path, std::int16_t a, std::int16_t b,
                                      std::int32_t c, std::int32_t d, std::int32_t e, std::int32_t f, std::int32_t g) {
  // The five integers travel as VT_I4 variants passed by pointer. The array lives until the call
  // returns.
  const VARIANT values[5] = {IntegerVariant(c), IntegerVariant(d), IntegerVariant(e), IntegerVariant(f),
                             IntegerVariant(g)};
  return mainControl_->ExportImage(kind, path, a, b, &values[0], &values[1], &values[2], &values[3], &values[4]);
}

std::int16_t DravoDriver::GetText62(QK_TString& text) {
  OutString value;
  const std::int16_t status = mainControl_->Text62(value.Address());
  text = value.Text();
  return status;
}

std::int16_t DravoDriver::GetUnit() {
  const std::int16_t unit = mainControl_->Unit();
  // Any code other than millimetres or inches is treated as a failed read.
  if (unit != UnitCode::kMillimetres && unit != UnitCode::kInches) FailWithErrorText("Failed to get Unit");
  return unit;
}

std::int16_t DravoDriver::ExportThumbnail(const QK_TString& path) {
  // This either throws or returns kDone, so the status returned never varies.
  if (mainControl_->ExportThumbnail(path) != Status::kDone) FailWithErrorText("Failed to export thumbnail");
  return Status::kDone;
}

// Layout object.

void DravoDriver::GetLayoutObject() {
  // A layout object still held is released before it is replaced.
  layout_.reset();
  // The raw object is wrapped so that the new layout wrapper owns it.
  layout_ = Own<LayoutDispatch>(mainControl_->LayoutObject());
}

// Standards.

void DravoDriver::OpenStandard(const QK_TString& standard, std::int16_t option, std::int16_t unit,
                               const QK_TString& text, const QK_TString& parameterSet) {
  // Any status other than kDone, whatever its cause, is reported as StandardNotFoundException.
  if (standards_->Open(standard, option, unit, text, parameterSet) != Status::kDone) {
    Raise(StandardNotFoundException(standard));
  }
}

void DravoDriver::SaveStandardDesign(const QK_TString& path) {
  if (standards_->Save(path) != Status::kDone) {
    // The standards component's own error text is used, not the main control's.
    Raise(DravoError(QK_TString("Save design failed."), QK_TAny(GetStandardErrorString())));
  }
}

std::int16_t DravoDriver::GetMenuXml(const QK_TString& path, std::int16_t a, std::int16_t b, std::int16_t c,
                                     std::int16_t d) {
  // This either throws or returns kDone; the error text again comes from the standards component.
  if (standards_->MenuXml(path, a, b, c, d) != Status::kDone) {
    Raise(DravoError(QK_TString("Failed to get Menu XML"), QK_TAny(GetStandardErrorString())));
  }
  return Status::kDone;
}

}  // namespace CAD
