#include "DRAVOInterface.h"

#include <string>
#include <utility>

#include "FileNameParts.h"
#include "QK_EException.h"
#include "TW_TTask.h"

namespace CAD {

namespace {

// A "file:" location as a local path: the text without its scheme.
QK_TString WithoutFileScheme(const QK_TString& location) {
  return location.StartsWith(kFileScheme) ? location.Substring(kFileScheme.Length()) : location;
}

// The folder's text, "\", and the name (no second "\" when the folder
// already ends with one).
QK_TString JoinWithBackslash(const QK_TString& folder, const QK_TString& name) {
  QK_TString reference = WithoutFileScheme(folder);
  if (!reference.EndsWith("\\")) reference += "\\";
  return reference + name;
}

// The task's counter names ("autonr1", "autonr3"): this, then digits.
const char kCounterName[] = "autonr";

// Stands for the names the task's framework answers while a text is only
// looked at, and notes whether the counter was asked for.
class CounterProbe : public TNameLookupHandler {
 public:
  bool Lookup(const QK_TString& name, const QK_TString&, TName&, QK_TString& value) override {
    const std::string& text = name.str();
    const std::size_t prefix = sizeof kCounterName - 1;
    if (text.rfind(kCounterName, 0) == 0 && text.size() > prefix &&
        text.find_first_not_of("0123456789", prefix) == std::string::npos) {
      askedForCounter = true;
    }
    value = QK_TString();
    return true;
  }

  bool askedForCounter = false;
};

// True when resolving `text` would draw a number from the task's counter:
// a counter name that the task neither defines nor answers itself draws
// one each time it is resolved. Resolved on a copy of the task's names
// whose framework names the probe stands for, so nothing is drawn here.
bool DrawsFromCounter(TW_TTask* task, const QK_TString& text) {
  if (task == nullptr) return false;
  TName names = task->GetTName();
  CounterProbe probe;
  names.SetFallbackHandler(&probe);
  QK_TString resolved;
  names.Resolve(text, resolved);
  return probe.askedForCounter;
}

}  // namespace

class DRAVOInterface::QuietLook {
 public:
  explicit QuietLook(DRAVOInterface& cad) : cad_(cad), wasQuiet_(std::exchange(cad.quiet_, true)) {}
  QuietLook(const QuietLook&) = delete;
  QuietLook& operator=(const QuietLook&) = delete;
  ~QuietLook() { cad_.quiet_ = wasQuiet_; }

 private:
  DRAVOInterface& cad_;
  const bool wasQuiet_;
};

DRAVOInterface::~DRAVOInterface() { reporter = nullptr; }

void DRAVOInterface::SetDefaultsLocation(const QK_TString&) {}
void DRAVOInterface::SwitchDataSource(const QK_TString&) {}
void DRAVOInterface::InitConnection(const QK_TString&) {}

QK_TString DRAVOInterface::MakeDesignReference(const StringMap& design) {
  const QK_TString name = ValueOf(design, "Name");
  QK_TString reference;
  QK_TString project;
  QK_TString version;
  if (design.count(QK_TString("Path")) != 0) {
    reference = ValueOf(design, "Path");
  } else {
    project = ValueOf(design, "Project");
    version = ValueOf(design, "Version", "0");
  }
  if (!reference.Empty() && !name.Empty()) return JoinWithBackslash(reference, name);
  if (!project.Empty() && !name.Empty()) return DatabaseReference(project, version, name);
  return reference;
}

QK_TString DRAVOInterface::MakeDesignInfoReference(const ShopCardTicketData& record) {
  QK_TString result;
  if (!record.designPath.Empty() && !record.designName.Empty()) {
    result = JoinWithBackslash(record.designPath, record.designName);
  } else if (!record.project.Empty() && !record.designName.Empty()) {
    result = DatabaseReference(record.project, record.version, record.designName);
  }
  if (result.Empty()) result = record.designNotFoundPath;
  return result;
}

QK_TString DRAVOInterface::SanitizeFileName(const QK_TString& name) {
  QK_TString result = name;
  for (char c : {'\\', '/', ':', '?', '"', '<', '>', '*', '|'}) result = result.ReplaceChars(c, '_');
  return result;
}

QK_TURL DRAVOInterface::DocPlotLocation(const QK_TURL& beside, const QK_TString& designName,
                                        const QK_TString& plotName) {
  QK_TURL folder = beside;
  folder.SetFileName(QK_TString());
  return FileIn(folder, SanitizeFileName(QK_TString::Format("%s_%s.JPG", StemOf(designName).c_str(), plotName.c_str())),
                "plot");
}

void DRAVOInterface::Report(int severity, const char* key) {
  if (reporter != nullptr && !quiet_) reporter->AddMessage(severity, key);
}

void DRAVOInterface::Report(int severity, const char* key, const QK_TAny& value) {
  if (reporter != nullptr && !quiet_) reporter->AddMessage(severity, key, value);
}

void DRAVOInterface::Report(int severity, const char* key, const QK_TAny& first, const QK_TAny& second) {
  if (reporter != nullptr && !quiet_) reporter->AddMessage(severity, key, first, second);
}

std::vector<QK_TURL> DRAVOInterface::QuietResultLocations(const LOTicketParam& record) {
  const QuietLook quiet(*this);
  std::vector<QK_TURL> locations;
  // A text that draws a new number each time it is resolved names the
  // result otherwise when it is delivered; resolving it here would only use
  // up its numbers. The preview is named after the manufacturing file.
  if (DrawsFromCounter(reporter, record.mfgOutputFileName) || DrawsFromCounter(reporter, record.mfgOutputFolder)) {
    return locations;
  }
  try {
    QK_TString name;
    locations.push_back(MakeMFGOutputPath(record, name));
    if (record.generatePreview && !DrawsFromCounter(reporter, record.previewOutputFolder)) {
      locations.push_back(ResolvePreviewFilePath(name, record));
    }
  } catch (const QK_EException&) {
    // Not resolvable with these values: no more names to hold.
  }
  return locations;
}

}  // namespace CAD
