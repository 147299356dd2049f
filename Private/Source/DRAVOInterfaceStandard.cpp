// The run-standard operation: a design generated from a parametric standard
// (a standard file or database design run by the standards component) or
// from an entry of the style catalogue (run by the main control).
#include <cstdlib>

#include "AfxDisp.h"
#include "DRAVOInterface.h"
#include "DravoException.h"
#include "ShapejobCodes.h"

namespace CAD {

namespace {

// The selector of a ticket whose standard is not in the style catalogue.
const QK_TString kNonStyleCatalog(L"nonstylecatalog");
// This is the grain word meaning that no grain is given; the design or the standard decides
// instead.
const QK_TString kFromStandard(L"From Standard or Design");
const QK_TString kCorrugated(L"Corrugated");
const QK_TString kFoldingCarton(L"Folding Carton");

// What the operations pass where the CAD application wants a setting that
// they never vary: the flag of RunStyleStandard and the two options every
// final save is made with.
constexpr std::int16_t kStyleRunFlag = 0;
constexpr std::int16_t kSaveOption72 = 1;
constexpr std::int16_t kSaveOption36 = 0;

// A ticket word (compared ignoring case) and the code it stands for.
struct WordCode {
  const char* word;
  std::int16_t code;
};

// Words are matched ignoring case, so "outside" and "OUTSIDE" both give kOutside.
const WordCode kPrintSides[] = {{"Outside", PrintSideCode::kOutside}, {"Inside", PrintSideCode::kInside}};
// The units as the standards component takes them, and as the main control does.
const WordCode kStandardUnits[] = {{"Inch", StandardUnit::kInch}, {"mm", StandardUnit::kMetric}};
// The same words map to different codes here, because the main control numbers units differently
// from the standards component.
const WordCode kControlUnits[] = {{"Inch", UnitCode::kInches}, {"mm", UnitCode::kMillimetres}};

template <std::size_t N>
const WordCode* FindWord(const WordCode (&table)[N], const QK_TString& text) {
  // This is a linear scan where the first match wins; it returns null when no entry matches.
  for (const WordCode& entry : table) {
    if (text.EqualsIgnoreCase(entry.word)) return &entry;
  }
  return nullptr;
}

// The code is reported as decimal text, for example 2 gives "2".
QK_TString CodeText(std::int16_t code) { return QK_TString::Format("%d", code); }

// An empty grain and "From Standard or Design" mean the same thing: no grain was chosen.
bool NoGrainGiven(const QK_TString& grain) { return grain.Empty() || grain.EqualsIgnoreCase(kFromStandard); }

[[noreturn]] void ThrowInvalidGrain(const QK_TString& grain) {
  QK_THROW(InvalidGraindirectionException(
      QK_TString("GrainDirection must be Vertical, Horizontal or From Standard or Design"), QK_TAny(grain)));
}

template <std::size_t N>
std::int16_t UnitCodeOf(const WordCode (&table)[N], const QK_TString& unit) {
  const WordCode* found = FindWord(table, unit);
  // Matching ignores case, so "MM", "mm" and "inch" are all accepted.
  if (found == nullptr) QK_THROW(InvalidUnitException(QK_TString("Unit must be MM or Inch"), QK_TAny(unit)));
  return found->code;
}

std::int16_t PrintSideOf(const QK_TString& printSide) {
  const WordCode* found = FindWord(kPrintSides, printSide);
  if (found == nullptr) {
    QK_THROW(InvalidPrintsideException(QK_TString("Printside must be Inside or Outside"), QK_TAny(printSide)));
  }
  return found->code;
}

void RequireDesignName(const RunStandardTicketData& record) {
  if (record.designName.Empty()) QK_THROW(EmptyDesignNameException(QK_TString("The Design Name is empty")));
}

void RequireBoardCode(const RunStandardTicketData& record) {
  if (record.boardCode.Empty()) QK_THROW(BoardCodeEmptyException());
}

// The leading decimal number of a text, 0 when there is none.
double LeadingNumber(const QK_TString& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace

QK_TString DRAVOInterface::IndustryOfStandard(const RunStandardTicketData& record) {
  const QK_TString& grain = record.grainDirection;
  // An explicit grain decides the industry without opening anything.
  if (grain.EqualsIgnoreCase(kHorizontal)) return kFoldingCarton;
  if (grain.EqualsIgnoreCase(kVertical)) return kCorrugated;
  if (!NoGrainGiven(grain)) ThrowInvalidGrain(grain);
  // Only an absent grain opens the design, given as a file URL, to read its industry code; the
  // design is closed again at once.
  OpenDesign(LocalPathFromFileURL(record.designName));
  const std::int16_t industry = GetIndustryCode();
  CloseDesign();
  if (industry == IndustryCode::kCorrugated) return kCorrugated;
  if (industry == IndustryCode::kFoldingCarton) return kFoldingCarton;
  // An industry code that is neither returns the grain as given, empty or the "From Standard"
  // text, and that text then starts the parameter set name.
  return grain;
}

int DRAVOInterface::GenerateDesignFromStandard(RunStandardTicketData& record) {
  // Any selector other than "nonstylecatalog", including an empty one, takes the style catalogue
  // route.
  if (!record.styleCatalog.EqualsIgnoreCase(kNonStyleCatalog)) return GenerateDesignFromStyle(record);
  // The name, grain, unit and print side are all checked before the standard is opened, so a bad
  // ticket fails before anything is run.
  RequireDesignName(record);
  const QK_TString industry = IndustryOfStandard(record);
  const std::int16_t unit = UnitCodeOf(kStandardUnits, record.units);
  const QK_TString unitWord = unit == StandardUnit::kInch ? "Inch" : "Metric";
  const std::int16_t printSide = PrintSideOf(record.printSide);

  int result = 0;
  Report(Severity::kInformation, "shapejobs.message.standarddesign", QK_TAny(record.designName));
  const QK_TString standardPath = OpenSplitDesign(record.designName, result);
  RequireBoardCode(record);
  Report(Severity::kInformation, "shapejobs.message.boardcode", QK_TAny(record.boardCode));
  Report(Severity::kInformation, "shapejobs.message.boarddescription", QK_TAny(record.boardDescription));
  // Example: a Vertical grain and unit mm give "Corrugated - Metric - Single design parameters".
  const QK_TString parameterSet = industry + " - " + unitWord + " - Single design parameters";
  Report(Severity::kInformation, "shapejobs.message.parametersetname", QK_TAny(parameterSet));
  OpenStandard(standardPath, kOpenStandardOption, unit, QK_TString(), parameterSet);

  Report(Severity::kInformation, "shapejobs.message.runningstandarddesign");
  // A nonzero result from the run only marks the job as partial; the steps go on.
  if (RunStandard(record.variables) != 0) result = 1;
  Report(Severity::kInformation, "shapejobs.message.runstandardrunoutputpath", QK_TAny(record.outputPath));
  // The standard's output goes to a temporary native file, which is then opened in the main
  // control so that the board, the print side and the rebuild apply to it.
  const QK_TString produced = TemporaryFile(".kpx", false).LocalName();
  if (!record.outputPath.Empty()) SaveStandardDesign(produced);
  Report(Severity::kInformation, "shapejobs.message.opendesign", QK_TAny(produced));
  OpenDesign(produced);

  SetBoard(record);
  Report(Severity::kInformation, "shapejobs.message.printside", QK_TAny(CodeText(printSide)));
  SetPrintSide(printSide);
  Report(Severity::kInformation, "shapejobs.message.rebuild");
  // The unsigned cast makes a negative status count as above the limit, so a status of -1 becomes
  // 65535 and fails just as any status worse than "done with remarks" does.
  if (static_cast<std::uint16_t>(Rebuild()) > static_cast<std::uint16_t>(Status::kDoneWithRemarks)) {
    Report(Severity::kError, "shapejobs.message.dravoerrorstring", QK_TAny(GetErrorString()));
    QK_THROW(DravoError(GetErrorString()));
  }
  if (RunPostCommandScript(record.commandScript) != 0) result = 1;
  if (SaveAndCloseDesign(record) != 0) result = 1;
  return result;
}

int DRAVOInterface::GenerateDesignFromStyle(RunStandardTicketData& record) {
  try {
    // Framework exceptions from any step of the style run become DravoRuntimeException with the
    // text "RunStandard failed".
    return RunStyle(record);
  } catch (COleDispatchException* caught) {
    QK_THROW(DravoRuntimeExceptionFromDispatch(QK_TString("RunStandard failed"), caught));
  } catch (CException* caught) {
    QK_THROW(DravoRuntimeExceptionFromOle(QK_TString("RunStandard failed"), caught));
  }
}

int DRAVOInterface::RunStyle(RunStandardTicketData& record) {
  int result = 0;
  const QK_TString& grain = record.grainDirection;
  // Built on first use: the grain words are constants of another file.
  static const WordCode kGrains[] = {{kVertical.c_str(), GrainCode::kVertical},
                                     {kHorizontal.c_str(), GrainCode::kHorizontal}};
  const WordCode* grainCode = FindWord(kGrains, grain);
  // A grain is optional here. An unknown word throws, and a missing grain leaves option 28 as it
  // was.
  if (grainCode == nullptr && !NoGrainGiven(grain)) ThrowInvalidGrain(grain);
  Report(Severity::kInformation, "shapejobs.message.graindirection",
         QK_TAny(grainCode != nullptr ? CodeText(grainCode->code) : grain));
  if (grainCode != nullptr) SetOption28(grainCode->code);
  // The unit and print side are checked here, but the unit is already applied to the control
  // before the design name is checked.
  const std::int16_t unit = UnitCodeOf(kControlUnits, record.units);
  Report(Severity::kInformation, "shapejobs.message.unit", QK_TAny(CodeText(unit)));
  SetOption29(unit);
  const std::int16_t printSide = PrintSideOf(record.printSide);
  RequireDesignName(record);

  Report(Severity::kInformation, "shapejobs.message.runstandarddesign", QK_TAny(record.designName));
  // The design name selects the style workspace; an unavailable design throws
  // DesignNotOpenException.
  SetStyleWorkspace(record.designName);
  RequireBoardCode(record);
  Report(Severity::kInformation, "shapejobs.message.boardcode", QK_TAny(record.boardCode));
  Report(Severity::kInformation, "shapejobs.message.boarddescription", QK_TAny(record.boardDescription));
  SetBoard(record);

  Report(Severity::kInformation, "shapejobs.message.runstandardsetvariables");
  // Null entries are skipped. Entries with an empty name are reported but not set.
  for (const auto& variable : record.variables) {
    if (!variable) continue;
    Report(Severity::kInformation, "shapejobs.message.varname", QK_TAny(variable->Name));
    Report(Severity::kInformation, "shapejobs.message.varval", QK_TAny(variable->Value));
    if (variable->Name.Empty()) continue;
    // A name ending in "$" is set as a string variable, and any other name as a number. strtod
    // reads the leading number of the value, so "12.5mm" gives 12.5 and "abc" gives 0.
    const std::int16_t status = variable->Name.EndsWith("$")
                                    ? SetStringVariable(variable->Name, variable->Value)
                                    : SetNumericVariable(variable->Name, LeadingNumber(variable->Value));
    // An unknown variable is only a warning and marks the result as partial; the remaining
    // variables are still set.
    if (status != Status::kDone) {
      Report(Severity::kWarning, "shapejobs.message.variablenotexist", QK_TAny(variable->Name + "," + variable->Value));
      result = 1;
    }
  }

  Report(Severity::kInformation, "shapejobs.message.runningstandarddesign");
  // Only a run done with remarks sets result; any other failure throws inside the driver.
  if (RunStyleStandard(kStyleRunFlag) == Status::kDoneWithRemarks) result = 1;
  Report(Severity::kInformation, "shapejobs.message.printside", QK_TAny(CodeText(printSide)));
  SetPrintSide(printSide);
  if (RunPostCommandScript(record.commandScript) != 0) result = 1;
  Report(Severity::kInformation, "shapejobs.message.runstandardrunoutputpath", QK_TAny(record.outputPath));
  if (SaveAndCloseDesign(record) != 0) result = 1;
  return result;
}

void DRAVOInterface::SetBoard(const RunStandardTicketData& record) {
  // With no description only the code is set; otherwise both go in one call.
  if (record.boardDescription.Empty()) {
    SetBoardCode(record.boardCode);
  } else {
    SetBoardCodeAndDescription(record.boardCode, record.boardDescription);
  }
}

// This returns 0 when there is no script or the script succeeds, and 1, with a warning, when the
// command fails.
int DRAVOInterface::RunPostCommandScript(const QK_TString& script) {
  if (script.Empty()) return 0;
  Report(Severity::kInformation, "shapejobs.message.runpostcommandscript", QK_TAny(script));
  if (RunCommand(script) == Status::kDone) return 0;
  Report(Severity::kWarning, "shapejobs.message.dravoerrorstring", QK_TAny(GetErrorString()));
  return 1;
}

int DRAVOInterface::SaveAndCloseDesign(const RunStandardTicketData& record) {
  int result = 0;
  // The design's people are set only for a conventional database. Both setting them and saving
  // them only set result, so the close always runs unless something throws.
  if (record.databaseKind == kConventionalKind && SetDesignPeople(record.dbInfo) == 1) result = 1;
  SetOption72(kSaveOption72);
  SetOption36(kSaveOption36);
  // With an empty output path nothing is saved, and the design is only closed.
  if (!record.outputPath.Empty() && SaveOutputDesign(record.outputPath, *record.delivered, record.output) != 0)
    result = 1;
  Report(Severity::kInformation, "shapejobs.message.runstandardclosingdesign");
  CloseDesign();
  Report(Severity::kInformation, "shapejobs.message.runstandardclosedesign");
  return result;
}

}  // namespace CAD
