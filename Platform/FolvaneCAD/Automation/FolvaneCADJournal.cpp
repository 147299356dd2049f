/*
 * Appends one line per file-writing call to the file that FOLVANECAD_JOURNAL names. Each line
 * shows the object, the operation, the arguments as read back from the call, the answer's summary
 * and the path written. Without the variable, or for rows without writesFile, Record does nothing.
 * Each Record opens the file for appending and closes it again, so no handle is kept between
 * calls.
 */
#include "Automation/FolvaneCADJournal.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Base/FolvaneCADText.h"

namespace FolvaneCAD {

namespace {

// Formats argument `index` by its parameter letter. Texts are quoted, 'x' is shown by what it
// holds, and out-parameters appear only as a marker because the call itself writes them.
QK_TString Argument(char parameter, const Arguments& args, unsigned int index) {
  switch (parameter) {
    case 's': return QuotedText(args.Text(index));
    case 'x': return args.IsText(index) ? QuotedText(args.Text(index)) : QK_TString::Format("%ld", args.Integer(index));
    case 'r': return FormatNumber(args.Real(index));
    case 'd': return "<object>";
    case 'S':
    case 'R': return "<out>";
    default: return QK_TString::Format("%ld", args.Integer(index));
  }
}

QK_TString Line(const char* object, const DispatchRow& row, const char* parameters, const Arguments& args,
                const Answer& answer, const QK_TString& written) {
  std::vector<QK_TString> arguments;
  // For parameters "si", the line takes the form Object.Name(<quoted text>, <integer>) =
  // <summary>. The " -> " part and the path follow only when the call reported a written file.
  for (unsigned int i = 0; parameters[i] != '\0'; ++i) arguments.push_back(Argument(parameters[i], args, i));
  QK_TString line = QK_TString(object) + "." + row.name + "(" + Join(arguments, ", ") + ") = " + answer.Summary();
  if (!written.Empty()) line += " -> " + written;
  return line;
}

}  // namespace

Journal Journal::FromEnvironment() {
  Journal journal;
  const char* path = std::getenv("FOLVANECAD_JOURNAL");
  if (path != nullptr) journal.path_ = LocalPath(path);
  return journal;
}

void Journal::Record(const char* object, const DispatchRow& row, const char* parameters, const Arguments& args,
                     const Answer& answer, const QK_TString& written) const {
  if (path_.Empty() || !row.writesFile) return;
  std::ofstream out(path_.str(), std::ios::app);
  out << Line(object, row, parameters, args, answer, written) << "\n";
  // A write failure is only reported on standard error; the call's answer is unaffected.
  if (!out) std::cerr << "FolvaneCAD: journal file " << path_ << " cannot be written\n";
}

}  // namespace FolvaneCAD
