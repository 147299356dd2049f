// The shop-card operation's own steps for one ticket record, as one method
// object: DRAVOInterface::GenerateShopCard makes one and runs it, and the
// driver's print-item output members make one for the steps they share.
// The steps reach the CAD application through the driver's operations.
#pragma once

#include <cstdint>
#include <vector>

#include "DRAVOInterface.h"
#include "TicketPaths.h"

namespace CAD {

class ShopCardRun {
 public:
  ShopCardRun(DRAVOInterface& cad, const ShopCardTicketData& record) : cad(cad), record(record) {}

  // Opens the design (or the record's designNotFoundPath), runs the hooks,
  // sets the variables, rebuilds on request, makes the outputs, saves the
  // rebuilt design on request and closes it: 0, or 1 for a warning.
  int Run();

  // Runs the record's command script of `phase` (one of the five hook
  // phases) after message 0 `key`; a refused script is only reported.
  void RunHook(const char* phase, const char* key);
  // The print items of the design, opened for the count and closed.
  std::int32_t CountPrintItems(const QK_TString& designReference);
  // No print item: reported, TaskError.
  void RequirePrintItems(std::int32_t count);
  // Whether an output's print-item list names every print item (the word
  // kAllPrintItemsWord among its names).
  static bool NamesEveryPrintItem(const std::vector<QK_TString>& names);
  // Opens the design and sets the variables; rebuilds it when asked.
  void OpenForOutput(const QK_TString& designReference);
  // A reservation of `target`, a file the ticket names, in the run's record:
  // the name itself, or the "_N" name it takes when the run holds that
  // file already.
  Reservation Reserve(const QK_TURL& target) const;
  // The output at `target` once per copy; written once a copy is made. An
  // output without a target (a printer) writes no file of the run's. One
  // answered done that made no file is reported
  // ("shapejobs.message.shopcardrunoutputfail" naming the file): a listed
  // output (`listed`) then answers false for its row; any other fails the
  // card with DravoError, the design closed.
  bool RunOutputCopies(const OutputsInfo& output, Reservation* target, bool listed = false);
  // The local path of the file `file` holds once written; empty when the
  // output wrote none (a device, or an answer with nothing behind it).
  static QK_TString WrittenName(const Reservation& file);
  // The selected print item output to the output's own location (named
  // for the print item), then the design closed.
  void OutputSelectedPrintItem(const OutputsInfo& output, const QK_TString& printItemName,
                               std::vector<QK_TString>& produced);
  // The design with the record's layers, output to the output's location.
  void OutputWholeDesign(const QK_TString& designReference, const OutputsInfo& output,
                         std::vector<QK_TString>& produced);

 private:
  // The outputs of the open design (all but a native design's print items);
  // several outputs, or none, are listed in the document of outputs. 1
  // when a listed output made no file (its row then reads "Failure").
  int OutputOpenDesign();
  // The outputs of a native design's print items, made with it closed.
  void OutputPrintItemsOfClosedDesign(const DRAVOInterface::PrintItemNameLists& lists);
  // Saves the rebuilt design at saveTarget; 1 for a warning (no target, a
  // save with remarks).
  int SaveRebuiltDesign();
  // The rebuilt design's file: the save name in the save path resolved.
  // Its refusals are reported; a warned one answers empty.
  QK_TURL SaveTarget() const;
  // Decides, once the design is open, whether the ticket's own output is
  // the document that lists the outputs or the only output itself, and
  // reserves it; holds the names the outputs give before any is written.
  void ReserveTicketOutput(bool perPrintItem, const DRAVOInterface::PrintItemNameLists& lists);

  DRAVOInterface& cad;
  const ShopCardTicketData& record;
  // The rebuilt design's file, decided once, when it is to be saved.
  QK_TURL saveTarget;
};

}  // namespace CAD
