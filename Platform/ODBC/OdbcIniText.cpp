/*
 * Reads and edits odbc.ini as raw bytes and never reformats it. Parse splits the file into a
 * preamble and sections whose bytes join back to the input, and EntriesOf, ValueOf and LinesOf
 * read entries out of one section's bytes. Appending, TakingOut and TakingOutRange each describe
 * one change as an Edit with a byte offset. Applied builds the resulting file, and BlankingSteps
 * spells out a kBlank edit as single writes over the section's own bytes.
 */
#include "OdbcIniText.h"

#include <strings.h>

#include <algorithm>

namespace odbc_ini {

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool StartsWith(const std::string& text, const std::string& beginning) {
  return text.size() >= beginning.size() && text.compare(0, beginning.size(), beginning) == 0;
}

// With no '\n' left, npos is clamped to size - 1, so the result is the size. For "ab\ncd", 0 gives
// 3 and 3 gives 5.
std::size_t NextLine(const std::string& text, std::size_t at) {
  return std::min(text.find('\n', at), text.size() - 1) + 1;
}

bool IsBlankOrComment(const std::string& text, std::size_t start) {
  const std::size_t first = text.find_first_not_of(" \t\r", start);
  return first == std::string::npos || text[first] == '\n' || text[first] == ';' || text[first] == '#';
}

Text Parse(const std::string& bytes) {
  Text text;
  std::string* current = &text.preamble;
  for (std::size_t start = 0, next; start < bytes.size(); start = next) {
    next = NextLine(bytes, start);
    if (bytes[start] == '[') {
      // A header: the name is what follows up to "]" or the line's end.
      const std::size_t close = std::min(bytes.find_first_of("]\n", start), bytes.size());
      // For "[ Sales ]x\n" the name is "Sales"; a header with no ']' takes the name up to the
      // line's end.
      text.sections.push_back(Section{Trimmed(bytes.substr(start + 1, close - start - 1)), std::string()});
      // The pointer is taken after push_back, which may move earlier sections. Each byte, header
      // included, goes into exactly one string.
      current = &text.sections.back().text;
    }
    current->append(bytes, start, next - start);
  }
  return text;
}

const Section* Text::Find(const std::string& name) const {
  for (const Section& section : sections) {
    if (SameName(section.name, name)) return &section;
  }
  return nullptr;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size(); start = NextLine(text, start)) {
    if (IsBlankOrComment(text, start)) continue;
    std::size_t end = std::min(text.find('\n', start), text.size());
    // Only lines with something in them reach here, so end is past start and end - 1 lies inside
    // the line.
    if (text[end - 1] == '\r') --end;
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

Entries EntriesOf(const Section& section) {
  Entries entries;
  // The header line comes first; the entries follow.
  const std::string& text = section.text;
  for (std::size_t start = NextLine(text, 0), next; start < text.size(); start = next) {
    next = NextLine(text, start);
    const std::string line = text.substr(start, next - start - (text[next - 1] == '\n'));
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos && !IsBlankOrComment(line, 0)) {
      // Only the first '=' splits: "Server = a=b" gives the key "Server" and the value "a=b".
      entries.emplace_back(Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)));
    }
  }
  return entries;
}

std::string ValueOf(const Section& section, const std::string& key) {
  for (const auto& [name, value] : EntriesOf(section)) {
    if (SameName(name, key)) return value;
  }
  // A missing entry and an entry with an empty value both give "".
  return std::string();
}

std::string DataSourceSection(const std::string& name, const std::string& driver, const Entries& attributes) {
  std::string text = "[" + name + "]\nDriver=" + driver + "\n";
  for (const auto& [key, value] : attributes) {
    // DSN is left out whatever its case.
    if (!SameName(key, "DSN")) text += key + "=" + value + "\n";
  }
  return text + "\n";
}

Edit Appending(const std::string& old, const std::string& section) {
  const bool lineEnd = old.empty() || old.back() == '\n';
  // at is the old size, so Applied only concatenates. A last line that lacks '\n' gets one first,
  // so the new header starts a line.
  return Edit{Edit::Kind::kAppend, old.size(), (lineEnd ? "" : "\n") + section};
}

Edit TakingOut(const std::string& old, const std::string& name) {
  const Text text = Parse(old);
  // Preamble and sections join back to old, so the running sum is each section's byte offset in
  // old.
  std::size_t at = text.preamble.size();
  for (const Section& section : text.sections) {
    if (SameName(section.name, name)) return TakingOutRange(old, at, section.text.size());
    at += section.text.size();
  }
  return Edit();
}

Edit TakingOutRange(const std::string& text, std::size_t at, std::size_t size) {
  const std::size_t end = at + size;
  // Any non-blank byte after the range means it is not at the file's end, so it is only blanked
  // where it stands.
  if (text.find_first_not_of(" \t\r\n", end) != std::string::npos) {
    return Edit{Edit::Kind::kBlank, at, text.substr(at, size)};
  }
  // Nothing but blank lines follows: the file is cut, and with it the
  // lines of blanks alone (as blanking leaves them) right before it.
  std::size_t cut = at;
  // The line ending right before cut is taken in only when it is one or more spaces and nothing
  // else; an empty line or any other byte stops the walk. For "  \n[A]\n" with at 3, cut becomes
  // 0.
  while (cut >= 2 && text[cut - 1] == '\n') {
    const std::size_t previous = text.rfind('\n', cut - 2);
    const std::size_t start = previous == std::string::npos ? 0 : previous + 1;
    if (start == cut - 1 || text.find_first_not_of(' ', start) != cut - 1) break;
    cut = start;
  }
  return Edit{Edit::Kind::kTruncate, cut, text.substr(cut)};
}

std::string Applied(const std::string& old, const Edit& edit, bool inPlace) {
  if (edit.kind == Edit::Kind::kNone || (edit.kind == Edit::Kind::kBlank && edit.bytes.empty())) return old;
  const std::string& added = edit.kind == Edit::Kind::kAppend ? edit.bytes : std::string();
  if (edit.kind != Edit::Kind::kBlank) return old.substr(0, edit.at) + added;
  const bool lineEnd = edit.bytes.back() == '\n';
  // In place the length stays: "[A]\nk=v\n" (8 bytes) becomes 7 spaces and '\n', the kind of line
  // TakingOutRange later takes in.
  const std::string blanked = inPlace ? std::string(edit.bytes.size() - lineEnd, ' ') + (lineEnd ? "\n" : "") : "";
  return old.substr(0, edit.at) + blanked + old.substr(edit.at + edit.bytes.size());
}

std::vector<Step> BlankingSteps(const std::string& range) {
  std::vector<std::size_t> starts;  // where each line begins
  for (std::size_t at = 0; at < range.size(); at = NextLine(range, at)) starts.push_back(at);
  // The lines from the last, the owner mark's and the header's last.
  std::vector<std::size_t> order;
  std::size_t mark = 0;
  // Because this loop walks backwards, the last DESCRIPTION entry it sees is the first one in the
  // file.
  for (std::size_t line = starts.size(); line-- > 1;) {
    order.push_back(line);
    const std::size_t equals = range.find_first_of("=\n", starts[line]);
    const bool entry = equals < range.size() && range[equals] == '=' && !IsBlankOrComment(range, starts[line]);
    if (entry && SameName(Trimmed(range.substr(starts[line], equals - starts[line])), "DESCRIPTION")) mark = line;
  }
  const auto at = order.end() - static_cast<std::ptrdiff_t>(mark);  // the owner mark's place in `order`
  if (mark != 0) std::rotate(at, at + 1, order.end());
  if (!starts.empty()) order.push_back(0);
  std::vector<Step> steps;
  std::vector<bool> blanked(starts.size() + 1, false);  // the range's last line end stays
  for (const std::size_t line : order) {
    const std::size_t start = starts[line];
    const std::size_t next = line + 1 < starts.size() ? starts[line + 1] : range.size();
    const std::size_t end = range[next - 1] == '\n' ? next - 1 : next;  // its bytes, its line end aside
    // When a neighbouring line is already blanked, this line's write also covers the line end
    // between the two. Only lines of blanks ever merge this way.
    const std::size_t through = blanked[line + 1] ? next : end;
    const std::size_t from = line > 0 && blanked[line - 1] ? start - 1 : start;
    if (range.find_first_not_of(" \t\r", start) >= end) {
      if (through > from) steps.push_back(Step{from, std::string(through - from, ' ')});
    } else {
      // The ';' makes the line a comment with a single byte, and the ';' and any joined line end
      // are blanked last. For "[A]\nk=v\n" the steps are (4,";"), (5,"  "), (4," "), then (0,";"),
      // (1,"   "), (0," ").
      steps.push_back(Step{start, ";"});
      if (through > start + 1) steps.push_back(Step{start + 1, std::string(through - start - 1, ' ')});
      steps.push_back(Step{from, std::string(start + 1 - from, ' ')});
    }
    blanked[line] = true;
  }
  return steps;
}

}  // namespace odbc_ini
