/*
 * Implements the automation object that opens a standard and then hands out its menus and checks,
 * plots, saves and describes it. Perform routes each dispatched row to one member, and every
 * failure stores its text in lastError_, which ErrorText returns. Open has to succeed first: it
 * builds the StandardRun in run_, and every operation after it except Login and ErrorText fetches
 * that run through RunOrFail. ConditionCheck, Plot and MenuXml first look for a forced failure
 * that the standard names for the operation.
 */
#include "Components/FolvaneCADStandardComponent.h"

#include "Base/FolvaneCADText.h"
#include "Components/FolvaneCADStandardMenus.h"
#include "Model/FolvaneCADDataRoot.h"
#include "Output/FolvaneCADDrawing.h"
#include "Output/FolvaneCADMenuXml.h"

namespace FolvaneCAD {

namespace {

// Each value is the operation of one row in StandardComponentTable, and Perform turns it back into
// a member call.
enum class StandardOperation {
  kErrorText,
  kLogin,
  kOpen,
  kMenuCount,
  kMenu,
  kPlot,
  kValueCheck,
  kConditionCheck,
  kFinish,
  kFinalCheck,
  kSave,
  kMenuXml,
};

using S = StandardOperation;
using R = Result;

// A refused login and a menu without a plot both report 1, so only the error text tells them
// apart.
constexpr short kStatusOk = 0;
constexpr short kStatusRefused = 1;
constexpr short kStatusNoPlot = 1;
constexpr short kStatusFailed = 2;

// The unit codes of an open: the run's own, and the main control's for
// inch.
constexpr long kUnitInch = 0;
constexpr long kUnitMillimetre = 1;
constexpr long kUnitControlInch = 2;

// The JPEG quality that Plot passes to WritePicture.
constexpr int kPlotQuality = 90;

// The unit a standard runs in: the code's, or the standard's own for a code
// that names none.
Unit UnitOf(long code, Unit own) {
  // For example, codes 0 and 2 both give inch, 1 gives millimetre, and any other code, such as 3
  // or -1, keeps the standard's own unit.
  if (code == kUnitInch || code == kUnitControlInch) return Unit::kInch;
  if (code == kUnitMillimetre) return Unit::kMillimetre;
  return own;
}

}  // namespace

// The enterprise component numbers its methods one higher, and only it has
// a login.
const DispatchTable& StandardComponentTable() {
  // clang-format off
  static const DispatchTable table("Standard", {
    Row(S::kErrorText, "ErrorText", kMethodOrGet, 7, 8, "", "", R::kText),
    Row(S::kLogin, "Login", kMethod, kAbsent, 1, "", "sssii", R::kStatus),
    Row(S::kOpen, "OpenStandard", kMethod, 1, 2, "siiss", "siiss", R::kStatus),
    Row(S::kMenuCount, "MenuCount", kMethod, 2, 3, "", "", R::kShort),
    Row(S::kMenu, "Menu", kMethod, 3, 4, "ii", "ii", R::kObject),
    WritesFile(Row(S::kPlot, kPlotOperation, kMethod, 4, 5, "iisiii", "iisiii", R::kStatus)),
    Row(S::kValueCheck, "ValueCheck", kMethod, 5, 6, "i", "i", R::kStatus),
    Row(S::kConditionCheck, kConditionCheckOperation, kMethod, 6, 7, "i", "i", R::kStatus),
    Row(S::kFinish, "Finish", kMethod, 8, 9, "i", "i", R::kStatus),
    Row(S::kFinalCheck, "FinalCheck", kMethod, 9, 10, "", "", R::kStatus),
    WritesFile(Row(S::kSave, "SaveStandard", kMethod, 10, 11, "s", "s", R::kStatus)),
    WritesFile(Row(S::kMenuXml, kMenuXmlOperation, kMethod, 11, 12, "siiii", "siiii", R::kStatus)),
  });
  // clang-format on
  return table;
}

StandardComponent::StandardComponent(Flavour flavour) : StandInObject(StandardComponentTable(), flavour) {}

// The final return is reached only for an operation value outside the enum.
Answer StandardComponent::Perform(const DispatchRow& row, const Arguments& args) {
  switch (static_cast<StandardOperation>(row.operation)) {
    case S::kErrorText: return Answer::Text(lastError_);
    case S::kLogin: return Login(args);
    case S::kOpen: return Open(args);
    case S::kMenuCount: return MenuCount();
    case S::kMenu: return Menu(args);
    case S::kPlot: return Plot(args);
    case S::kValueCheck: return ValueCheck(args);
    case S::kConditionCheck: return ConditionCheck(args);
    case S::kFinish: return Finish(args);
    case S::kFinalCheck: return FinalCheck();
    case S::kSave: return Save(args);
    case S::kMenuXml: return MenuXml(args);
  }
  return Answer::Exception("Operation not known to the CAD stand-in");
}

// Records the text whatever the status, then answers with the status alone.
Answer StandardComponent::Fail(short status, const QK_TString& text) {
  lastError_ = text;
  return Answer::Status(status);
}

// Only sets the error text; each caller picks its own answer for a missing run (status 2, an
// exception, or a count of 0).
StandardRun* StandardComponent::RunOrFail() {
  if (run_ == nullptr) lastError_ = "No standard is open";
  return run_.get();
}

// A passing check leaves lastError_ as it was, so ErrorText after a success still shows the last
// failure.
Answer StandardComponent::Checked(short status, const QK_TString& error) {
  if (status != kStatusOk) lastError_ = error;
  return Answer::Status(status);
}

Answer StandardComponent::Login(const Arguments& args) {
  QK_TString refusal;
  // A successful login fills dataRoot_, which Resolve then prefers over the installation's folder
  // for "@" references.
  loggedIn_ = LogIn(args.Text(0), args.Text(1), args.Text(2), &dataRoot_, &refusal);
  if (!loggedIn_) return Fail(kStatusRefused, refusal);
  return Answer::Status(kStatusOk);
}

// (standard, option, unit, text, parameter set): the option and the text
// change nothing here. A failed open leaves no standard open.
Answer StandardComponent::Open(const Arguments& args) {
  // Dropped first so that any failure below leaves no standard open; menu objects already handed
  // out keep their own share of the old run.
  run_.reset();
  QK_TString reference = args.Text(0).Trim();
  if (reference.Empty()) return Fail(kStatusFailed, "No standard given");
  QK_TString path;
  QK_TString error;
  if (!Resolve(reference, &path, &error)) return Fail(kStatusFailed, error);
  Standard standard;
  // LoadStandardSource also sets source_, which decides the unit below and whether Save may write
  // a design.
  if (!LoadStandardSource(path, &standard, &source_, &error)) {
    if (reference.StartsWith("@")) error += " (design reference " + reference + ")";
    return Fail(kStatusFailed, error);
  }
  // Only a standard is built in a unit; other files keep their own.
  Unit own = standard.design.unit;
  // For example, a standard opened with unit code 1 runs in millimetre, while a manufacturing file
  // keeps its own unit whatever code is given.
  Unit unit = source_ == StandardSource::kStandard ? UnitOf(args.Integer(2), own) : own;
  run_ = std::make_shared<StandardRun>(std::move(standard), unit, args.Text(4));
  return Answer::Status(kStatusOk);
}

// A path, or a design reference under the login's data folder, else the
// installation's.
bool StandardComponent::Resolve(const QK_TString& reference, QK_TString* path, QK_TString* error) const {
  *path = LocalPath(reference);
  // A plain reference is used as the path unchanged, and its existence is left for the load to
  // report.
  if (!reference.StartsWith("@")) return true;
  // With no data folder from a login, design references resolve under the installation's data
  // folder.
  const DataRoot& root = dataRoot_.Empty() ? InstalledDataRoot() : dataRoot_;
  return root.ResolveReference(reference, path, error);
}

Answer StandardComponent::MenuCount() {
  StandardRun* run = RunOrFail();
  // Without an open standard the count is 0, and lastError_ says why.
  return Answer::Status(run != nullptr ? static_cast<short>(run->MenuCount()) : 0);
}

// The previous menu (second argument) is accepted as it comes.
Answer StandardComponent::Menu(const Arguments& args) {
  StandardRun* run = RunOrFail();
  // The result is an object, so failures here raise an exception instead of returning a status.
  if (run == nullptr) return Answer::Exception(lastError_);
  int menu = static_cast<int>(args.Integer(0));
  if (!run->HasMenu(menu)) {
    lastError_ = QK_TString::Format("The standard has no menu %d", menu);
    return Answer::Exception(lastError_);
  }
  // The shared run_ is passed rather than the raw pointer, so the menu object keeps the run alive.
  return Answer::Object(NewMenuObject(run_, menu));
}

Answer StandardComponent::ValueCheck(const Arguments& args) {
  StandardRun* run = RunOrFail();
  if (run == nullptr) return Answer::Status(kStatusFailed);
  QK_TString error;
  return Checked(run->ValueCheck(static_cast<int>(args.Integer(0)), &error), error);
}

Answer StandardComponent::ConditionCheck(const Arguments& args) {
  StandardRun* run = RunOrFail();
  if (run == nullptr) return Answer::Status(kStatusFailed);
  int menu = static_cast<int>(args.Integer(0));
  // A forced failure comes before the real check. For an unknown menu MenuFailure gives null, so
  // the run's own check handles that case.
  if (const ForcedFailure* forced = MenuFailure(*run, menu, kConditionCheckOperation)) {
    return Fail(forced->status, forced->message);
  }
  QK_TString error;
  return Checked(run->ConditionCheck(menu, &error), error);
}

// (menu, item, path, a number that changes nothing, width, height): a JPEG
// of the design the values make now, captioned with the menu's title and,
// on a whole-number menu, the item and its value.
Answer StandardComponent::Plot(const Arguments& args) {
  StandardRun* run = RunOrFail();
  if (run == nullptr) return Answer::Status(kStatusFailed);
  int menu = static_cast<int>(args.Integer(0));
  int item = static_cast<int>(args.Integer(1));
  if (!run->HasMenu(menu)) {
    return Fail(kStatusFailed, QK_TString::Format("The standard has no menu %d", menu));
  }
  const StandardMenu& plotted = run->Menu(menu);
  // Looked up only after the menu is known to exist, and before the plot flag, so a forced failure
  // also applies to menus without a plot.
  if (const ForcedFailure* forced = MenuFailure(*run, menu, kPlotOperation)) {
    return Fail(forced->status, forced->message);
  }
  if (!plotted.plotted) return Fail(kStatusNoPlot, "The menu " + plotted.title + " has no document plot");
  bool perItem = plotted.kind == static_cast<short>(MenuKind::kWholeNumberItems);
  // Only whole-number menus check the item number; other menus ignore it.
  if (perItem && !run->HasItem(menu, item)) {
    return Fail(kStatusFailed, QK_TString::Format("Menu %d of the standard has no item %d", menu, item));
  }
  QK_TString path = LocalPath(args.Text(2).Trim());
  if (path.Empty()) return Fail(kStatusFailed, "No file given for the plot");
  Design design;
  QK_TString error;
  // Each plot produces a fresh design from the run's current values.
  if (!run->Produce(&design, &error)) return Fail(kStatusFailed, error);
  Picture picture{DrawDesign(design, 0), {plotted.title}};
  // For example, an item named Width with the value 600 adds the caption line "Width = 600" under
  // the title.
  if (perItem) picture.caption.push_back(run->Item(menu, item).name + " = " + run->ItemValue(menu, item));
  int width = static_cast<int>(args.Integer(4));
  int height = static_cast<int>(args.Integer(5));
  // Width and height are passed on exactly as given.
  if (!WritePicture(picture, PictureFormat::kJpeg, width, height, kPlotQuality, path, &error)) {
    return Fail(kStatusFailed, error);
  }
  Wrote(path);
  return Answer::Status(kStatusOk);
}

// Gives null when the menu is absent or names no forced failure for the operation.
const ForcedFailure* StandardComponent::MenuFailure(const StandardRun& run, int menu, const char* operation) {
  return run.HasMenu(menu) ? FindFailure(run.Menu(menu).failures, operation) : nullptr;
}

// The last menu visited (the argument) changes nothing: the final check
// judges every menu whose conditions were not checked.
Answer StandardComponent::Finish(const Arguments& args) {
  // Only reports whether a standard is open.
  return Answer::Status(RunOrFail() != nullptr ? kStatusOk : kStatusFailed);
}

Answer StandardComponent::FinalCheck() {
  StandardRun* run = RunOrFail();
  if (run == nullptr) return Answer::Status(kStatusFailed);
  QK_TString error;
  return Checked(run->FinalCheck(&error), error);
}

Answer StandardComponent::Save(const Arguments& args) {
  StandardRun* run = RunOrFail();
  if (run == nullptr) return Answer::Status(kStatusFailed);
  QK_TString path = LocalPath(args.Text(0).Trim());
  if (path.Empty()) return Fail(kStatusFailed, "No file name given for the save");
  // Checked after the path, so an empty path is reported first even for a manufacturing file.
  if (source_ == StandardSource::kLayout) {
    return Fail(kStatusFailed, "A manufacturing file has no design to save");
  }
  Design design;
  QK_TString error;
  if (!run->Produce(&design, &error)) return Fail(kStatusFailed, error);
  if (!WriteXmlFile(path, DesignElement(design), &error)) {
    return Fail(kStatusFailed, "Cannot write design file: " + path + " (" + error + ")");
  }
  Wrote(path);
  return Answer::Status(kStatusOk);
}

// The four numbers after the path are accepted as they come.
Answer StandardComponent::MenuXml(const Arguments& args) {
  StandardRun* run = RunOrFail();
  if (run == nullptr) return Answer::Status(kStatusFailed);
  // This forced failure comes from the standard as a whole, not from one menu.
  if (const ForcedFailure* forced = FindFailure(run->standard().failures, kMenuXmlOperation)) {
    return Fail(forced->status, forced->message);
  }
  QK_TString path = LocalPath(args.Text(0).Trim());
  QK_TString error;
  // An empty path takes the same message, with nothing inside the quotes or the brackets.
  if (path.Empty() || !WriteMenuXml(path, run->standard(), &error)) {
    return Fail(kStatusFailed, "Cannot write the menu description: " + path + " (" + error + ")");
  }
  Wrote(path);
  return Answer::Status(kStatusOk);
}

}  // namespace FolvaneCAD
