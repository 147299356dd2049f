/*
 * Fills a ShopCardTicketData record for a shop-card build or a design-information export. The
 * export switches are read first, because they decide whether thumbnail sizes and custom variables
 * are read at all; the task input is read last. A non-XML input is the design file itself. An XML
 * input goes through the export pass, the XML ticket, or both, depending on the kind and on how
 * many designs it lists.
 */
#include "ShopCardTicketBuilder.h"

#include <xercesc/util/XMLException.hpp>

#include "FileNameParts.h"
#include "QK_EException.h"
#include "ShapejobCodes.h"
#include "ShopCardTicketException.h"
#include "XUtilityXml.h"

namespace CAD {

// Handed to reader_ together with the source name and the exception kinds for a ticket that is not
// well-formed XML and for a bad XPath.
const TicketFamily ShopCardTicketBuilder::kFamily = {
    ShopCardTicketBuilder::kSourceName,
    &ThrowTicketException<ShopCardNonWellformedXMLException>,
    &ThrowTicketException<ShopCardInvalidXpathException>,
    /*retryWithoutText=*/true,
};

ShopCardTicketBuilder::ShopCardTicketBuilder(AT_TTicket& ticket, const QK_TURL& inputFile, ShopCardTicketData& record,
                                             TW_TTask& task)
    : task_(task), inputFile_(inputFile), record_(record), reader_(task, ticket, inputFile, kFamily) {}

bool ShopCardTicketBuilder::BuildTicketData(const QK_TString& kind, StringMapList& exportedDesigns) {
  ReadExportSwitches();
  ReadThumbnailValues();
  // The kind is matched with case here, though ReadInputFile matches the kinds without it.
  if (kind == kExportCadDesign) ReadExportCommandScript();
  if (record_.exportCustomVariables) ReadCustomVariablesFromTicket();
  ReadInputFile(kind, exportedDesigns);
  return true;
}

void ShopCardTicketBuilder::ReadExportSwitches() {
  record_.exportMenuVariables = reader_.Flag("EXPORT_MENU_VARIABLES", kOptional);
  record_.exportCustomVariables = reader_.Flag("EXPORT_CUSTOM_VARIABLES", kOptional);
  record_.exportDocPlots = reader_.Flag("EXPORT_DOCPLOTS", kOptional);
  record_.exportThumbnail = reader_.Flag("EXPORT_THUMBNAIL", kOptional);
}

// Document plots take the thumbnail's size; only a thumbnail has a quality.
void ShopCardTicketBuilder::ReadThumbnailValues() {
  // With neither switch set, the record's size and quality fields keep whatever they held.
  if (!record_.exportThumbnail && !record_.exportDocPlots) return;
  record_.thumbnailWidth = reader_.Read("THUMBNAIL_WIDTH", kOptional, "Width").value;
  record_.thumbnailHeight = reader_.Read("THUMBNAIL_HEIGHT", kOptional, "Height").value;
  if (record_.exportThumbnail) {
    record_.thumbnailQuality = reader_.Read("THUMBNAIL_QUALITY", kOptional, "Quality").value;
  }
}

// A shop card takes its scripts from its XML ticket instead.
void ShopCardTicketBuilder::ReadExportCommandScript() {
  const QK_TString script = NormaliseCommandScript(reader_.Read("COMMAND_SCRIPT", kOptional, "CommandScript"));
  // An empty result leaves any earlier commandScript in place.
  if (!script.Empty()) record_.commandScript = script;
}

void ShopCardTicketBuilder::ReadCustomVariablesFromTicket() {
  const QK_TString select = reader_.Text("selectType", kOptional);
  // Any other selectType, empty included, leaves customVariables as they are; an export's XML
  // ticket may still replace them later.
  if (select == "veltrop") {
    record_.customVariables = ReadCustomVariableList(reader_, "CUSTOM_VARIABLES");
  } else if (select == "xpath") {
    if (const std::optional<CustomVariableXPaths> values = ReadCustomVariableXPaths(reader_)) {
      ReadCustomVariablesByXPath(*values);
    }
  }
}

// Each list must be an "xpath:" value; every name needs its type and
// expression (surplus ones are ignored), taken as node values.
void ShopCardTicketBuilder::ReadCustomVariablesByXPath(const CustomVariableXPaths& values) {
  // Built once, since both XpathVarResolveException throws carry the same three raw lists.
  const QK_TString message = QK_TString::Format("Name : %s , Type : %s, Expression : %s", values.names.c_str(),
                                                values.types.c_str(), values.expressions.c_str());
  const std::pair<const char*, const QK_TString*> lists[] = {{"VARIABLE_NAMES", &values.names},
                                                             {"VARIABLE_TYPES", &values.types},
                                                             {"VARIABLE_EXPRESSIONS", &values.expressions}};
  std::vector<ListXPath> xpaths;
  for (const auto& [key, value] : lists) {
    const std::optional<QK_TString> xpath = TicketReader::XPathOf(*value);
    if (!xpath) {
      ThrowShopCard<QK_EException>(
          QK_TString::Format("The ticket parameter %s is not an \"xpath:\" value: %s", key, value->c_str()), __LINE__);
    }
    if (xpath->Empty()) ThrowShopCard<XpathVarResolveException>(message, __LINE__);
    reader_.RefuseDocumentCalls(*xpath, key);
    xpaths.push_back({key, *xpath});
  }
  std::optional<CustomVariableList> variables =
      SelectCustomVariables(reader_, values, xpaths, SelectedText::kNodeValue);
  // If no selection is made, the build fails with the message of all three lists and nothing is
  // stored.
  if (!variables) ThrowShopCard<XpathVarResolveException>(message, __LINE__);
  record_.customVariables = std::move(*variables);
}

void ShopCardTicketBuilder::ReadInputFile(const QK_TString& kind, StringMapList& exportedDesigns) {
  if (!ExtensionOf(inputFile_.LocalName()).EqualsIgnoreCase(".XML")) {
    ReadDesignFileLocation();
    return;
  }
  const bool exportKind = kind.EqualsIgnoreCase(kExportCadDesign);
  bool singleDesign = false;
  if (exportKind) {
    try {
      StringMapList designs = ReadExportedDesigns();
      // Two or more designs go to the caller and the XML ticket is not read. One design or none
      // sets singleDesign, so the design is read from the XML ticket instead.
      if (designs.size() > 1) {
        exportedDesigns = std::move(designs);
      } else {
        singleDesign = true;
      }
    } catch (const QK_EException&) {
      throw;  // a file that is no well-formed XML fails the build
    } catch (const xercesc::XMLException& e) {
      task_.AddMessage(Severity::kInformation, "Exception.message", QK_TAny(FromXerces(e.getMessage())));
    } catch (...) {
      task_.AddMessage(Severity::kInformation, "UnexpectedException");
    }
  }
  // kBuildShopCard reads the ticket as a shop card, since !exportKind is true; a single-design
  // export reads it as an export. Any other kind reads nothing from the XML.
  if (kind.EqualsIgnoreCase(kBuildShopCard) || (exportKind && singleDesign)) ReadXmlTicket(!exportKind);
}

// The input is the design file itself: only its name and folder are taken.
void ShopCardTicketBuilder::ReadDesignFileLocation() {
  // Backslashes become slashes first so that either separator splits. "D:\jobs\box" gives
  // designName "box" and designPath "D:/jobs"; a bare "box" fills both fields with "box".
  const QK_TString path = inputFile_.LocalName().ReplaceChars('\\', '/');
  const std::size_t slash = path.FindLast('/');
  if (slash == QK_TString::npos) {
    record_.designName = path;
    record_.designPath = path;
    return;
  }
  record_.designName = path.Substring(slash + 1);
  record_.designPath = path.Substring(0, slash);
}

}  // namespace CAD
