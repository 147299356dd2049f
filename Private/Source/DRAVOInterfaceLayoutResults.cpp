// The results of a layout run: the best nest of an orientation, the best
// result of a production run, the delivered manufacturing file and preview
// of a result, and the preview written for each result as it is delivered.
#include <cstdlib>

#include <boost/lexical_cast.hpp>

#include "DRAVOInterface.h"
#include "QK_EException.h"
#include "ShapejobCodes.h"
#include "TW_TTask.h"

namespace CAD {

namespace {

// The preview formats of a layout ticket and what ExportImage makes of them.
struct PreviewFormat {
  const char* name;
  std::int16_t kind;
  const char* extension;
};
const PreviewFormat kPreviewFormats[] = {{"JPEG", 1, ".JPG"}, {"PNG", 2, ".PNG"}};
constexpr std::int16_t kNoPreviewKind = 0;

// The fixed settings of a preview image: size in pixels, then the settings
// before and after the grain that ExportImage takes.
constexpr std::int16_t kPreviewWidth = 4205;
constexpr std::int16_t kPreviewHeight = 1875;
constexpr std::int32_t kPreviewMargin = 10;
constexpr std::int32_t kPreviewColour = 1;
constexpr std::int32_t kPreviewQuality = 100;

double NumberOf(const StringMap& values, const char* key) {
  return boost::lexical_cast<double>(ValueOf(values, key).str());
}

// Cost of a nest: the scrap over the sheet's area per one-up.
double NestScore(const StringMap& values) {
  return NumberOf(values, "ScrapPercent") * NumberOf(values, "SheetLength") * NumberOf(values, "SheetWidth") /
         NumberOf(values, "TotalOneUps");
}

double ScrapScore(const StringMap& values) { return NumberOf(values, "ScrapPercent"); }

// A nest that placed nothing has no score worth comparing (its division
// would give infinity or NaN).
bool HasOneups(const StringMap& values) { return NumberOf(values, "TotalOneUps") != 0.0; }

bool AnyResult(const StringMap&) { return true; }

// The index of the candidate with the smallest score (the earlier on ties),
// its three items copied out; -1 and cleared outputs when there is none.
template <class Score, class Candidate>
int SelectSmallest(const std::vector<std::shared_ptr<StringMap>>& values, const std::vector<DesignInfo>& designs,
                   const std::vector<StringMapList>& customValues, StringMap& bestValues, DesignInfo& bestDesign,
                   StringMapList& bestCustomValues, Score score, Candidate candidate) {
  int best = -1;
  double bestScore = 0.0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] == nullptr || !candidate(*values[i])) continue;
    const double current = score(*values[i]);
    if (best < 0 || bestScore > current) {
      best = static_cast<int>(i);
      bestScore = current;
    }
  }
  bestValues.clear();
  bestDesign = DesignInfo();
  bestCustomValues.clear();
  if (best < 0) return best;
  const auto index = static_cast<std::size_t>(best);
  bestValues = *values[index];
  bestDesign = designs.at(index);
  if (index < customValues.size()) bestCustomValues = customValues[index];
  return best;
}

// `path` with the extension of the ticket's preview format; a format
// without one leaves the path as it is.
QK_TURL WithPreviewExtension(QK_TURL path, const LOTicketParam& ticket) {
  QK_TString extension;
  DRAVOInterface::GetPreviewKind(ticket.previewFileFormat, extension);
  if (!extension.Empty()) DRAVOInterface::ChangeExtension(path, extension, kMFGFileName);
  return path;
}

}  // namespace

int DRAVOInterface::SelectBestNest(const std::vector<std::shared_ptr<StringMap>>& values,
                                   const std::vector<DesignInfo>& designs,
                                   const std::vector<StringMapList>& customValues, StringMap& bestValues,
                                   DesignInfo& bestDesign, StringMapList& bestCustomValues) {
  return SelectSmallest(values, designs, customValues, bestValues, bestDesign, bestCustomValues, NestScore, HasOneups);
}

int DRAVOInterface::SelectLowestScrapResult(const std::vector<std::shared_ptr<StringMap>>& values,
                                            const std::vector<DesignInfo>& designs,
                                            const std::vector<StringMapList>& customValues, StringMap& bestValues,
                                            DesignInfo& bestDesign, StringMapList& bestCustomValues) {
  return SelectSmallest(values, designs, customValues, bestValues, bestDesign, bestCustomValues, ScrapScore, AnyResult);
}

QK_TURL DRAVOInterface::ResolvePreviewFilePath(const QK_TString& baseName, const LOTicketParam& ticket) {
  const QK_TURL folder = ResolveOutputFolder(ticket.previewOutputFolder, kPreviewFolder);
  return WithPreviewExtension(FileIn(folder, baseName, kMFGFileName), ticket);
}

std::int16_t DRAVOInterface::GetPreviewKind(const QK_TString& format, QK_TString& extension) {
  for (const PreviewFormat& known : kPreviewFormats) {
    if (format.EqualsIgnoreCase(known.name)) {
      extension = known.extension;
      return known.kind;
    }
  }
  extension = QK_TString();
  return kNoPreviewKind;
}

std::int16_t DRAVOInterface::ExportLayoutPreview(std::int16_t kind, const QK_TString& path, std::int32_t grain) {
  return ExportImage(kind, path, kPreviewWidth, kPreviewHeight, kPreviewMargin, GetImageSetting60(), grain,
                     kPreviewColour, kPreviewQuality);
}

QK_TURL DRAVOInterface::EntryPreviewLocation(const QK_TString& baseName, const QK_TURL& tryFolder,
                                             const LOTicketParam& ticket) {
  return WithPreviewExtension(
      ticket.layoutForProduction ? FileIn(tryFolder, baseName, kMFGFileName) : MakePreviewOutputPath(ticket, baseName),
      ticket);
}

void DRAVOInterface::ReportPreviewFailed(const QK_TURL& preview, bool exportFailed) {
  const QK_TString reason =
      exportFailed ? GetErrorString() : QK_TString::Format("No file was written at %s", preview.LocalName().c_str());
  Report(Severity::kError, "shapejobs.message.previewfailed", QK_TAny(reason));
}

int DRAVOInterface::WriteEntryPreview(const QK_TURL& path, const LOTicketParam& ticket,
                                      const LayoutTemplateNames& names, StringMap& values, const QK_TURL* writeAt) {
  if (!ticket.generatePreview) return 0;
  QK_TString extension;
  const std::int16_t kind = GetPreviewKind(ticket.previewFileFormat, extension);

  int warning = 0;
  if (ticket.layoutForProduction) {
    // Only the chosen result of a production run gets its image, at the end.
    if (reporter != nullptr) reporter->RegisterTempFile(path);
  } else {
    Report(Severity::kInformation, "shapejobs.message.previewfilepath", QK_TAny(path));
    const QK_TURL& target = writeAt != nullptr ? *writeAt : path;
    if (ExportLayoutPreview(kind, target.LocalName(), std::atoi(names.grainDirection.c_str())) != Status::kDone) {
      // A preview that was not made is no output of the task.
      ReportPreviewFailed(path, true);
      warning = 1;
    }
  }
  values[QK_TString("PreviewFilePath")] = path.ToString();
  return warning;
}

}  // namespace CAD
