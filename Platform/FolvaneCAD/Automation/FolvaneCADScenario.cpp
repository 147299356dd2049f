/*
 * Reads a scenario file into forced answers keyed by dispatch row, and finds the answer a call
 * should get. Tables register themselves in a process-wide list. ReadLine resolves each line's
 * name against those tables to a row pointer, so a file can name only rows of tables registered
 * before it is read. error= and text= are cut off first, because their values may contain blanks,
 * and the remaining words are parsed after that. Find compares a call's first argument with lines
 * that have first=, and falls back to the line without one.
 */
#include "Automation/FolvaneCADScenario.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "Base/FolvaneCADText.h"

namespace FolvaneCAD {

namespace {

// Reading the last error text cannot be forced: a forced answer is what sets it.
constexpr char kErrorTextOperation[] = "ErrorText";

// A function-local static holds one list for the process, created on first use.
DispatchTables& Registry() {
  static DispatchTables tables;
  return tables;
}

const DispatchTable* TableNamed(const QK_TString& object, const DispatchTables& tables) {
  for (const DispatchTable* table : tables) {
    if (object.EqualsIgnoreCase(table->object())) return table;
  }
  return nullptr;
}

// Statuses and rows marked valueCanBeForced can be forced, but ErrorText is excluded by name
// whatever its row says.
bool CanBeForced(const DispatchRow& row) {
  bool forceable = IsStatus(row.result) || row.valueCanBeForced;
  return forceable && !QK_TString(row.name).EqualsIgnoreCase(kErrorTextOperation);
}

// text= needs a status row with an 'S' parameter on either flavour, because the flavour is not
// known while the file is read.
bool HasTextOut(const DispatchRow& row) {
  return IsStatus(row.result) && (std::strchr(row.conventionalParameters, 'S') != nullptr ||
                                  std::strchr(row.enterpriseParameters, 'S') != nullptr);
}

const DispatchRow* ForceableRow(const DispatchTable& table, const QK_TString& operation) {
  const DispatchRow* row = table.FindByName(operation);
  return row != nullptr && CanBeForced(*row) ? row : nullptr;
}

// A bare operation name: the default object's, else the one other object's
// that has it.
const DispatchRow* BareRow(const QK_TString& operation, const DispatchTables& tables, QK_TString* problem) {
  // The default object is tried first. Only when it has no forceable row of that name are the
  // other tables searched, and then exactly one of them may have it.
  const DispatchTable* fallback = TableNamed(kDefaultScenarioObject, tables);
  if (fallback != nullptr) {
    if (const DispatchRow* row = ForceableRow(*fallback, operation)) return row;
  }
  const DispatchRow* found = nullptr;
  for (const DispatchTable* table : tables) {
    // The default table is skipped here, since it was already tried above.
    const DispatchRow* row = table == fallback ? nullptr : ForceableRow(*table, operation);
    if (row != nullptr && found != nullptr) {
      *problem = "\"" + operation + "\" is an operation of several objects: name the object (Object." + operation + ")";
      return nullptr;
    }
    if (row != nullptr) found = row;
  }
  if (found == nullptr) *problem = "\"" + operation + "\" is not an operation that answers a status";
  return found;
}

// "Object.Operation" or "Operation" (see BareRow): the row, or null with the
// problem.
const DispatchRow* RowNamed(const QK_TString& word, const DispatchTables& tables, QK_TString* problem) {
  // Only the first dot splits the word: "Layout.SetRotation" gives object Layout and operation
  // SetRotation.
  std::size_t dot = word.Find(".");
  if (dot == QK_TString::npos) return BareRow(word, tables, problem);
  QK_TString object = word.Substring(0, dot);
  QK_TString operation = word.Substring(dot + 1);
  const DispatchTable* table = TableNamed(object, tables);
  if (table == nullptr) {
    *problem = "\"" + object + "\" is not an object of the stand-in with a dispatch table";
    return nullptr;
  }
  const DispatchRow* row = ForceableRow(*table, operation);
  if (row == nullptr) {
    *problem = "\"" + word + "\" is not an operation that answers a status";
    return nullptr;
  }
  return row;
}

bool ReadStatus(const QK_TString& word, std::optional<long>* status) {
  const QK_TString prefix = "status=";
  long value = 0;
  // The line is rejected if it has a second status= or a value that does not parse.
  if (!word.StartsWith(prefix) || *status || !ParseInteger(word.Substring(prefix.Length()), &value)) return false;
  // Only 16-bit values are taken: status=40000 is refused, while status=-1 is accepted.
  if (value < SHRT_MIN || value > SHRT_MAX) return false;
  *status = value;
  return true;
}

// "first=V", or "menu=N" with a whole number.
bool ReadFirst(const QK_TString& word, std::optional<QK_TString>* first) {
  long whole = 0;
  // first= and menu= fill the same slot, so using both, or either one twice, fails the line. menu=
  // must be a whole number, while first= may be any nonempty text.
  for (const char* prefix : {"first=", "menu="}) {
    QK_TString key(prefix);
    if (!word.StartsWith(key) || *first) continue;
    QK_TString value = word.Substring(key.Length());
    if (value.Empty() || (key == "menu=" && !ParseInteger(value, &whole))) return false;
    *first = value;
    return true;
  }
  return false;
}

// The words "status=N" and "first=V" (or "menu=N"), each at most once.
// "signal=TERM" or "signal=INT", once.
bool ReadSignal(const QK_TString& word, std::optional<int>* signal) {
  if (!word.StartsWith("signal=") || *signal) return false;
  // 7 is the length of "signal=".
  const QK_TString name = word.Substring(7);
  if (name.EqualsIgnoreCase("TERM")) *signal = SIGTERM;
  if (name.EqualsIgnoreCase("INT")) *signal = SIGINT;
  // An unknown signal name leaves `signal` empty, so the word is rejected.
  return signal->has_value();
}

bool ReadWords(const QK_TString& text, std::optional<QK_TString>* first, std::optional<long>* status,
               std::optional<int>* signal, bool* skip) {
  // Tabs count as blanks, and runs of blanks give empty words, which are skipped.
  for (const QK_TString& word : Split(text.ReplaceChars('\t', ' '), ' ')) {
    if (word.Empty()) continue;
    // "skip" is taken once. A second one falls through to the other readers, matches none of them
    // and rejects the line.
    if (word.EqualsIgnoreCase("skip") && !*skip) {
      *skip = true;
      continue;
    }
    // A word that no reader takes rejects the whole line.
    if (!ReadStatus(word, status) && !ReadFirst(word, first) && !ReadSignal(word, signal)) return false;
  }
  return true;
}

// Cuts `marker` and what follows it off `text`; the cut part without the
// marker, or nothing when `text` has no marker.
std::optional<QK_TString> CutAt(QK_TString* text, const char* marker) {
  // Everything from the first occurrence of the marker onward is cut off. For "status=7 error=Disk
  // on fire", the tail is "Disk on fire" and the text kept is "status=7 ".
  std::size_t at = text->Find(marker);
  if (at == QK_TString::npos) return std::nullopt;
  QK_TString tail = text->Substring(at + std::strlen(marker));
  *text = text->Substring(0, at);
  return tail;
}

// A text that ends in "*" matches every text that begins with the part
// before it; any other text matches itself only.
bool Matches(const QK_TString& written, const FirstArgument& argument) {
  if (argument.isText) {
    const std::string pattern = written.str();
    // A written "*" alone matches every text; a text without a trailing '*' must match exactly.
    if (pattern.empty() || pattern.back() != '*') return written == argument.text;
    return argument.text.str().rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
  }
  double number = 0;
  // The written value is parsed on each call and compared exactly, so first=180 matches 180.0, and
  // a non-numeric first= never matches a number.
  return ParseNumber(written, &number) && number == argument.number;
}

}  // namespace

void RegisterScenarioTable(const DispatchTable& table) {
  DispatchTables& tables = Registry();
  // Tables are compared by address, so registering the same one twice keeps a single entry.
  if (std::find(tables.begin(), tables.end(), &table) == tables.end()) tables.push_back(&table);
}

const DispatchTables& ScenarioTables() { return Registry(); }

Scenario Scenario::FromEnvironment() {
  const char* path = std::getenv("FOLVANECAD_SCENARIO");
  // An empty value counts the same as no variable.
  if (path == nullptr || *path == '\0') return Scenario();
  return Read(LocalPath(path), std::cerr, ScenarioTables());
}

Scenario Scenario::Read(const QK_TString& path, std::ostream& warnings, const DispatchTables& tables) {
  Scenario scenario;
  std::ifstream in(path.str());
  if (!in) {
    warnings << "FolvaneCAD: scenario file " << path << " cannot be read\n";
    return scenario;
  }
  std::string line;
  // Line numbers in warnings start at 1. A bad line is reported and skipped, and reading goes on
  // with the next line.
  for (int number = 1; std::getline(in, line); ++number) {
    QK_TString problem;
    if (!scenario.ReadLine(QK_TString(line).Trim(), tables, &problem)) {
      warnings << "FolvaneCAD: scenario file " << path << " line " << number << ": " << problem << "\n";
    }
  }
  return scenario;
}

bool Scenario::ReadLine(const QK_TString& line, const DispatchTables& tables, QK_TString* problem) {
  if (line.Empty() || line.StartsWith("#")) return true;
  std::size_t blank = line.str().find_first_of(" \t");
  QK_TString name = line.Substring(0, blank);
  QK_TString rest = blank == std::string::npos ? QK_TString() : line.Substring(blank + 1).Trim();
  const DispatchRow* row = RowNamed(name, tables, problem);
  if (row == nullptr) return false;
  // error= is cut before text=, so a text= written after error= becomes part of the error text. A
  // text= written before it ends where " error=" begins.
  std::optional<QK_TString> error = CutAt(&rest, "error=");
  std::optional<QK_TString> text = CutAt(&rest, "text=");
  std::optional<QK_TString> first;
  std::optional<long> status;
  std::optional<int> signal;
  bool skip = false;
  // first= alone is not enough: the line must force a status, a text, skip or a signal.
  if (!ReadWords(rest, &first, &status, &signal, &skip) || (!status && !text && !signal && !skip)) {
    *problem = "expected \"" + name + " status=N error=text\"";
    return false;
  }
  if (text && !HasTextOut(*row)) {
    *problem = "\"" + name + "\" hands out no text that text= could force";
    return false;
  }
  ForcedAnswer answer;
  answer.hasStatus = status.has_value();
  // status reads 0 when absent, and hasStatus tells that apart from a forced 0.
  answer.status = static_cast<short>(status.value_or(0));
  answer.hasText = text.has_value();
  // Trim drops the blank left over before " error=", so "text=19.5.0 error=x" forces "19.5.0".
  answer.text = text ? text->Trim() : QK_TString();
  answer.hasError = error.has_value();
  answer.error = error.value_or(QK_TString());
  answer.signal = signal.value_or(0);
  answer.skip = skip;
  // A line with the same row and the same first= (as written, with none matching none) replaces
  // the earlier one. Any other line is added alongside.
  std::vector<Line>& lines = forced_[row];
  auto same = std::find_if(lines.begin(), lines.end(), [&](const Line& known) { return known.first == first; });
  if (same != lines.end()) {
    same->answer = answer;
  } else {
    lines.push_back({first, answer});
  }
  return true;
}

// A line whose first= matches returns at once; otherwise the line without first= applies. ReadLine
// keeps only one line per first value, so there is at most one such fallback. Without a first
// argument, only the fallback can apply.
const ForcedAnswer* Scenario::Find(const DispatchRow& row, const std::optional<FirstArgument>& first) const {
  auto found = forced_.find(&row);
  if (found == forced_.end()) return nullptr;
  const ForcedAnswer* everyCall = nullptr;
  for (const Line& line : found->second) {
    if (!line.first) {
      everyCall = &line.answer;
    } else if (first && Matches(*line.first, *first)) {
      return &line.answer;
    }
  }
  return everyCall;
}

}  // namespace FolvaneCAD
