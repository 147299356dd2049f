// The sections of a design-information document and the rows of a shop
// card's output document, the "Results" document that gathers the design
// documents of one export, and the small steps of the export around them.
#include <xercesc/dom/DOM.hpp>

#include "DRAVOInterface.h"
#include "QK_EException.h"
#include "ShapejobCodes.h"
#include "TW_TTask.h"
#include "TaskError.h"
#include "XUtilityXml.h"

namespace CAD {

namespace {

using xercesc::DOMDocument;
using xercesc::DOMElement;

// Values of this name, matched without regard to case, become a "PrintItemList" rather than a
// "Variable" in AppendEmbeddedDesignsElement. ReadEmbeddedDesigns stores its "name:ups" list under
// it.
const QK_TString kAllPrintItems(L"ALL_PRINT_ITEMS");
// Text parameters end in "$", which an XML name cannot hold.
const QK_TString kTextMark(L"$");
// Stands in for kTextMark in menu parameter names, so "W$" becomes the element name "W__TXT".
const QK_TString kTextMarkInName(L"__TXT");

// The element is created detached. Callers fill it and append it to its parent last, unlike
// AppendElement, which attaches at once.
DOMElement* CreateElement(DOMDocument& document, const QK_TString& name) {
  return document.createElement(ToXmlText(name).c_str());
}

void SetAttribute(DOMElement& element, const char* name, const QK_TString& value) {
  element.setAttribute(ToXmlText(name).c_str(), ToXmlText(value).c_str());
}

void SetText(DOMDocument& document, DOMElement& element, const QK_TString& text) {
  element.appendChild(document.createTextNode(ToXmlText(text).c_str()));
}

// The "PrintItemList" of an embedded design: one "Item" per "name:ups"
// piece of `value`; pieces without ":" name no item.
void AppendPrintItemList(DOMDocument& document, DOMElement& design, const QK_TString& value) {
  DOMElement* list = CreateElement(document, "PrintItemList");
  std::size_t start = 0;
  // The "<=" lets the piece after the last comma be read. For "A:2,B:1", the pieces are "A:2" (end
  // 3) and "B:1" (end 7), and then start 8 ends the loop. An empty value still leaves an empty
  // list.
  while (start <= value.Length()) {
    std::size_t end = value.Find(",", start);
    if (end == QK_TString::npos) end = value.Length();
    const QK_TString piece = value.Substring(start, end - start);
    const std::size_t colon = piece.Find(":");
    // A piece without ":" adds no Item. This covers the empty piece after a trailing comma.
    if (colon != QK_TString::npos) {
      DOMElement* item = AppendElement(document, *list, "Item");
      SetAttribute(*item, "Name", piece.Substring(0, colon));
      // Everything after the colon is the count, so "Lid:4" gives Name "Lid" and No_Of_UPs "4".
      SetAttribute(*item, "No_Of_UPs", piece.Substring(colon + 1));
    }
    start = end + 1;
  }
  design.appendChild(list);
}

}  // namespace

// One "Custom" element holds the entries of every map, in list order. A name found in two maps
// gives two child elements.
void DRAVOInterface::AppendCustomElement(DOMDocument& document, DOMElement& parent, const StringMapList& values) {
  DOMElement* custom = AppendElement(document, parent, "Custom");
  for (const StringMap& map : values) {
    for (const auto& [name, value] : map) AppendTextElement(document, *custom, name, value);
  }
}

void DRAVOInterface::AppendCustomElementWithCleanup(DOMDocument& document, DOMElement& parent,
                                                    const StringMapList& values, const std::vector<QK_TURL>& thumbnails,
                                                    const PlotList& plots, const QK_TURL& results,
                                                    DeliveredLocations& delivered) {
  // Any failure here, whatever its type, undoes the export's files.
  try {
    AppendCustomElement(document, parent, values);
  } catch (...) {
    // The results document cannot be completed: nothing this export wrote
    // stays, and what stood at the places of its files goes back there.
    for (const auto& plot : plots) delivered.PutBack(QK_TURL::FromString(plot.second), reporter);
    for (const QK_TURL& thumbnail : thumbnails) delivered.PutBack(thumbnail, reporter);
    delivered.PutBack(results, reporter);
    Report(Severity::kError, "shapejobs.error.addcustomvariabletoxmlfail");
    // The caught exception is not passed on; callers see only TaskError, after the put-backs and
    // the report.
    QK_THROW(TaskError());
  }
}

// The element is attached to the parent only once all its children exist.
void DRAVOInterface::AppendDesignElement(DOMDocument& document, DOMElement& parent, const DesignInfo& design) {
  DOMElement* element = CreateElement(document, "Design");
  AppendTextElement(document, *element, "DesignName", design.designName);
  AppendTextElement(document, *element, "BoardCode", design.boardCode);
  AppendTextElement(document, *element, "BoardDesc", design.boardDescription);
  AppendTextElement(document, *element, "Units", design.units);
  // "%f" writes six decimals, so an area of 12.5 becomes "12.500000".
  AppendTextElement(document, *element, "ProdBlankAreaInCM2", QK_TString::Format("%f", design.productBlankArea));
  for (const auto& [name, value] : design.values) {
    DOMElement* variable = AppendElement(document, *element, "Variable");
    SetAttribute(*variable, "name", name);
    SetAttribute(*variable, "value", value);
  }
  parent.appendChild(element);
}

void DRAVOInterface::AppendDocplotsElement(DOMDocument& document, DOMElement& parent, const PlotList& plots) {
  // With no plots, no "Docplots" element appears at all. "Menus" and "Thumbnail", by contrast, are
  // always written.
  if (plots.empty()) return;
  DOMElement* docplots = CreateElement(document, "Docplots");
  for (const auto& [name, location] : plots) {
    DOMElement* menu = AppendElement(document, *docplots, "Menu");
    SetAttribute(*menu, "Name", name);
    SetAttribute(*menu, "URL", QK_TURL::FromString(location).ToString(true));
  }
  parent.appendChild(docplots);
}

void DRAVOInterface::AppendMenusElement(DOMDocument& document, DOMElement& parent, const ParameterGroups& groups,
                                        const MenuList& menus) {
  DOMElement* element = CreateElement(document, "Menus");
  // Menus are paired by index with groups, so menus needs at least as many entries as groups; at()
  // throws std::out_of_range otherwise.
  for (std::size_t i = 0; i < groups.size(); ++i) {
    DOMElement* menu = AppendElement(document, *element, "Menu");
    SetAttribute(*menu, "name", menus.at(i).first);
    SetAttribute(*menu, "type", menus.at(i).second);
    for (const StringMap& parameter : groups[i]) {
      for (const auto& [name, value] : parameter) {
        // Parameter names become element names, so their "$" must be replaced first.
        AppendTextElement(document, *menu, name.Replace(kTextMark, kTextMarkInName), value);
      }
    }
  }
  parent.appendChild(element);
}

void DRAVOInterface::AppendOutputRow(DOMDocument& document, DOMElement& parent, const OutputsInfo& output,
                                     const QK_TString& path, bool made) {
  DOMElement* row = CreateElement(document, "Output");
  SetAttribute(*row, "Name", output.Name);
  // A row carries either Copies (when no path was written) or OutputPathName, never both. For
  // example, 3 copies with an empty path gives Copies="3".
  if (path.Empty()) {
    SetAttribute(*row, "Copies", QK_TString::Format("%u", static_cast<unsigned int>(output.Copies)));
  } else {
    SetAttribute(*row, "OutputPathName", path);
  }
  SetAttribute(*row, "Result", made ? "Success" : "Failure");
  parent.appendChild(row);
}

void DRAVOInterface::AppendThumbnailElement(DOMDocument& document, DOMElement& parent, const QK_TURL& thumbnail) {
  DOMElement* element = CreateElement(document, "Thumbnail");
  DOMElement* path = AppendElement(document, *element, "Path");
  // An empty thumbnail still yields an empty "Path" element, keeping the element's shape the same
  // for readers.
  if (!thumbnail.Empty()) SetText(document, *path, thumbnail.ToString(true));
  parent.appendChild(element);
}

void DRAVOInterface::AppendEmbeddedDesignsElement(DOMDocument& document, DOMElement& parent,
                                                  const EmbeddedDesigns& designs) {
  DOMElement* element = CreateElement(document, "EmbeddedDesigns");
  for (const auto& [designName, values] : designs) {
    DOMElement* design = AppendElement(document, *element, "Design");
    SetAttribute(*design, "Name", designName);
    for (const auto& [name, value] : values) {
      // The print-item list sits among the Variables at the position where map iteration meets it.
      if (name.EqualsIgnoreCase(kAllPrintItems)) {
        AppendPrintItemList(document, *design, value);
        continue;
      }
      DOMElement* variable = AppendElement(document, *design, "Variable");
      SetAttribute(*variable, "Name", name);
      SetAttribute(*variable, "Value", value);
    }
  }
  parent.appendChild(element);
}

void DRAVOInterface::AppendPrintItemsElement(DOMDocument& document, DOMElement& parent, const PrintItemList& items) {
  DOMElement* element = CreateElement(document, "PrintItems");
  for (const PrintItemInfo& info : items) {
    DOMElement* item = CreateElement(document, "Item");
    // Each attribute is left out when its value is empty. The Item is attached after its layers
    // are added.
    if (!info.address.Empty()) SetAttribute(*item, "URL", info.address.ToString(true));
    if (!info.id.Empty()) SetAttribute(*item, "Id", info.id);
    if (!info.name.Empty()) SetAttribute(*item, "Name", info.name);
    for (const auto& [number, name] : info.layers) {
      DOMElement* layer = AppendElement(document, *item, "Layer");
      SetAttribute(*layer, "Id", number);
      SetAttribute(*layer, "Name", name);
    }
    element->appendChild(item);
  }
  parent.appendChild(element);
}

// The caller keeps appended across one export, starting at 0. The first call raises it to 1 and
// starts a fresh "Results" root; each later call reparses the file. The new count is returned.
std::uint32_t DRAVOInterface::AppendToResultsDocument(const QK_TURL& results, const QK_TURL& document,
                                                      std::uint32_t& appended) {
  ++appended;
  // The first document of an export starts the file anew, whatever it held.
  const XmlDocument gathered = appended == 1 ? CreateXmlDocument("Results") : ParseXMLFile(results);
  const XmlDocument design = ParseXMLFile(document);
  // A node cannot move between DOM documents, so the design's root is deep-copied into the
  // gathered document.
  xercesc::DOMNode* copy = gathered->importNode(design->getDocumentElement(), true);
  gathered->getDocumentElement()->appendChild(copy);
  // The whole file is rewritten on each call, so it always holds every document appended so far.
  WriteXmlDocument(*gathered, results);
  return appended;
}

// On a database reference, design is replaced by what OpenSplitDesign returns; any other name is
// left unchanged.
void DRAVOInterface::SaveReferencedDesignLocally(QK_TString& design, std::int32_t& warningFlag) {
  // Only a design of the database needs a local copy; that is how the
  // split opens its design too.
  if (IsDatabaseReference(design)) design = OpenSplitDesign(design, warningFlag);
}

// Adds each of the record's variables whose name, compared without regard to case, is not already
// in the list. Null entries are skipped on both sides.
void DRAVOInterface::MergeCustomVariables(const ShopCardTicketData& record, CustomVariableList& variables) {
  for (const auto& candidate : record.customVariables) {
    if (!candidate) continue;
    bool known = false;
    for (const auto& present : variables) {
      if (present && present->name.EqualsIgnoreCase(candidate->name)) known = true;
    }
    // A candidate is pushed before the next one is checked. So when the record holds two variables
    // of the same name, only the first is kept.
    if (!known) variables.push_back(candidate);
  }
}

}  // namespace CAD
