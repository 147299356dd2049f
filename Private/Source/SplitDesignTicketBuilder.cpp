/*
 * Fills a SplitDesignTicketData record from the ticket parameters through reader_: the selection
 * mode, then the design it picks, the command script, the print item and the database people. The
 * selection must be read first, because ReadDesign tests it together with record_.databaseKind,
 * which must already be set.
 */
#include "SplitDesignTicketBuilder.h"

#include "ShapejobCodes.h"
#include "SplitDesignTicketException.h"

namespace CAD {

static const char kSourceName[] = "SplitDesignTicketBuilder";

const TicketFamily SplitDesignTicketBuilder::kFamily = {kSourceName, &ThrowTicketException<NonWellformedXMLException2>,
                                                        &ThrowTicketException<InvalidXPathException2>, false};

bool SplitDesignTicketBuilder::BuildTicketData() {
  record_.selectDesign = reader_.Text("SELECT_DESIGN", kMandatory);
  ReadDesign();
  ReadCommandScript(reader_, record_.commandScript);
  record_.printItem = reader_.ReadAndLog("PRINT_ITEM", kMandatory, "PrintItem", "printitem").value;
  ReadDesignPeople(reader_, record_.dbInfo);
  return true;
}

// The design to open: an enterprise project reference, or a path read from
// the key that the server and selection name (none: "").
void SplitDesignTicketBuilder::ReadDesign() {
  const bool enterprise = record_.databaseKind == kEnterpriseKind;
  // Only an enterprise "project" selection takes a database reference. An enterprise "path" reads
  // ENTERPRISE_PATH and a conventional database reads STANDARD_PATH; any other combination leaves
  // designPath empty, and that empty value is still logged.
  if (enterprise && record_.selectDesign == "project") {
    ReadEnterpriseSelection();
    return;
  }
  const char* key = nullptr;
  if (enterprise && record_.selectDesign == "path") {
    key = "ENTERPRISE_PATH";
  } else if (record_.databaseKind == kConventionalKind) {
    key = "STANDARD_PATH";
  }
  record_.designPath = key != nullptr ? reader_.Read(key, kOptional, "StandardName").value : QK_TString();
  reader_.Log("designname", record_.designPath);
}

void SplitDesignTicketBuilder::ReadEnterpriseSelection() {
  ReadEnterpriseDesign(reader_, "ENT_DESIGN_NAME", "designname",
                       {record_.projectName, record_.designName, record_.version});
  // Both names are required; the version is not checked.
  if (record_.projectName.Empty() || record_.designName.Empty()) {
    ThrowTicketException<BlankProjectAndDesignName2>(
        QK_TString::Format("Project Name:%s, Design Name:%s", record_.projectName.c_str(), record_.designName.c_str()),
        kSourceName, __LINE__);
  }
  record_.designPath = DatabaseReference(record_.projectName, record_.version, record_.designName);
}

}  // namespace CAD
