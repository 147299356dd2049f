#include "FuzzTargets.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <xercesc/util/XMLException.hpp>

#include "AT_TTicket.h"
#include "FuzzScratch.h"
#include "LOTickeException.h"
#include "LOTicketBuilder.h"
#include "LOTicketBuilderSaxHandler.h"
#include "Model/FolvaneCADDocument.h"
#include "QKM_TLocalConfiguration.h"
#include "QK_EException.h"
#include "QK_TArray.h"
#include "QK_TFile.h"
#include "RecordingSink.h"
#include "Shapejob.h"
#include "ShapejobCodes.h"
#include "ShapejobServerConfig.h"
#include "ShopCardTicketBuilder.h"
#include "TName.h"
#include "TW_THost.h"
#include "TaskError.h"
#include "TicketPaths.h"
#include "XUtility.h"
#include "XUtilityXml.h"
#include "cfs_tproxy.h"

namespace ShapejobFuzz {

namespace {

// The host's readers refuse a bad file with QK_EException only.
template <class Read>
int HostRead(Read read) {
  try {
    read();
    return kRead;
  } catch (const QK_EException&) {
    return kRefused;
  }
}

// The ticket builders also pass on the XML library's own failures, which
// their callers report.
template <class Read>
int BuilderRead(Read read) {
  try {
    return HostRead(read);
  } catch (const xercesc::XMLException&) {
    return kRefused;
  }
}

// A task of the program that reports nowhere; its temporary folder goes
// with it.
struct QuietTask {
  QuietTask() {
    TW_TTaskSetup setup;
    setup.taskId = "fuzz";
    task.Prepare(setup, nullptr);
  }
  CAD::Task task;
};

const CAD::TicketFamily kXPathFamily = {
    "FuzzTicketXPath",
    &CAD::ThrowTicketException<CAD::LONonWellformedXMLException>,
    &CAD::ThrowTicketException<CAD::LOInvalidXpathException>,
    /*retryWithoutText=*/true,
};

QK_TDict LayoutParameter(const char* name, const QK_TString& element, const char* fallback) {
  QK_TDict entry;
  entry.Set("LAYOUT_PARAM", QK_TAny(name));
  entry.Set("LAYOUT_PARAM_XML_ELEMENT", QK_TAny(element));
  entry.Set("LAYOUT_PARAM_DEFAULT_VALUE", QK_TAny(fallback));
  return entry;
}

// A complete layout ticket whose template records come from `recordXPath`,
// with their format class from `formatClassXPath`.
QK_TDict LayoutTicket(const QK_TString& recordXPath, const QK_TString& formatClassXPath) {
  QK_TArray sources;
  sources.Append(LayoutParameter("Format Class", formatClassXPath, ""));
  sources.Append(LayoutParameter("MFG Template", "MFGTemplate", ""));
  sources.Append(LayoutParameter("Grain Direction", "GrainDirection", "Both"));
  QK_TDict nesting;
  nesting.Set("NESTING_TYPE", QK_TAny("All"));
  QK_TArray nestingTypes;
  nestingTypes.Append(nesting);

  QK_TDict ticket;
  ticket.Set("XML_ELEMENT_NAME", QK_TAny(QK_TString("xpath:") + recordXPath));
  ticket.Set("LAYOUT_XML_ELEMENT", QK_TAny(sources));
  ticket.Set("SELECT_DESIGN", QK_TAny("path"));
  ticket.Set("STANDARD_PATH", QK_TAny("designs/tuck-end.kpx"));
  ticket.Set("UNITS", QK_TAny("mm"));
  ticket.Set("NESTING_TYPES", QK_TAny(nestingTypes));
  ticket.Set("MFG_OUTPUT_FILE_NAME", QK_TAny("sheet"));
  ticket.Set("MFG_OUTPUT_FOLDER", QK_TAny("file:out"));
  ticket.Set("XML_OUTPUT_FILE_NAME", QK_TAny("report"));
  ticket.Set("XML_OUTPUT_FOLDER", QK_TAny("out"));
  ticket.Set("GENERATE_PREVIEW", QK_TAny(false));
  ticket.Set("COMMAND_SCRIPT", QK_TAny(""));
  ticket.Set("CROSS_GRAIN", QK_TAny("No"));
  return ticket;
}

// One build of the shop-card builder of `kind` over the XML input `data`.
void BuildShopCard(const char* kind, const std::uint8_t* data, std::size_t size) {
  const QK_TURL input = Scratch().WriteUrl("ticket.xml", data, size);
  QuietTask quiet;
  AT_TTicket ticket(kind, QK_TDict());
  CAD::ShopCardTicketData record;
  CAD::StringMapList designs;
  CAD::ShopCardTicketBuilder(ticket, input, record, quiet.task).BuildTicketData(kind, designs);
}

// The parts of `text` between any of `separators`, none empty.
std::vector<std::string> PartsOf(const std::string& text, const char* separators) {
  std::vector<std::string> parts;
  for (std::size_t begin = 0; begin <= text.size();) {
    const std::size_t end = std::min(text.find_first_of(separators, begin), text.size());
    if (end > begin) parts.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return parts;
}

// A look-up handler that answers one value for its name, as the input's
// file name or a layout's look-up value is answered.
class OneValue : public TNameLookupHandler {
 public:
  explicit OneValue(QK_TString value) : value_(std::move(value)) {}
  bool Lookup(const QK_TString&, const QK_TString&, TName&, QK_TString& value) override {
    value = value_;
    return true;
  }

 private:
  QK_TString value_;
};

// The task the path resolutions report to, with what it reported kept: one
// for the process, emptied for each input.
struct ReportingTask {
  ReportingTask() {
    TW_TTaskSetup setup;
    setup.taskId = "fuzz";
    task.Prepare(setup, &sink);
  }
  RecordingSink sink;
  CAD::Task task;
};

ReportingTask& Reporting() {
  static ReportingTask reporting;
  reporting.sink.events.clear();
  reporting.sink.logs.clear();
  return reporting;
}

// The folder every folder text of the target names, or is taken from: the
// scratch folder, absolute and lexically normal. Its first two parts are
// the host and share of a network path, so that the share is mounted.
struct PathRoot {
  std::string folder;
  std::string host;
  std::string share;
  std::vector<std::string> below;  // the folder's parts below the share
};

const PathRoot& Root() {
  static const PathRoot root = [] {
    PathRoot made;
    made.folder = std::filesystem::absolute(Scratch().Folder()).lexically_normal().string();
    while (made.folder.size() > 1 && made.folder.back() == '/') made.folder.pop_back();
    const std::vector<std::string> parts = PartsOf(made.folder, "/");
    if (parts.size() < 2) throw std::runtime_error("the fuzz scratch folder " + made.folder + " names no share");
    made.host = parts[0];
    made.share = parts[1];
    made.below.assign(parts.begin() + 2, parts.end());
    return made;
  }();
  return root;
}

// `path` as the path of a "file:" URL.
std::string UrlPath(const std::string& path) {
  std::string url;
  for (const unsigned char c : path) {
    if (std::isalnum(c) || (c != '\0' && std::strchr("/-._~", c) != nullptr)) {
      url += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      url += escaped;
    }
  }
  return url;
}

// The name whose look-up answers the value.
const char* const kValueName = "formatclass";

// A folder text of a ticket with a reference to the value in one part, and
// what the ticket's own pieces of it say.
struct FolderText {
  std::string text;
  // The folder the value's part is in (the root and the ticket's parts
  // before it), the text glued to the value before and after it in its
  // part, and the ticket's parts after it.
  std::string within;
  std::string before;
  std::string after;
  std::vector<std::string> tail;
  // The value's part is the relative text's only one: a value that puts
  // in nothing leaves a text that names nothing.
  bool alone = false;
};

// The folder text that the byte leading an input chooses:
//   bits 0-1  its form: plain relative ("out/mid/tail"), "file:" relative,
//             "file:///<root>/out/...", or a network path
//             "//<host>/<share>/<below>/out/..." (PathRoot);
//   bits 2-3  the part that holds the value: the first of three
//             ("<v>/mid/tail"), the middle one, the last one, or the only;
//   bits 4-5  the text glued to the value in its part: nothing, "a-"
//             before it, "-b" after it, or both ("out/a-<v>-b/tail");
//   bit 6     "\" as the text's own separator;
//   bit 7     "/.//" between the text's own parts.
// The ticket's own pieces hold no ".." and no part that a value beside
// them could make one.
FolderText ChooseFolderText(std::uint8_t choice) {
  const PathRoot& root = Root();
  const int form = choice & 3;
  const int place = (choice >> 2) & 3;
  const int glue = (choice >> 4) & 3;
  const std::string separator = (choice & 0x40) != 0 ? "\\" : "/";
  const std::string joint = (choice & 0x80) != 0 ? separator + "." + separator + separator : separator;

  FolderText folder;
  folder.before = (glue & 1) != 0 ? "a-" : "";
  folder.after = (glue & 2) != 0 ? "-b" : "";
  const std::string reference = folder.before + "<" + kValueName + "/>" + folder.after;
  std::vector<std::string> parts;
  switch (place) {
    case 0: parts = {reference, "mid", "tail"}; break;
    case 1: parts = {"out", reference, "tail"}; break;
    case 2: parts = {"out", "mid", reference}; break;
    default: parts = {reference}; break;
  }

  std::string text;
  switch (form) {
    case 0: break;
    case 1: text = "file:"; break;
    case 2: text = "file://" + UrlPath(root.folder) + separator; break;
    default:
      text = separator + separator + root.host + separator + root.share + separator;
      for (const std::string& part : root.below) text += part + separator;
      break;
  }
  folder.within = root.folder;
  bool past = false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    text += (i == 0 ? "" : joint) + parts[i];
    if (parts[i] == reference) {
      past = true;
    } else if (past) {
      folder.tail.push_back(parts[i]);
    } else {
      folder.within += "/" + parts[i];
    }
  }
  folder.text = text;
  folder.alone = form < 2 && parts.size() == 1 && glue == 0;
  return folder;
}

// What a value must come to in a folder text, from the text's pieces alone.
struct Expected {
  bool refused = false;    // it must be refused
  bool mayRefuse = false;  // it may be refused
  std::string folder;      // the folder it is otherwise
};

// A value goes into its part as folders of its own: either separator is
// one, its "." and empty parts are nothing; a ".." part or a NUL is
// refused. A value holding the marker character may be refused, and so
// may one that leaves a relative text of its own part alone naming nothing.
Expected Expect(const FolderText& folder, const std::string& value) {
  Expected expected;
  expected.refused = value.find('\0') != std::string::npos;
  expected.mayRefuse = value.find('\x1A') != std::string::npos;
  std::string put;
  for (const std::string& part : PartsOf(value, "/\\")) {
    if (part == "..") expected.refused = true;
    if (part != ".") put += (put.empty() ? "" : "/") + part;
  }
  if (folder.alone && put.find_first_not_of(" \t\r\n") == std::string::npos) expected.mayRefuse = true;
  expected.folder = folder.within;
  for (const std::string& part : PartsOf(folder.before + put + folder.after, "/")) expected.folder += "/" + part;
  for (const std::string& part : folder.tail) expected.folder += "/" + part;
  return expected;
}

// `text` with its bytes that are not printable written as "\xNN".
std::string Printable(const std::string& text) {
  std::string shown;
  for (const unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  return shown;
}

// Ends the process, saying what the resolution did wrong.
[[noreturn]] void Violated(const char* what, const FolderText& folder, const std::string& value,
                           const std::string& detail) {
  std::fprintf(stderr, "FuzzBoundPathValue: %s\n  text:   %s\n  value:  %s\n  got:    %s\n", what,
               Printable(folder.text).c_str(), Printable(value).c_str(), Printable(detail).c_str());
  std::abort();
}

// True when `text`, each of `value`'s occurrences taken out (a message
// shows the value as it is), holds the marker character.
bool ShowsMarker(std::string text, const std::string& value) {
  if (!value.empty()) {
    for (std::size_t at = text.find(value); at != std::string::npos; at = text.find(value, at)) {
      text.erase(at, value.size());
    }
  }
  return text.find('\x1A') != std::string::npos;
}

// The parameter the folder texts are resolved for: a text of it that names
// nothing is an error.
const CAD::TicketPathParameter kValueFolder{"MFG_OUTPUT_FOLDER", "shapejobs.message.mfgpathempty"};

}  // namespace

int FuzzTicketFile(const std::uint8_t* data, std::size_t size) {
  const QK_TURL file = Scratch().WriteUrl("ticket.xml", data, size);
  return HostRead([&] { TW_THost::ReadTicketFile(file); });
}

int FuzzRequestFile(const std::uint8_t* data, std::size_t size) {
  const QK_TURL file = Scratch().WriteUrl("request.xml", data, size);
  return HostRead([&] {
    const QK_TDict request = TW_THost::ReadRequestFile(file);
    const QK_TAny* server = request.Find("P2");
    const QK_TAny* system = request.Find("P3");
    if (server != nullptr && system != nullptr && server->Is(QK_TAny::Kind::Tree) && system->Is(QK_TAny::Kind::Tree)) {
      ReadServerConfigFromTrees(system->AsTree(), server->AsTree());
    }
  });
}

int FuzzConfigurationFile(const std::uint8_t* data, std::size_t size) {
  const std::string path = Scratch().Write("configuration.xml", data, size);
  return HostRead([&] {
    QKM_TLocalConfiguration::ReadFile(QK_TString(path));
    CFS_TProxy client(path.c_str());
    ReadCadServers(client, [](const QK_TString&) {});
  });
}

int FuzzTicketXPath(const std::uint8_t* data, std::size_t size) {
  const QK_TString expression(TakeLine(data, size));
  const QK_TURL input = Scratch().WriteUrl("input.xml", data, size);
  QuietTask quiet;
  AT_TTicket ticket("runstandard", QK_TDict());
  return BuilderRead([&] {
    CAD::TicketReader reader(quiet.task, ticket, input, kXPathFamily);
    reader.Value(QK_TString("xpath:") + expression, "FuzzValue");
    reader.SelectNodeLists({{"FuzzList", expression}}, CAD::SelectedText::kStringValue, {});
  });
}

int FuzzExportList(const std::uint8_t* data, std::size_t size) {
  const int exported = BuilderRead([&] { BuildShopCard(CAD::ShopCardTicketBuilder::kExportCadDesign, data, size); });
  const QK_TURL input = Scratch().WriteUrl("templates.xml", data, size);
  const int templates = BuilderRead([&] {
    CAD::LayoutSAXHandler handler(CAD::LayoutTemplateFieldNames(), "/MFGTemplateList/MFGTemplateItem");
    CAD::ParseUntrustedXml(input, {&handler}, &CAD::ThrowTicketException<CAD::LONonWellformedXMLException>,
                           "FuzzExportList");
  });
  return exported == kRead && templates == kRead ? kRead : kRefused;
}

int FuzzShopCardTicket(const std::uint8_t* data, std::size_t size) {
  return BuilderRead([&] { BuildShopCard(CAD::ShopCardTicketBuilder::kBuildShopCard, data, size); });
}

int FuzzLayoutTransform(const std::uint8_t* data, std::size_t size) {
  const QK_TString recordXPath(TakeLine(data, size));
  const QK_TString formatClassXPath(TakeLine(data, size));
  const QK_TURL input = Scratch().WriteUrl("layout.xml", data, size);
  QuietTask quiet;
  AT_TTicket ticket("runlayout", LayoutTicket(recordXPath, formatClassXPath));
  return BuilderRead([&] {
    CAD::StringMapList templates;
    CAD::LOTicketParam record;
    record.databaseKind = CAD::kConventionalKind;
    if (!CAD::LOTicketBuilder(ticket, input, templates, record, quiet.task).BuildTicketData()) {
      QK_THROW(QK_EException(QK_TString("The template list was not read")));
    }
  });
}

int FuzzDesignFile(const std::uint8_t* data, std::size_t size) {
  const std::string path = Scratch().Write("design.kpx", data, size);
  QK_TString error;
  std::unique_ptr<FolvaneCAD::Document> document = FolvaneCAD::Document::Load(QK_TString(path), &error);
  if (document == nullptr) return kRefused;
  document->Remarks();
  if (!document->Save(QK_TString(Scratch().Path("saved.kpx")), &error)) return kRefused;
  return kRead;
}

int FuzzBoundPathValue(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return kRefused;  // no folder text chosen
  const FolderText folder = ChooseFolderText(data[0]);
  const std::string value(reinterpret_cast<const char*>(data + 1), size - 1);

  OneValue answer{QK_TString(value)};
  TName names;
  names.SetLookupHandler(kValueName, &answer, true);
  CAD::PathValues values;
  QK_TString bound;
  if (!names.Resolve(QK_TString(folder.text), bound, values)) {
    Violated("the value's name was not resolved", folder, value, std::string());
  }

  ReportingTask& reporting = Reporting();
  std::string resolved;
  bool refused = true;
  std::vector<std::string> shown;  // the texts of the failure
  try {
    resolved = CAD::ResolveBoundTicketPath(bound, values, kValueFolder, &reporting.task, QK_TString(Root().folder))
                   .LocalName()
                   .str();
    refused = false;
  } catch (const QK_ECouldNotCreateDirectory& e) {
    shown = {e.QK_Message().str(), e.QK_Data().ToText().str(), e.Describe().str()};
  } catch (const TaskError& e) {
    if (reporting.sink.Starting("message ").empty()) Violated("refused without a message", folder, value, "");
    shown = {e.QK_Message().str(), e.QK_Data().ToText().str(), e.Describe().str()};
  } catch (const QK_EException& e) {
    Violated("refused with another exception", folder, value, e.Describe().str());
  } catch (const std::exception& e) {
    Violated("refused with a standard exception", folder, value, e.what());
  }

  for (const std::vector<std::string>* texts : {&reporting.sink.events, &reporting.sink.logs, &shown}) {
    for (const std::string& text : *texts) {
      if (ShowsMarker(text, value)) Violated("a message or failure shows a marker", folder, value, text);
    }
  }

  const Expected expected = Expect(folder, value);
  if (refused) {
    if (!expected.refused && !expected.mayRefuse) {
      Violated("a value that may go in was refused", folder, value, shown.empty() ? "" : shown.back());
    }
    return kRefused;
  }
  // Where the folder is, whatever parts name it: at or below the value's
  // part; and that it is named by its own parts alone.
  const std::string normal = std::filesystem::path(resolved).lexically_normal().string();
  const std::string part = folder.within + "/" + folder.before;
  const bool atPart = folder.before.empty() && normal == folder.within;
  if (!atPart && normal.compare(0, part.size(), part) != 0) {
    Violated("the folder left the value's part", folder, value, resolved);
  }
  if (resolved.empty() || resolved.front() != '/' || resolved.find("//") != std::string::npos ||
      (resolved.size() > 1 && resolved.back() == '/') || resolved != normal) {
    Violated("the folder is not absolute and lexically normal", folder, value, resolved);
  }
  if (expected.refused) Violated("a value that must be refused went in", folder, value, resolved);
  if (resolved != expected.folder) {
    Violated("the value was not put in as it is", folder, value, resolved + "\n  wanted: " + expected.folder);
  }
  return kRead;
}

const Target kTargets[] = {
    {"ticket", &FuzzTicketFile},      {"request", &FuzzRequestFile}, {"configuration", &FuzzConfigurationFile},
    {"xpath", &FuzzTicketXPath},      {"export", &FuzzExportList},   {"shopcard", &FuzzShopCardTicket},
    {"layout", &FuzzLayoutTransform}, {"design", &FuzzDesignFile},   {"pathvalue", &FuzzBoundPathValue},
};
const std::size_t kTargetCount = sizeof(kTargets) / sizeof(kTargets[0]);

}  // namespace ShapejobFuzz
