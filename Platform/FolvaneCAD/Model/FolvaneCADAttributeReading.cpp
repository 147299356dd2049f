/*
 * Reads optional XML attributes into checked ints and doubles, and each refusal carries the
 * element's line number from AtLine. Each Take function asks the reader to take the named
 * attribute. When the attribute is absent it returns true and leaves the value as it is, so
 * callers preset defaults before calling. TakeWholeNumber builds on TakeNumber and starts from the
 * current value, so a preset value must also pass the range check.
 */
#include "Model/FolvaneCADAttributeReading.h"

#include <algorithm>

#include "Base/FolvaneCADText.h"

namespace FolvaneCAD {

QK_TString AtLine(const QK_TXmlElement& element, const QK_TString& reason) {
  return QK_TString::Format("line %u: ", element.line) + reason;
}

bool TakeCode(AttributeReader& reader, const QK_TXmlElement& element, const char* name, std::vector<long> allowed,
              int* value, QK_TString* error) {
  const QK_TString* text = reader.Take(name);
  if (text == nullptr) return true;
  long code = 0;
  // The text must parse as an integer and be one of `allowed`; with {0, 1}, "1" gives 1, while "2"
  // or "yes" is refused.
  if (!ParseInteger(*text, &code) || std::find(allowed.begin(), allowed.end(), code) == allowed.end()) {
    *error = AtLine(element, QK_TString::Format("%s=\"%s\" is not a valid value", name, text->c_str()));
    return false;
  }
  *value = static_cast<int>(code);
  return true;
}

bool TakeNumber(AttributeReader& reader, const QK_TXmlElement& element, const char* name, double* value,
                QK_TString* error) {
  const QK_TString* text = reader.Take(name);
  if (text == nullptr) return true;
  if (!ParseNumber(*text, value)) {
    *error = AtLine(element, QK_TString::Format("%s=\"%s\" is not a number", name, text->c_str()));
    return false;
  }
  return true;
}

bool TakeWholeNumber(AttributeReader& reader, const QK_TXmlElement& element, const char* name, int low, int high,
                     int* value, QK_TString* error) {
  // Seeding `number` with the current value means that a missing attribute still goes through the
  // whole-number and range check below.
  double number = *value;
  if (!TakeNumber(reader, element, name, &number, error)) return false;
  // The round trip through long long refuses fractions: 2.5 becomes 2, which differs from 2.5,
  // while 3.0 passes.
  if (number != static_cast<double>(static_cast<long long>(number)) || number < low || number > high) {
    *error =
        AtLine(element, QK_TString::Format("%s=\"%g\" is not a whole number from %d to %d", name, number, low, high));
    return false;
  }
  *value = static_cast<int>(number);
  return true;
}

}  // namespace FolvaneCAD
