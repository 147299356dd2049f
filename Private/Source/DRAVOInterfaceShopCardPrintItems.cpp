// Shop-card outputs made with the design closed: each output, or each print
// item an output names, gets the design opened afresh, prepared (variables,
// rebuild) and output, then closed again. The files written are handed
// back as local paths, one list per output, for the document of outputs.
#include <algorithm>

#include "DRAVOInterface.h"
#include "DRAVOInterfaceShopCard.h"
#include "DRAVOInterfaceShopCardRun.h"
#include "DravoException.h"
#include "FileNameParts.h"
#include "QK_EException.h"
#include "ShapejobCodes.h"
#include "TaskError.h"
#include "TicketPaths.h"

namespace CAD {

// Uses std::find, so the match is made with the string's operator==, not with the case-insensitive
// comparison that the print-item names get below.
bool ShopCardRun::NamesEveryPrintItem(const std::vector<QK_TString>& names) {
  return std::find(names.begin(), names.end(), kAllPrintItemsWord) != names.end();
}

// For example, "card.pdf" and the print item "Lid" give "card_" followed by the sanitized "Lid"
// and then ".pdf".
QK_TString DRAVOInterface::MakePrintItemOutputName(const QK_TString& fileName, const QK_TString& printItemName) {
  return StemOf(fileName) + "_" + SanitizeFileName(printItemName) + ExtensionOf(fileName);
}

// The design is opened only to count its items and is closed again, so the caller has to reopen it
// for each output.
std::int32_t ShopCardRun::CountPrintItems(const QK_TString& designReference) {
  cad.OpenDesign(designReference);
  const std::int32_t count = cad.GetPrintItemCount(PrintItemKind::kPrintItem);
  cad.CloseDesign();
  return count;
}

// A count of zero or below is reported as "noprintitemfound" and ends the card with a TaskError.
void ShopCardRun::RequirePrintItems(std::int32_t count) {
  if (count >= 1) return;
  cad.Report(Severity::kError, "shapejobs.error.noprintitemfound");
  QK_THROW(TaskError());
}

// Layer classes are not applied here; the whole-design paths call ApplyLayerClasses themselves
// after this.
void ShopCardRun::OpenForOutput(const QK_TString& designReference) {
  cad.OpenDesign(designReference);
  cad.SetShopCardVariables(record);
  if (record.rebuildDesign == kRebuildRequested) cad.RebuildDesign(record);
}

Reservation ShopCardRun::Reserve(const QK_TURL& target) const {
  return record.delivered->Reserve(target, cad.reporter);
}

// Every copy is sent to the same path, which is empty when there is no target. The result is true
// when there are no copies, no target, or a file was written. Only a listed output comes back
// false, with the design still open; any other closes the design and throws.
bool ShopCardRun::RunOutputCopies(const OutputsInfo& output, Reservation* target, bool listed) {
  const QK_TString path = target != nullptr ? target->Beside().LocalName() : QK_TString();
  for (std::uint16_t copy = 0; copy < output.Copies; ++copy) cad.OutputDesign(output, path);
  // A refused copy throws: the file is written once a copy is made, and an
  // output answered done that made no file failed.
  if (output.Copies == 0 || target == nullptr || target->Written()) return true;
  const QK_TString why = QK_TString::Format("The output made no file at %s", target->Location().LocalName().c_str());
  cad.Report(Severity::kError, "shapejobs.message.shopcardrunoutputfail", QK_TAny(why));
  if (listed) return false;
  cad.CloseDesign();
  QK_THROW(DravoError(QK_TString("OutputDesign failed"), QK_TAny(why)));
}

QK_TString ShopCardRun::WrittenName(const Reservation& file) {
  return file.IsWritten() ? file.Location().LocalName() : QK_TString();
}

// The design must already be open with the item selected. It is closed here, and `produced` gets
// an empty entry when nothing was written.
void ShopCardRun::OutputSelectedPrintItem(const OutputsInfo& output, const QK_TString& printItemName,
                                          std::vector<QK_TString>& produced) {
  if (output.OutputPathName.Empty()) {
    cad.Report(Severity::kError, "shapejobs.error.pathnotprovided", QK_TAny(output.Name));
    QK_THROW(TaskError());
  }
  // The print item's name is put into the output's own file name, beside it;
  // a name the ticket gives another output stays that output's.
  const QK_TURL& target = output.OutputPathName;
  const QK_TURL location =
      FileIn(target.Parent(), DRAVOInterface::MakePrintItemOutputName(target.FileName(), printItemName), "PrintItem");
  // ReserveDerived is used rather than Reserve, because the name is derived from the output's own
  // file and not given by the ticket.
  Reservation file = record.delivered->ReserveDerived(location, cad.reporter);
  RunOutputCopies(output, &file);
  produced.push_back(WrittenName(file));
  cad.CloseDesign();
}

void DRAVOInterface::OutputAllPrintItems(const ShopCardTicketData& record, const QK_TString& designReference,
                                         const OutputsInfo& output, std::vector<QK_TString>& produced) {
  ShopCardRun steps(*this, record);
  const std::int32_t count = steps.CountPrintItems(designReference);
  steps.RequirePrintItems(count);
  // Each print item gets the design opened afresh; OutputSelectedPrintItem closes it again.
  for (std::int64_t index = 1; index <= count; ++index) {
    steps.OpenForOutput(designReference);
    const QK_TString name = GetPrintItemName(PrintItemKind::kPrintItem, index);
    SelectPrintItemForOutput(index);
    steps.OutputSelectedPrintItem(output, name, produced);
  }
}

void DRAVOInterface::OutputListedPrintItems(const ShopCardTicketData& record,
                                            const std::vector<QK_TString>& printItemNames,
                                            const QK_TString& designReference, const OutputsInfo& output,
                                            std::vector<QK_TString>& produced) {
  ShopCardRun steps(*this, record);
  const std::int32_t count = steps.CountPrintItems(designReference);
  // Every wanted name scans all the print items, reopening the design for each one. An item that
  // does not match is closed at once, and every item that does match is output.
  for (const QK_TString& wanted : printItemNames) {
    steps.RequirePrintItems(count);
    bool found = false;
    for (std::int64_t index = 1; index <= count; ++index) {
      steps.OpenForOutput(designReference);
      const QK_TString name = GetPrintItemName(PrintItemKind::kPrintItem, index);
      if (name.EqualsIgnoreCase(wanted)) {
        found = true;
        SelectPrintItemForOutput(index);
        steps.OutputSelectedPrintItem(output, name, produced);
      } else {
        CloseDesign();
      }
      // The check throws only at the last index with no match. With items "Lid" and "Base", "base"
      // matches at index 2, while "Top" fails there with "noprintitemmatch".
      CheckPrintItemMatched(found, index, count, wanted);
    }
  }
}

void DRAVOInterface::RunShopCardOutputList(const ShopCardTicketData& record, const PrintItemNameLists& printItemLists,
                                           PrintItemNameLists& produced) {
  ShopCardRun steps(*this, record);
  const QK_TString reference = MakeDesignInfoReference(record);
  steps.CountPrintItems(reference);
  for (std::size_t k = 0; k < record.outputs.size(); ++k) {
    // Every output gets its list, also one that makes nothing, so that the
    // lists stay in step with the outputs.
    std::vector<QK_TString> made;
    if (const OutputsInfo* output = record.outputs[k].get()) {
      Report(Severity::kInformation, "shapejobs.message.shopcardrunoutput", QK_TAny(output->Name));
      // An output with no list of its own is treated as having an empty list, so the whole design
      // is output.
      const std::vector<QK_TString> names = k < printItemLists.size() ? printItemLists[k] : std::vector<QK_TString>();
      // An output with no name or no copies leaves its list empty, but the list is still pushed.
      if (output->Name.Empty() || output->Copies == 0) {
        // Nothing to make.
      } else if (names.empty()) {
        steps.OutputWholeDesign(reference, *output, made);
      } else if (ShopCardRun::NamesEveryPrintItem(names)) {
        OutputAllPrintItems(record, reference, *output, made);
      } else {
        OutputListedPrintItems(record, names, reference, *output, made);
      }
    }
    produced.push_back(std::move(made));
  }
}

// The output path is checked only after the design has been opened and its layers applied.
void ShopCardRun::OutputWholeDesign(const QK_TString& designReference, const OutputsInfo& output,
                                    std::vector<QK_TString>& produced) {
  OpenForOutput(designReference);
  cad.ApplyLayerClasses(record);
  if (output.OutputPathName.Empty()) {
    cad.Report(Severity::kError, "shapejobs.error.pathnotprovided", QK_TAny(output.Name));
    QK_THROW(TaskError());
  }
  Reservation file = Reserve(output.OutputPathName);
  RunOutputCopies(output, &file);
  produced.push_back(WrittenName(file));
  cad.CloseDesign();
}

void DRAVOInterface::RunShopCardSingleOutput(const ShopCardTicketData& record, const PrintItemNameLists& printItemLists,
                                             std::vector<QK_TString>& produced) {
  // This throws when there is no first output or no list of print items.
  if (record.outputs.empty() || !record.outputs.front() || printItemLists.empty()) {
    QK_THROW(QK_EException(QK_TString("A shop card without an output has no output to run")));
  }
  const OutputsInfo& output = *record.outputs.front();
  Report(Severity::kInformation, "shapejobs.message.shopcardrunoutput", QK_TAny(output.Name));
  // No copies: nothing is made, and no file is listed.
  if (output.Copies == 0) return;
  const std::vector<QK_TString>& names = printItemLists.front();
  ShopCardRun steps(*this, record);
  const QK_TString reference = MakeDesignInfoReference(record);
  const std::int32_t count = steps.CountPrintItems(reference);
  // The ticket's own output, reserved when the design was first opened.
  Reservation& own = *record.output;
  // With no names, the whole design goes to the ticket's own reservation and `produced` stays
  // empty, so no document of outputs is written.
  if (names.empty()) {
    steps.OpenForOutput(reference);
    ApplyLayerClasses(record);
    steps.RunOutputCopies(output, &own);
    CloseDesign();
  } else if (ShopCardRun::NamesEveryPrintItem(names)) {
    OutputAllPrintItems(record, reference, output, produced);
  } else if (names.size() > 1) {
    OutputListedPrintItems(record, names, reference, output, produced);
  } else {
    // One print item, output at the ticket's own location like a whole design.
    steps.RequirePrintItems(count);
    bool found = false;
    // Every index is opened and closed, whether it matches or not; the check at the last index
    // throws if nothing matched.
    for (std::int64_t index = 1; index <= count; ++index) {
      steps.OpenForOutput(reference);
      if (GetPrintItemName(PrintItemKind::kPrintItem, index).EqualsIgnoreCase(names.front())) {
        found = true;
        SelectPrintItemForOutput(index);
        steps.RunOutputCopies(output, &own);
      }
      CloseDesign();
      CheckPrintItemMatched(found, index, count, names.front());
    }
  }
}

}  // namespace CAD
