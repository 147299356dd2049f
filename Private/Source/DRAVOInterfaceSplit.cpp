// The split operation: a native design that holds several print items
// saved as a design that keeps only the print item the ticket names.
#include "DRAVOInterface.h"
#include "DRAVOInterfaceShopCard.h"
#include "DravoException.h"
#include "FileNameParts.h"
#include "ShapejobCodes.h"
#include "TaskError.h"

namespace CAD {

namespace {

// Compared case-insensitively with the design path's extension; only native designs can be split.
const QK_TString kNativeExtensionWord(L"KPX");

// The text after the last "." (the whole text when there is none).
QK_TString ExtensionWord(const QK_TString& name) {
  const QK_TString extension = ExtensionOf(name);
  // Substring(1) drops the separator at the start of ExtensionOf's result. A name with no
  // extension is compared whole, so it passes only when it equals the word itself.
  return extension.Empty() ? name : extension.Substring(1);
}

}  // namespace

int DRAVOInterface::SplitDesign(SplitDesignTicketData& record) {
  const QK_TString& design = record.designPath;
  // These two checks run outside the try, so their exceptions are not turned into TaskError.
  if (design.Empty()) QK_THROW(EmptyDesignNameException(QK_TString("The Design Name is Empty")));
  if (!ExtensionWord(design).EqualsIgnoreCase(kNativeExtensionWord)) {
    Report(Severity::kError, "shapejobs.error.invalidfiletype", QK_TAny(design));
    QK_THROW(TaskError());
  }
  // The catches here cover only KeepSplitPrintItem.
  try {
    return KeepSplitPrintItem(record);
  } catch (const PrintItemExceptionHandler&) {
    // A print-item failure is already reported at its throw, so it only becomes a TaskError. A
    // DravoError, from the driver's open or from a failed delete, is reported as a design path
    // that was not found.
    QK_THROW(TaskError());  // reported where it was found
  } catch (const DravoError&) {
    Report(Severity::kError, "shapejobs.message.designpathnotfound", QK_TAny(design));
    QK_THROW(TaskError());
  }
}

int DRAVOInterface::KeepSplitPrintItem(const SplitDesignTicketData& record) {
  int result = 0;
  Report(Severity::kInformation, "shapejobs.message.designname", QK_TAny(record.designPath));
  // OpenSplitDesign gives the path to open and may set result to 1.
  OpenDesign(OpenSplitDesign(record.designPath, result));
  const std::int32_t count = GetPrintItemCount(PrintItemKind::kPrintItem);
  if (record.printItem.Empty()) {
    Report(Severity::kError, "shapejobs.error.noprintitemprovided");
    QK_THROW(PrintItemExceptionHandler());
  }
  std::vector<QK_TString> otherNames;
  std::vector<std::int32_t> otherIndexes;
  MatchSplitPrintItem(otherNames, otherIndexes, count, record.printItem);
  // The indexes were inserted at the front, so they run highest first. Each delete therefore
  // happens above every index that is still to be deleted.
  for (std::int32_t index : otherIndexes) {
    if (DeletePrintItem(index) != Status::kDone) {
      Report(Severity::kError, "shapejobs.error.deleteprintitemfailed");
      QK_THROW(DravoError());
    }
  }
  if (!record.commandScript.Empty()) {
    Report(Severity::kInformation, "shapejobs.message.runcommandscript", QK_TAny(record.commandScript));
    // A failed script is only a warning and leaves result unchanged.
    if (RunCommand(record.commandScript) != Status::kDone) {
      Report(Severity::kWarning, "shapejobs.message.dravoerrorstring", QK_TAny(GetErrorString()));
    }
  }
  const QK_TString& target = record.outputPath;
  Report(Severity::kInformation, "shapejobs.message.outputdesignpath", QK_TAny(target));
  if (record.databaseKind == kConventionalKind && SetDesignPeople(record.dbInfo) == 1) result = 1;
  SetOption72(1);
  SetOption36(0);
  // A failed people setting or save sets result to 1 without stopping, so CloseDesign is reached
  // whenever nothing has thrown.
  if (SaveOutputDesign(target, *record.delivered, record.output) != 0) result = 1;
  CloseDesign();
  return result;
}

void DRAVOInterface::MatchSplitPrintItem(std::vector<QK_TString>& otherNames, std::vector<std::int32_t>& otherIndexes,
                                         std::int32_t printItemCount, const QK_TString& wantedName) {
  std::int32_t kept = 0;
  // Print items are numbered from 1. Example: with items A, B, C and wanted "b", kept becomes 2
  // and otherIndexes becomes {3, 1}.
  for (std::int64_t index = 1; index <= printItemCount; ++index) {
    const QK_TString name = GetPrintItemName(PrintItemKind::kPrintItem, index);
    if (name.EqualsIgnoreCase(wantedName)) {
      kept = index;
    } else {
      otherNames.insert(otherNames.begin(), name);
      otherIndexes.insert(otherIndexes.begin(), index);
    }
  }
  if (kept == 0) {
    Report(Severity::kError, "shapejobs.error.noprintitemmatch", QK_TAny(wantedName));
    QK_THROW(PrintItemExceptionHandler());
  }
  // Parts are walked from the last down to 1. A part that belongs to no part of the kept item is
  // removed; otherwise every layer is switched on.
  for (std::int32_t part = GetPrintItemCount(PrintItemKind::kPart); part >= 1; --part) {
    if (CheckPrintItem(kept, PrintItemKind::kPartOfItem, part) == kPartOfNoItem) {
      RemovePrintItem(part);
    } else {
      SetLayer(LayerIndex::kAll, kLayerOn);
    }
  }
}

}  // namespace CAD
