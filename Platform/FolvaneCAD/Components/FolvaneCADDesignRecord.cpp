/*
 * A design record object whose four methods each write one id attribute of the open design through
 * the main control. Every method takes two long arguments but hands only the first to the
 * control's SetRecordId, and answers the status the control gives. The object holds a reference to
 * the control for its whole life and sends its error texts there.
 */
#include "Components/FolvaneCADDesignRecord.h"

#include "Components/FolvaneCADMainControl.h"

namespace FolvaneCAD {

namespace {

// The design attribute each method writes.
enum class RecordField { kCustomer, kOwner, kDesigner, kSalesperson };

const char* AttributeOf(RecordField field) {
  switch (field) {
    case RecordField::kCustomer: return "customerId";
    case RecordField::kOwner: return "ownerId";
    case RecordField::kDesigner: return "designerId";
    case RecordField::kSalesperson: return "salespersonId";
  }
  // Only for a value outside RecordField.
  return "";
}

using F = RecordField;
using R = Result;

}  // namespace

const DispatchTable& DesignRecordTable() {
  // clang-format off
  static const DispatchTable table("DesignRecord", {
    Row(F::kCustomer, "SetCustomer", kMethod, 1, kAbsent, "ll", "", R::kStatus),
    Row(F::kOwner, "SetOwner", kMethod, 3, kAbsent, "ll", "", R::kStatus),
    Row(F::kDesigner, "SetDesigner", kMethod, 4, kAbsent, "ll", "", R::kStatus),
    Row(F::kSalesperson, "SetSalesperson", kMethod, 5, kAbsent, "ll", "", R::kStatus),
  });
  // clang-format on
  return table;
}

DesignRecordObject::DesignRecordObject(MainControl* control)
    : StandInObject(DesignRecordTable(), Flavour::kConventional), control_(control) {
  // The reference keeps the control alive as long as this object; control must not be null.
  control_->AddRef();
}

DesignRecordObject::~DesignRecordObject() { control_->Release(); }

Answer DesignRecordObject::Perform(const DispatchRow& row, const Arguments& args) {
  // The row's operation picks the attribute; the second argument is not used.
  return Answer::Status(control_->SetRecordId(AttributeOf(static_cast<RecordField>(row.operation)), args.Integer(0)));
}

// Errors land in the control, so the control's error text reports them.
void DesignRecordObject::SetLastError(const QK_TString& text) { control_->SetLastError(text); }

}  // namespace FolvaneCAD
