// The layout operation: the manufacturing-template entries of a layout
// ticket nested on sheets by the layout object, the best nest of each
// orientation delivered as a result, and the report of the whole call.
// The entry and nest loops are in DRAVOInterfaceLayoutRun.cpp, the failure
// handling in DRAVOInterfaceLayoutFailures.cpp; the run itself is declared
// in DRAVOInterfaceLayoutRun.h.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "DRAVOInterfaceLayoutRun.h"
#include "DravoException.h"
#include "ShapejobCodes.h"

namespace CAD {

namespace {

// The names a layout's output names may use for the nest being made.
const char* const kLookupNames[] = {"nestingtype", "graindirection", "formatclass"};

// The first version with the alternative placing and the turned nests.
const int kTurnedNestsVersion[] = {20, 0, 1};

// The numbers of the first dotted number in `text` ("FolvaneCAD 24.1" gives
// 24 and 1); none when the text holds no digit.
std::vector<long> VersionNumbers(const std::string& text) {
  std::vector<long> numbers;
  std::size_t at = 0;
  while (at < text.size() && !std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    std::size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    numbers.push_back(std::strtol(text.substr(at, end - at).c_str(), nullptr, 10));
    if (end + 1 >= text.size() || text[end] != '.' || !std::isdigit(static_cast<unsigned char>(text[end + 1]))) {
      break;
    }
    at = end + 1;
  }
  return numbers;
}

}  // namespace

LayoutResultLists ToResultLists(const std::vector<LayoutResult>& results) {
  LayoutResultLists lists;
  for (const LayoutResult& result : results) {
    lists.values.push_back(result.values);
    lists.designs.push_back(result.design);
    if (result.customValues) lists.customValues.push_back(*result.customValues);
  }
  return lists;
}

ResultFiles ReserveResultFiles(DeliveredLocations& delivered, const QK_TURL& mfg, const QK_TURL* preview, int id,
                               TW_TTask* log) {
  // The names themselves are free when the ticket gives them to this result;
  // an "_<id>" name passes over every name the ticket gives.
  const auto free = [&](const QK_TURL& location, const QK_TString& suffix) {
    const QK_TURL named = DeliveredLocations::WithSuffix(location, suffix);
    return suffix.Empty() ? delivered.Free(named) : !delivered.Taken(named);
  };
  // The first suffix under which each of `files` is free.
  const auto suffixOf = [&](const std::vector<const QK_TURL*>& files) {
    QK_TString suffix;
    for (int tries = 1;
         std::any_of(files.begin(), files.end(), [&](const QK_TURL* file) { return !free(*file, suffix); }); ++tries) {
      suffix = tries == 1 ? QK_TString::Format("_%d", id) : QK_TString::Format("_%d_%d", id, tries);
    }
    return suffix;
  };
  // In one folder the two files share one suffix, so that they still read
  // as one result's; in two, each takes one only when its own name is taken.
  const bool paired = preview != nullptr && DeliveredLocations::SameFolder(mfg, *preview);
  const QK_TString mfgSuffix = paired ? suffixOf({&mfg, preview}) : suffixOf({&mfg});
  ResultFiles files;
  files.mfg = delivered.ReserveInstead(mfg, DeliveredLocations::WithSuffix(mfg, mfgSuffix), log);
  if (preview != nullptr) {
    const QK_TString previewSuffix = paired ? mfgSuffix : suffixOf({preview});
    files.preview = delivered.ReserveInstead(*preview, DeliveredLocations::WithSuffix(*preview, previewSuffix), log);
  }
  return files;
}

bool IsLayoutVersionAtLeast20(const QK_TString& version) {
  const std::vector<long> numbers = VersionNumbers(version.str());
  if (numbers.empty()) return false;
  for (std::size_t i = 0; i < std::size(kTurnedNestsVersion); ++i) {
    const long part = i < numbers.size() ? numbers[i] : 0;
    if (part != kTurnedNestsVersion[i]) return part > kTurnedNestsVersion[i];
  }
  return true;
}

int DRAVOInterface::GenerateLayout(StringMapList& entries, LOTicketParam& ticket) {
  LayoutRun run(*this, ticket);
  return run.Run(entries);
}

LayoutRun::LayoutRun(DRAVOInterface& cad, LOTicketParam& ticket)
    : cad(cad), task(cad.reporter), ticket(ticket), delivered(ticket.delivered) {}

LayoutRun::~LayoutRun() {
  if (task == nullptr) return;
  for (const char* name : installedNames) task->GetTName().RemoveLookupHandler(name);
}

void LayoutRun::InstallLookupHandler() {
  if (task == nullptr) return;
  for (const char* name : kLookupNames) {
    if (!task->GetTName().IsDefined(name)) continue;
    task->GetTName().SetLookupHandler(name, &handler, true);
    installedNames.push_back(name);
  }
}

int LayoutRun::Run(const StringMapList& entries) {
  InstallLookupHandler();
  DRAVOInterface::layoutVersionFlag = IsLayoutVersionAtLeast20(cad.GetVersion());
  if (entries.empty()) QK_THROW(NoLayoutFoundError(QK_TString("No Layout data found.")));

  tryFolder = cad.TemporaryFile(kManufacturingExtension.c_str(), false).Parent();
  MakeFolder(tryFolder);
  if (task != nullptr) task->RegisterTempFile(tryFolder);
  timeScript = cad.WriteTimeScript();

  HoldGivenNames(entries);
  for (const StringMap& values : entries) RunEntry(values);
  Finish();
  return warning;
}

void LayoutRun::HoldGivenNames(const StringMapList& entries) {
  // Production delivers one result. The quiet look holds no name whose
  // text draws from the task's counter.
  if (ticket.layoutForProduction) return;
  std::vector<QK_TURL> named;
  for (const StringMap& values : entries) {
    handler.formatClass = ValueOf(values, "Format Class");
    for (const QK_TString& nestingType : ticket.nestingTypes) {
      handler.nestingType = nestingType;
      for (const std::int16_t grain : {Orientation::kVertical, Orientation::kHorizontal}) {
        handler.grainDirection = grain;
        const std::vector<QK_TURL> locations = cad.QuietResultLocations(ticket);
        named.insert(named.end(), locations.begin(), locations.end());
      }
    }
  }
  delivered->HoldNames(named);
}

void LayoutRun::Finish() {
  if (results.empty()) {
    for (const auto& error : errors) {
      for (const auto& [key, value] : *error) {
        cad.Report(Severity::kError, QK_TString::Format("%s  %s", key.c_str(), value.c_str()).c_str());
      }
    }
    QK_THROW(NOMFGGenerateException());
  }
  if (ticket.layoutForProduction) DeliverProductionResult();

  const QK_TString name =
      ticket.xmlOutputFileName.Empty() ? cad.ResolveLayoutName(kInputFileName) : ticket.xmlOutputFileName;
  QK_TURL location = FileIn(ticket.xmlOutputFolder, name, kReportFileName);
  DRAVOInterface::ChangeExtension(location, kReportExtension, kReportFileName);
  // Like the results' folders, the report's is made when missing.
  MakeFolder(ticket.xmlOutputFolder);
  // No file the run wrote is replaced by the report.
  Reservation report = delivered->Reserve(location, task);
  location = report.Location();
  // The report is written before anything is handed over: a run whose
  // report fails fails whole, with no output of it registered.
  const LayoutResultLists lists = ToResultLists(results);
  // It stands in its place, too: a place that cannot take it fails the run
  // here.
  const bool written = cad.WriteLayoutReport(lists.values, report.Beside(), ticket, separateDesign, lists.designs,
                                             lists.customValues, errors, errorCount);
  const bool reported = written && report.Written();
  if (task != nullptr) {
    task->AddTaskOutputContext(mfgContext);
    if (ticket.generatePreview) task->AddTaskOutputContext(previewContext);
  }
  if (!reported) return;
  TW_TTaskOutput& context = warning == 0 ? reportContext : warningContext;
  context.AddOutputFile(location, QK_TString());
  if (task != nullptr) task->AddTaskOutputContext(context);
}

void LayoutRun::DeliverProductionResult() {
  LayoutResult chosen;
  StringMapList customValues;
  const LayoutResultLists lists = ToResultLists(results);
  const int index = DRAVOInterface::SelectLowestScrapResult(lists.values, lists.designs, lists.customValues,
                                                            *chosen.values, chosen.design, customValues);
  chosen.customValues = customValues;
  StringMap& values = *chosen.values;
  // The result's files, as named when it was delivered; those the run
  // wrote already are not replaced: the files take "_1" then, as a second
  // result of a call would. Only the chosen result's folders are made.
  const LayoutResult& best = results.at(static_cast<std::size_t>(index < 0 ? 0 : index));
  std::vector<QK_TURL> folders = {best.mfgFile.Parent()};
  if (ticket.generatePreview) folders.push_back(best.previewFile.Parent());
  MakeFolders(folders);
  ResultFiles files =
      ReserveResultFiles(*delivered, best.mfgFile, ticket.generatePreview ? &best.previewFile : nullptr, 1, task);
  cad.Report(Severity::kInformation, "shapejobs.message.outputmfgpath", QK_TAny(files.mfg.Location()));
  // The chosen result's files are its work, as each result's is.
  DeliveredLocations::Work work(*delivered, task);
  const int preview =
      cad.SaveChosenLayout(values, ticket, files.mfg, ticket.generatePreview ? &files.preview : nullptr);
  work.Succeeded();
  if (preview > 0) warning = preview;

  // Files the output step could not make are no outputs of the task (a
  // failed preview leaves what stood at its place).
  if (files.mfg.IsWritten()) mfgContext.AddOutputFile(files.mfg.Location(), QK_TString());
  if (ticket.generatePreview) {
    const bool written = files.preview.IsWritten();
    if (written) previewContext.AddOutputFile(files.preview.Location(), QK_TString());
    values[QK_TString("PreviewFilePath")] = written ? files.preview.Location().ToString() : QK_TString();
  }
  values[QK_TString("MFGFilePath")] = files.mfg.Location().ToString();
  values[QK_TString("Id")] = QK_TString("1");
  results = {chosen};
}

}  // namespace CAD
