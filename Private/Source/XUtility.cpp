/*
 * Reads the parameters of a ticket for the builders that use it. TicketReader checks each
 * parameter's kind, resolves variable names through the task's TName, and evaluates values that
 * start with "xpath:" against the input file. The input is parsed into a Xalan source tree only
 * once, on the first XPath, and document_, domSupport_ and liaison_ are then shared by every later
 * evaluation. The free functions at the end use a reader to fill design people, an enterprise
 * design, a command script and custom variables. Failures either add a task message and throw
 * TaskError, throw QK_EException, or go through the family's throwers.
 */
#include "XUtility.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include <xalanc/DOMSupport/XalanDocumentPrefixResolver.hpp>
#include <xalanc/PlatformSupport/XSLException.hpp>
#include <xalanc/XPath/NodeRefList.hpp>
#include <xalanc/XPath/XObject.hpp>
#include <xalanc/XPath/XPathEvaluator.hpp>
#include <xalanc/XalanDOM/XalanDOMString.hpp>
#include <xalanc/XalanDOM/XalanNode.hpp>
#include <xalanc/XalanSourceTree/XalanSourceTreeContentHandler.hpp>
#include <xalanc/XalanSourceTree/XalanSourceTreeDOMSupport.hpp>
#include <xalanc/XalanSourceTree/XalanSourceTreeDocument.hpp>
#include <xalanc/XalanSourceTree/XalanSourceTreeInit.hpp>
#include <xalanc/XalanSourceTree/XalanSourceTreeParserLiaison.hpp>
#include <xalanc/XalanTransformer/XalanSourceTreeWrapperParsedSource.hpp>
#include <xercesc/util/XMLException.hpp>

#include "QK_EException.h"
#include "ShapejobCodes.h"
#include "TaskError.h"
#include "XUtilityXPath.h"

namespace CAD {

namespace {

// sizeof counts the terminating NUL, so XPathOf strips sizeof - 1 characters, which is 6.
const char kXPathPrefix[] = "xpath:";

// One optional design field: its ticket key, the parameter name that XPath errors show, the log
// name, and the DBInfo member that ReadDesignPeople writes.
struct DesignPersonKey {
  const char* key;
  const char* parameterName;
  const char* logName;
  QK_TString DBInfo::*field;
};

// ReadDesignPeople reads and logs the fields in this order.
const DesignPersonKey kDesignPeople[] = {
    {"DESIGN_DESC", "DesignDescription", "designDescription", &DBInfo::designDescription},
    {"CUSTOMER_NAME", "CustomerName", "customerName", &DBInfo::customerName},
    {"CUSTOMER_LOCATION", "CustomerLocation", "customerLocation", &DBInfo::customerLocation},
    {"OWNER_NAME", "OwnerName", "ownerName", &DBInfo::ownerName},
    {"OWNER_LOCATION", "OwnerLocation", "ownerLocation", &DBInfo::ownerLocation},
    {"SALESPERSON_FIRST_NAME", "SalespersonFirstName", "salespersonFirstName", &DBInfo::salespersonFirstName},
    {"SALESPERSON_LAST_NAME", "SalespersonLastName", "salespersonLastName", &DBInfo::salespersonLastName},
    {"DESIGNER_FIRST_NAME", "DesignerFirstName", "designerFirstName", &DBInfo::designerFirstName},
    {"DESIGNER_LAST_NAME", "DesignerLastName", "designerLastName", &DBInfo::designerLastName},
};

// A line or column of an XPath engine error, -1 when it is unknown (the
// engine marks that with the largest value of its type).
template <class Position>
long long XPathErrorPosition(Position position) {
  // For an unsigned 32-bit position, the unknown marker is 4294967295 and is answered as -1. Any
  // other value is widened to long long, so no value is lost.
  return position == static_cast<Position>(-1) ? -1LL : static_cast<long long>(position);
}

// Reports `messageKey` with `arguments` as an error and ends the input.
[[noreturn]] void FailReported(TW_TTask& task, const char* messageKey, const std::vector<QK_TAny>& arguments) {
  // The message goes to the task before the throw, because TaskError carries no text of its own.
  task.AddMessage(Severity::kError, messageKey, arguments);
  QK_THROW(TaskError());
}

// Reports an error of the XPath engine as `messageKey` with `arguments`,
// then its line, column and text, and ends the input.
[[noreturn]] void FailXPathEngine(TW_TTask& task, const char* messageKey, std::vector<QK_TAny> arguments,
                                  const xalanc::XSLException& e) {
  // Line, column and engine text are appended after the caller's arguments, so the message key's
  // placeholders take the caller's values first.
  arguments.insert(arguments.end(),
                   {QK_TAny(XPathErrorPosition(e.getLineNumber())), QK_TAny(XPathErrorPosition(e.getColumnNumber())),
                    QK_TAny(FromXalan(e.getMessage()))});
  // FailReported never returns, which lets this function be [[noreturn]] as well.
  FailReported(task, messageKey, arguments);
}

// "/text()" is 7 characters long; EvaluateXPath's retry cuts exactly that many.
bool EndsWithText(const QK_TString& expression) { return expression.EndsWith("/text()"); }

// Only name, type and expression are set; every other member keeps its default.
std::shared_ptr<CustomVariable> MakeCustomVariable(const QK_TString& name, const QK_TString& type,
                                                   const QK_TString& expression) {
  auto variable = std::make_shared<CustomVariable>();
  variable->name = name;
  variable->type = type;
  variable->expression = expression;
  return variable;
}

}  // namespace

// ---- TicketReader: the ticket as it holds it ----

TicketReader::TicketReader(TW_TTask& task, AT_TTicket& ticket, const QK_TURL& inputFile, const TicketFamily& family)
    : task_(task), ticket_(ticket), inputFile_(inputFile), family_(family) {
  // Runs for each reader that is built, before any XPath can be evaluated.
  InitializeXmlLibraries();
}

TicketReader::~TicketReader() = default;

// An optional parameter that is absent answers nullptr. An absent mandatory one throws. A value of
// the wrong kind throws whether or not it is mandatory. kindName is used only in that message.
const QK_TAny* TicketReader::Parameter(const char* key, Presence presence, QK_TAny::Kind kind,
                                       const char* kindName) const {
  const QK_TAny* value = ticket_.GetParameters().Find(key);
  if (value == nullptr && presence == kMandatory) {
    QK_THROW(QK_EException(QK_TString::Format("The ticket has no value for the mandatory parameter %s", key)));
  }
  if (value != nullptr && !value->Is(kind)) {
    QK_THROW(QK_EException(QK_TString::Format("The ticket parameter %s is a %s, not a %s", key,
                                              QK_TAny::KindName(value->GetKind()), kindName)));
  }
  return value;
}

QK_TString TicketReader::Text(const char* key, Presence presence) const {
  const QK_TAny* value = Parameter(key, presence, QK_TAny::Kind::String, "text");
  // An absent optional text reads as empty, so a caller cannot tell it apart from an empty value.
  return value != nullptr ? value->AsString() : QK_TString();
}

bool TicketReader::Flag(const char* key, Presence presence) const {
  const QK_TAny* value = Parameter(key, presence, QK_TAny::Kind::Bool, "boolean");
  // An absent optional flag reads as false.
  return value != nullptr && value->AsBool();
}

const QK_TArray& TicketReader::List(const char* key) const {
  // A list is always mandatory, so Parameter never answers nullptr here and the dereference holds.
  return Parameter(key, kMandatory, QK_TAny::Kind::Array, "list")->AsArray();
}

const QK_TArray& TicketReader::DictList(const char* key) const {
  const QK_TArray& list = List(key);
  // Each entry is only checked to be a dictionary. The first entry that is not one throws, before
  // the list is answered.
  for (const QK_TAny& entry : list) Entry(entry, key);
  return list;
}

const QK_TDict& TicketReader::Entry(const QK_TAny& entry, const char* listKey) {
  if (!entry.Is(QK_TAny::Kind::Dict)) {
    QK_THROW(QK_EException(QK_TString::Format("An entry of the ticket parameter %s is a %s, not a dictionary", listKey,
                                              QK_TAny::KindName(entry.GetKind()))));
  }
  return entry.AsDict();
}

// The reference points into the ticket's own dictionary, so it lives as long as the ticket does.
const QK_TString& TicketReader::EntryText(const QK_TDict& entry, const char* key, const char* listKey) {
  const QK_TAny* value = entry.Find(key);
  if (value == nullptr) {
    QK_THROW(QK_EException(QK_TString::Format("An entry of the ticket parameter %s has no %s", listKey, key)));
  }
  if (!value->Is(QK_TAny::Kind::String)) {
    QK_THROW(QK_EException(QK_TString::Format("The %s of an entry of the ticket parameter %s is a %s, not a text", key,
                                              listKey, QK_TAny::KindName(value->GetKind()))));
  }
  return value->AsString();
}

// One row per list entry, with one text per field in the order of `fields`, each resolved and
// trimmed. For example, KEY " $(n) " resolves and then loses its blanks. An entry that lacks a
// field, or holds a non-text in it, throws.
std::vector<std::vector<QK_TString>> TicketReader::ResolvedEntries(const char* listKey,
                                                                   const std::vector<const char*>& fields) {
  std::vector<std::vector<QK_TString>> entries;
  for (const QK_TAny& item : List(listKey)) {
    const QK_TDict& entry = Entry(item, listKey);
    // The row is added before its fields are read, so an empty `fields` still gives one empty row
    // per entry.
    std::vector<QK_TString>& texts = entries.emplace_back();
    for (const char* field : fields) texts.push_back(Resolve(EntryText(entry, field, listKey)).Trim());
  }
  return entries;
}

// ---- TicketReader: values ----

QK_TString TicketReader::Resolve(const QK_TString& text, PathValues* values) {
  QK_TString resolved;
  TName& names = task_.GetTName();
  // With `values`, the handlers' values are bound into it as markers instead of being put into the
  // text. A failed resolution adds a message, then throws.
  if (!(values == nullptr ? names.Resolve(text, resolved) : names.Resolve(text, resolved, *values))) {
    task_.AddMessage(Severity::kError, "shapejobs.message.couldnotresolve", QK_TAny(text));
    QK_THROW(QK_EException(QK_TString::Format("Veltrop: %s failed to resolved:", text.c_str())));
  }
  // The result is not trimmed here; every caller in this file trims it.
  return resolved;
}

// `resolved` has already gone through Resolve. An XPath result is marked true in the TicketValue,
// and both kinds of value are trimmed.
TicketValue TicketReader::Value(const QK_TString& resolved, const char* parameterName) {
  const std::optional<QK_TString> xpath = XPathOf(resolved);
  if (!xpath) return {resolved.Trim()};
  return {EvaluateXPath(resolved, *xpath, parameterName).Trim(), true};
}

// A text that is an XPath goes to Evaluate and is never resolved with `values`. Any other text is
// resolved with its values bound, for the path resolution.
TicketValue TicketReader::ReadPath(const char* key, Presence presence, const char* parameterName, PathValues& values) {
  const QK_TString raw = Text(key, presence);
  if (XPathOf(raw)) return Evaluate(raw, parameterName);
  return {Resolve(raw, &values).Trim()};
}

TicketValue TicketReader::ReadAndLog(const char* key, Presence presence, const char* parameterName,
                                     const char* logName) {
  TicketValue value = Read(key, presence, parameterName);
  Log(logName, value.value);
  return value;
}

TicketValue TicketReader::ReadAndLogUnlessEmpty(const char* key, Presence presence, const char* parameterName,
                                                const char* logName) {
  TicketValue value = Read(key, presence, parameterName);
  // What an XPath finds is logged even when empty; only an empty text is not.
  if (!value.Blank()) Log(logName, value.value);
  return value;
}

void TicketReader::Log(const char* logName, const QK_TString& value) {
  // The message key is built from the log name: "designDescription" gives
  // "shapejobs.designDescription.value".
  task_.AddMessage(Severity::kInformation, QK_TString::Format("shapejobs.%s.value", logName), QK_TAny(value));
}

// ---- TicketReader: XPaths ----

std::optional<QK_TString> TicketReader::XPathOf(const QK_TString& value) {
  if (!value.StartsWith(kXPathPrefix)) return std::nullopt;
  return value.Substring(sizeof kXPathPrefix - 1);
}

// Two refusals, each of which throws: a call to document() with no reason given, then any problem
// UntrustedXPathProblem names, with that problem as the reason.
void TicketReader::RefuseDocumentCalls(const QK_TString& expression, const char* parameterName) const {
  if (CallsDocument(expression)) ThrowInvalidXPath(parameterName, expression);
  if (const std::optional<QK_TString> problem = UntrustedXPathProblem(expression)) {
    ThrowInvalidXPath(parameterName, expression, *problem);
  }
}

void TicketReader::ThrowInvalidXPath(const char* parameterName, const QK_TString& expression,
                                     const QK_TString& reason) const {
  // The reason is appended only when one is given.
  QK_TString message = QK_TString::Format("Param Name : %s , Xpath : %s", parameterName, expression.c_str());
  if (!reason.Empty()) message += " , Reason : " + reason;
  // __LINE__ here is this line, not the caller's. QK_NotReached follows because the family's
  // thrower does not return.
  family_.throwInvalidXPath(message, family_.sourceFile, __LINE__);
  QK_NotReached();
}

void TicketReader::LoadTicketXml() {
  // Once a tree is loaded, every later XPath reuses it without parsing again.
  if (document_ != nullptr) return;
  // This init object lasts only for this call; each evaluation makes its own.
  xalanc::XalanSourceTreeInit sourceTreeInit(XalanMemory());
  domSupport_ = std::make_unique<xalanc::XalanSourceTreeDOMSupport>();
  liaison_ = std::make_unique<xalanc::XalanSourceTreeParserLiaison>(*domSupport_);
  // The DOM support and the liaison are linked both ways, so nodes of the tree can be mapped.
  domSupport_->setParserLiaison(liaison_.get());
  // The tree is built by the untrusted-XML reader, so that the input gets
  // its limits.
  xalanc::XalanSourceTreeDocument* tree = liaison_->createXalanSourceTreeDocument();
  xalanc::XalanSourceTreeContentHandler builder(XalanMemory(), tree);
  try {
    // The same builder serves all three handler slots of the reader.
    ParseUntrustedXml(inputFile_, {&builder, &builder, &builder, true}, family_.throwNotWellFormed, family_.sourceFile);
  } catch (const xercesc::XMLException& e) {
    // A file that cannot be read has no position in the document.
    ThrowParseError(family_.throwNotWellFormed, family_.sourceFile, -1, -1, FromXerces(e.getMessage()));
  }
  // document_ is set only after a successful parse. After a failure it stays null, and the next
  // XPath parses again.
  document_ = tree;
}

std::unique_ptr<xalanc::XalanParsedSource> TicketReader::ParsedInput() const {
  // Wraps the tree that is already parsed, so a caller gets a parsed source without reading the
  // file again.
  return std::make_unique<xalanc::XalanSourceTreeWrapperParsedSource>(liaison_->mapDocument(document_), *liaison_,
                                                                      *domSupport_);
}

// `value` is the whole ticket text, used only in messages. `expression` is a copy that the retry
// loop shortens.
QK_TString TicketReader::EvaluateXPath(const QK_TString& value, QK_TString expression, const char* parameterName) {
  LoadTicketXml();
  RefuseDocumentCalls(expression, parameterName);
  try {
    xalanc::XalanSourceTreeInit sourceTreeInit(XalanMemory());
    xalanc::XPathEvaluator evaluator;
    xalanc::XalanDocumentPrefixResolver resolver(document_);
    // When nothing is found and the family allows it, a trailing "/text()" is dropped and the
    // search runs again. "//Name/text()" becomes "//Name", which then ends the loop whether or not
    // it finds a node.
    for (;;) {
      const xalanc::XalanDOMString xpath = ToXalan(expression);
      xalanc::XalanNode* node = evaluator.selectSingleNode(*domSupport_, document_, xpath.c_str(), resolver);
      // Only the first matching node counts, as its NodeText.
      if (node != nullptr) return NodeText(*node);
      if (!family_.retryWithoutText || !EndsWithText(expression)) break;
      expression = expression.Substring(0, expression.Length() - 7);
    }
  } catch (const xalanc::XSLException& e) {
    FailXPathEngine(task_, "shapejobs.message.xalanxpathevaluateexception", {QK_TAny(parameterName), QK_TAny(value)},
                    e);
  }
  // Reached when no node is found. The error names the last expression tried, which may be the
  // shortened one.
  ThrowInvalidXPath(parameterName, expression);
}

std::vector<std::vector<QK_TString>> TicketReader::SelectNodeLists(const std::vector<ListXPath>& xpaths,
                                                                   SelectedText text,
                                                                   std::vector<QK_TAny> reportArguments) {
  // Every expression is checked before the input is parsed, so one refused XPath stops the call
  // with nothing read.
  for (const ListXPath& xpath : xpaths) RefuseDocumentCalls(xpath.expression, xpath.parameterName);
  LoadTicketXml();
  std::vector<std::vector<QK_TString>> lists;
  try {
    xalanc::XalanSourceTreeInit sourceTreeInit(XalanMemory());
    xalanc::XPathEvaluator evaluator;
    xalanc::XalanDocumentPrefixResolver resolver(document_);
    xalanc::XalanNode* context = nullptr;
    // Each list is selected from the document's root node.
    if (document_ != nullptr) {
      context = evaluator.selectSingleNode(*domSupport_, document_, ToXalan("/").c_str(), resolver);
    }
    if (context == nullptr) QK_THROW(QK_EException(QK_TString("ContextNode not found.")));
    for (const ListXPath& xpath : xpaths) {
      xalanc::NodeRefList nodes(XalanMemory());
      // Gives one list per XPath, in the order of `xpaths`; a list may be empty.
      evaluator.selectNodeList(nodes, *domSupport_, context, ToXalan(xpath.expression).c_str(), resolver);
      std::vector<QK_TString>& texts = lists.emplace_back();
      for (xalanc::NodeRefList::size_type i = 0; i < nodes.getLength(); ++i) {
        const xalanc::XalanNode& node = *nodes.item(i);
        // kNodeValue takes the node's own value, while the other choice takes NodeText.
        texts.push_back(text == SelectedText::kNodeValue ? FromXalan(node.getNodeValue()) : NodeText(node));
      }
    }
  } catch (const xalanc::XSLException& e) {
    FailXPathEngine(task_, "shapejobs.message.xalanxpathevaluatevariablesexception", std::move(reportArguments), e);
  }
  return lists;
}

// ---- what several builders read ----

void ReadDesignPeople(TicketReader& reader, DBInfo& info) {
  for (const DesignPersonKey& person : kDesignPeople) {
    // Each field is optional, so an absent key writes an empty text into `info`.
    info.*person.field = reader.ReadAndLog(person.key, kOptional, person.parameterName, person.logName).value;
  }
}

std::int32_t VersionNumber(TicketReader& reader, const QK_TString& version) {
  // For example, an empty version answers 0 without calling stoi.
  if (version.Empty()) return 0;  // an XPath that found an empty version
  try {
    // Leading blanks and trailing characters pass: " 7" and "12abc" give 7 and 12. Both failures
    // of stoi derive from std::logic_error.
    return std::stoi(version.str(), nullptr, 10);
  } catch (const std::logic_error&) {  // no number, or one that does not fit
    FailReported(reader.Task(), "shapejobs.message.invalidversion", {QK_TAny(version)});
  }
}

void ReadEnterpriseDesign(TicketReader& reader, const char* nameKey, const char* nameLogName,
                          const EnterpriseDesign& into) {
  // The keys are mandatory, but a blank value leaves the field in `into` as it was.
  const TicketValue project = reader.ReadAndLogUnlessEmpty("PROJECT_NAME", kMandatory, "ProjectName", "projectname");
  if (!project.Blank()) into.project = project.value;
  const TicketValue name = reader.ReadAndLogUnlessEmpty(nameKey, kMandatory, "Enterprise-StandardName", nameLogName);
  if (!name.Blank()) into.name = name.value;
  const TicketValue version = reader.ReadAndLogUnlessEmpty("VERSION", kMandatory, "Version", "version");
  if (!version.Blank()) into.version = VersionNumber(reader, version.value);
}

void ReadCommandScript(TicketReader& reader, QK_TString& into) {
  // An empty script after normalising leaves `into` unchanged.
  const QK_TString script =
      NormaliseCommandScript(reader.ReadAndLog("COMMAND_SCRIPT", kMandatory, "CommandScript", "commandscript"));
  if (!script.Empty()) into = script;
}

CustomVariableList ReadCustomVariableList(TicketReader& reader, const char* key) {
  CustomVariableList variables;
  // Every row has exactly three texts, in the order of the fields named here.
  for (const std::vector<QK_TString>& texts : reader.ResolvedEntries(key, {"KEY", "TYPE", "EXPRESSION"})) {
    variables.push_back(MakeCustomVariable(texts[0], texts[1], texts[2]));
  }
  return variables;
}

std::optional<CustomVariableXPaths> ReadCustomVariableXPaths(TicketReader& reader) {
  // All three texts are optional. When any one is empty, a warning is added and nothing is
  // answered.
  CustomVariableXPaths values{reader.ResolvedText("VARIABLE_NAMES", kOptional),
                              reader.ResolvedText("VARIABLE_TYPES", kOptional),
                              reader.ResolvedText("VARIABLE_EXPRESSIONS", kOptional)};
  if (values.names.Empty() || values.types.Empty() || values.expressions.Empty()) {
    std::vector<QK_TAny> arguments = values.ReportArguments();
    // The format text is put first, ahead of the three values it formats.
    arguments.insert(arguments.begin(), QK_TAny("Names : %s , Type : %s, Expression : %s"));
    reader.Task().AddMessage(Severity::kWarning, "StandardVariables.Type", arguments);
    return std::nullopt;
  }
  return values;
}

std::optional<CustomVariableList> SelectCustomVariables(TicketReader& reader, const CustomVariableXPaths& values,
                                                        const std::vector<ListXPath>& xpaths, SelectedText text) {
  // Indexes lists 0 to 2, so `xpaths` must hold at least three entries, in the order names, types,
  // expressions.
  const std::vector<std::vector<QK_TString>> lists = reader.SelectNodeLists(xpaths, text, values.ReportArguments());
  const std::size_t count = lists[0].size();
  // The count of names decides. With 3 names, 4 types and 3 expressions there are 3 variables;
  // with 3 names and 2 types nothing is answered, as with no names.
  if (count == 0 || lists[1].size() < count || lists[2].size() < count) return std::nullopt;
  CustomVariableList variables;
  for (std::size_t i = 0; i < count; ++i) {
    variables.push_back(MakeCustomVariable(lists[0][i].Trim(), lists[1][i].Trim(), lists[2][i].Trim()));
  }
  return variables;
}

}  // namespace CAD
