// The output step of a chosen layout (its manufacturing file opened, saved
// where the results go and exported as the preview) and the identifying
// part of a layout's error entry.
#include <cstdlib>

#include "DRAVOInterface.h"
#include "DravoException.h"
#include "ShapejobCodes.h"

namespace CAD {

namespace {

// The local file of a location text. The URL form is decoded: a folder with
// blanks or other escaped characters is named as the file system names it.
QK_TString LocalFileOf(const QK_TString& location) { return QK_TURL::FromString(location).LocalName(); }

}  // namespace

int DRAVOInterface::SaveChosenLayout(const StringMap& values, const LOTicketParam& ticket, Reservation& mfg,
                                     Reservation* preview) {
  int warning = 0;
  const QK_TString& mfgFile = ValueOf(values, "MFGFilePath");
  Report(Severity::kInformation, "shapejobs.message.opendesign", QK_TAny(mfgFile));
  OpenDesign(LocalFileOf(mfgFile));
  if (ticket.databaseKind == kConventionalKind && SetDesignPeople(ticket.dbInfo) == 1) warning = 1;
  SetOption72(1);
  SetOption36(0);

  const QK_TString outputPath = mfg.Location().LocalName();
  Report(Severity::kInformation, "shapejobs.message.opendesign", QK_TAny(outputPath));
  if (SaveDesign(mfg.Beside().LocalName()) == Status::kDoneWithRemarks) warning = 1;
  // A save that made no file failed, whatever stood there.
  if (!mfg.Written()) QK_THROW(SaveDesignFailed(outputPath));

  if (preview != nullptr) {
    QK_TString extension;
    const std::int16_t kind = GetPreviewKind(ticket.previewFileFormat, extension);
    const QK_TString location = preview->Location().ToString();
    Report(Severity::kInformation, "shapejobs.message.previewfilepath", QK_TAny(location));
    const int grain = std::atoi(ValueOf(values, "GrainDirection").c_str());
    // A preview that was not made (or answered done and not written) is a
    // warning, as for each delivered result.
    const bool exportFailed = ExportLayoutPreview(kind, preview->Beside().LocalName(), grain) != Status::kDone;
    if (exportFailed || !preview->Written()) {
      ReportPreviewFailed(preview->Location(), exportFailed);
      warning = 1;
    }
  }
  Report(Severity::kInformation, "shapejobs.message.loclosingdesign");
  CloseDesign();
  return warning;
}

void DRAVOInterface::MakeErrorEntry(const QK_TString& formatClass, const QK_TString& mfgTemplate,
                                    std::int16_t grainCode, std::uint32_t nestingType, StringMap& entry) {
  entry.emplace(QK_TString("FormatClass"), formatClass);
  entry.emplace(QK_TString("MFGTemplate"), mfgTemplate);
  entry.emplace(QK_TString("GrainDirection"), QK_TString::Format("%d", static_cast<int>(grainCode)));
  entry.emplace(QK_TString("NestingType"), QK_TString::Format("%u", static_cast<unsigned>(nestingType)));
}

}  // namespace CAD
