// The shop-card operation: one design opened, the ticket's command scripts
// run at their hooks, its variables set, the design rebuilt on request and
// output once per copy of each output, the rebuilt design saved on request.
// A native design whose outputs name print items is output after it is
// closed, opened again per print item.
#include "DRAVOInterfaceShopCard.h"

#include <xercesc/dom/DOM.hpp>

#include "AfxDisp.h"
#include "DRAVOInterfaceShopCardRun.h"
#include "DravoException.h"
#include "FileNameParts.h"
#include "ShapejobCodes.h"
#include "TaskError.h"

namespace CAD {

namespace {

const QK_TString kMultipleOutputsRoot(L"ShopCardMultipleOutputs");
const QK_TString kXmlExtension(L".xml");
// The rebuilt design's save path. The save's target, the path, "/" and the
// save name, is one the CAD application can reach only as a "file:" URL or
// a network path: any other target, a drive ("C:/designs") among them, is
// out of reach, a warning naming the target, and nothing is saved. A
// "\"-rooted target is read with every "\" as "/": one that is then no
// network path, or a "file:" URL of a drive, is an error naming that text.
// A path that names nothing is an empty save path, a warning.
const TicketPathParameter kSavePath{"Save Path", "shapejobs.message.dravorebuildpathempty", true};
const char kPostOpen[] = "POST_OPEN";
const char kPreOutput[] = "PRE_OUTPUT";
const char kPostOutput[] = "POST_OUTPUT";
// The rebuild status before any rebuild ran.
constexpr std::int16_t kNotRebuilt = -1;

// A save target the CAD application can reach.
bool IsFileURLOrNetworkPath(const QK_TString& target) {
  return target.StartsWith(kFileScheme, false) || target.StartsWith("//");
}

}  // namespace

int DRAVOInterface::GenerateShopCard(ShopCardTicketData& record) {
  // A call outside a run keeps the ticket's output here, in a record of
  // its own, so that the caller's never points at it.
  Reservation own;
  ShopCardTicketData outsideRun;
  if (record.output == nullptr) {
    outsideRun = record;
    outsideRun.output = &own;
  }
  try {
    return ShopCardRun(*this, record.output != nullptr ? record : outsideRun).Run();
  } catch (COleDispatchException* caught) {
    QK_THROW(DravoRuntimeExceptionFromDispatch(QK_TString("RunShopCard failed"), caught));
  } catch (CException* caught) {
    QK_THROW(DravoRuntimeExceptionFromOle(QK_TString("RunShopCard failed"), caught));
  }
}

int ShopCardRun::Run() {
  QK_TString reference = cad.MakeDesignInfoReference(record);
  if (reference.Empty()) QK_THROW(EmptyDesignNameException(QK_TString("The Design Name is empty")));
  cad.Report(Severity::kInformation, "shapejobs.message.shopcarddesign", QK_TAny(reference));
  try {
    cad.OpenDesign(reference);
  } catch (const DravoError&) {
    reference = record.designNotFoundPath;
    cad.Report(Severity::kInformation, "shapejobs.message.shopcarddesignnotfoundpath", QK_TAny(reference));
    cad.OpenDesign(reference);
  }
  RunHook(kPostOpen, "shapejobs.message.shopcarddopostopendesign");
  cad.SetShopCardVariables(record);
  const std::int16_t rebuildStatus =
      record.rebuildDesign == kRebuildRequested ? cad.RebuildDesign(record) : kNotRebuilt;
  // Only a design rebuilt without fault is saved; its target is decided,
  // and its name held, before anything is output.
  const bool saves = record.hasSave && rebuildStatus == Status::kDone;
  if (saves) saveTarget = SaveTarget();

  DRAVOInterface::PrintItemNameLists lists;
  DRAVOInterface::PrintItemNameLists namedLists;
  DRAVOInterface::CollectOutputPrintItems(record, lists, namedLists);
  const bool perPrintItem = !namedLists.empty() && ExtensionOf(reference).EqualsIgnoreCase(kNativeDesignExtension);
  ReserveTicketOutput(perPrintItem, lists);
  int result = 0;
  if (!perPrintItem) {
    cad.ApplyLayerClasses(record);
    RunHook(kPreOutput, "shapejobs.message.shopcardrunpreoutput");
    result = OutputOpenDesign();
    RunHook(kPostOutput, "shapejobs.message.shopcardrunpostoutput");
  }

  if (saves && SaveRebuiltDesign() != 0) result = 1;
  cad.Report(Severity::kInformation, "shapejobs.message.shopcardclosingdesign");
  cad.CloseDesign();
  cad.Report(Severity::kInformation, "shapejobs.message.shopcardclosedesign");

  if (perPrintItem) {
    RunHook(kPreOutput, "shapejobs.message.shopcardrunpreoutput");
    OutputPrintItemsOfClosedDesign(lists);
    RunHook(kPostOutput, "shapejobs.message.shopcardrunpostoutput");
  }
  return result;
}

int ShopCardRun::OutputOpenDesign() {
  if (record.outputs.size() == 1 && record.outputs.front()) {
    // The only output goes to the task's output location; no document.
    const OutputsInfo& output = *record.outputs.front();
    cad.Report(Severity::kInformation, "shapejobs.message.shopcardrunoutput", QK_TAny(output.Name));
    RunOutputCopies(output, record.output);
    return 0;
  }
  int warning = 0;
  // Each row names the file its output wrote.
  const XmlDocument document = CreateXmlDocument(kMultipleOutputsRoot);
  for (const auto& output : record.outputs) {
    if (!output) continue;
    cad.Report(Severity::kInformation, "shapejobs.message.shopcardrunoutput", QK_TAny(output->Name));
    const QK_TURL& target = output->OutputPathName;
    // An output of no copies writes nothing, and so replaces nothing; a row
    // names a file only when the output wrote it (else it gives the copies).
    QK_TURL written;
    bool made = true;
    if (!output->Name.Empty() && output->Copies > 0) {
      Reservation file = target.Empty() ? Reservation() : Reserve(target);
      made = RunOutputCopies(*output, file.Empty() ? nullptr : &file, true);
      if (file.IsWritten()) written = file.Location();
    }
    if (!made) warning = 1;
    DRAVOInterface::AppendOutputRow(*document, *document->getDocumentElement(), *output, written.LocalName(), made);
  }
  cad.WriteMultipleOutputsDocument(record, *document);
  return warning;
}

void ShopCardRun::OutputPrintItemsOfClosedDesign(const DRAVOInterface::PrintItemNameLists& lists) {
  if (record.outputs.size() == 1) {
    std::vector<QK_TString> produced;
    cad.RunShopCardSingleOutput(record, lists, produced);
    // One print item is output at the task's location itself: nothing to list.
    if (produced.empty()) return;
    const XmlDocument document = CreateXmlDocument(kMultipleOutputsRoot);
    for (const QK_TString& file : produced) {
      DRAVOInterface::AppendOutputRow(*document, *document->getDocumentElement(), *record.outputs.front(), file);
    }
    cad.WriteMultipleOutputsDocument(record, *document);
    return;
  }
  DRAVOInterface::PrintItemNameLists produced;
  cad.RunShopCardOutputList(record, lists, produced);
  const XmlDocument document = CreateXmlDocument(kMultipleOutputsRoot);
  for (std::size_t i = 0; i < produced.size() && i < record.outputs.size(); ++i) {
    for (const QK_TString& file : produced[i]) {
      DRAVOInterface::AppendOutputRow(*document, *document->getDocumentElement(), *record.outputs[i], file);
    }
  }
  cad.WriteMultipleOutputsDocument(record, *document);
}

void ShopCardRun::ReserveTicketOutput(bool perPrintItem, const DRAVOInterface::PrintItemNameLists& lists) {
  // Every output's own file, and the rebuilt design's when it is saved, is
  // resolved before anything is written, and held, so that no "_N" name
  // chosen for another takes it.
  std::vector<QK_TURL> named;
  for (const auto& output : record.outputs) {
    if (output && !output->OutputPathName.Empty()) named.push_back(output->OutputPathName);
  }
  if (!saveTarget.Empty()) named.push_back(saveTarget);
  record.delivered->HoldNames(named);
  bool listsOutputs = record.outputs.size() != 1;
  if (!listsOutputs && perPrintItem && !lists.empty()) {
    listsOutputs = lists.front().size() >= 2 || NamesEveryPrintItem(lists.front());
  }
  QK_TURL location = record.outputLocation;
  if (listsOutputs) DRAVOInterface::ChangeExtension(location, kXmlExtension, "outputName");
  // The task's folder is made once every folder of the ticket has passed.
  MakeFolder(location.Parent());
  *record.output = Reserve(location);
}

int ShopCardRun::SaveRebuiltDesign() {
  if (saveTarget.Empty()) return 1;  // no name, no path or out of reach: reported
  Reservation saved = Reserve(saveTarget);
  cad.Report(Severity::kInformation, "shapejobs.message.shopcardsaverebuildurl", QK_TAny(saved.Location()));
  const std::int16_t status = cad.SaveDesign(saved.Beside().LocalName());
  // A save that made no file failed, whatever it answered or stood there.
  if (!saved.Written()) QK_THROW(SaveDesignFailed(saved.Location().LocalName()));
  cad.SetOption36(0);
  return status == Status::kDoneWithRemarks ? 1 : 0;
}

QK_TURL ShopCardRun::SaveTarget() const {
  if (record.saveName.Empty()) {
    cad.Report(Severity::kWarning, "shapejobs.message.dravorebuildnameempty");
    return QK_TURL();
  }
  if (record.savePath.Trim().Empty()) {
    cad.Report(Severity::kWarning, "shapejobs.message.dravorebuildpathempty");
    return QK_TURL();
  }
  const QK_TString target = record.savePath + "/" + record.saveName;
  if (!IsFileURLOrNetworkPath(target) && !target.StartsWith("\\")) {
    cad.Report(Severity::kWarning, "shapejobs.error.invalidrebuildpath", QK_TAny(target));
    return QK_TURL();
  }
  const QK_TString slashed = DRAVOInterface::ToForwardSlashes(target);
  if (!IsFileURLOrNetworkPath(slashed)) {
    cad.Report(Severity::kError, "shapejobs.error.invaliddesignurl", QK_TAny(slashed));
    QK_THROW(TaskError());
  }
  // The name is joined to the path resolved, never read as part of it.
  const QK_TURL folder = ResolveTicketPath(record.savePath, kSavePath, cad.reporter, QK_TString(), slashed);
  if (folder.Empty()) return folder;  // names nothing: reported
  QK_TURL url = FileIn(folder, record.saveName, kSaveNameParameter);
  if (!url.Extension().EqualsIgnoreCase(kNativeDesignExtension))
    DRAVOInterface::ChangeExtension(url, kNativeDesignExtension, kSaveNameParameter);
  return url;
}

}  // namespace CAD
