/*
 * Implements the byte-string type: text is kept as UTF-8 bytes in one std::string, wide input is
 * encoded to UTF-8 when constructed, and wc_str decodes it back, turning malformed bytes into
 * U+FFFD. Searching, slicing, trimming, case changes and wildcard matching all work on single
 * bytes, not on code points. Every operation returns a new string except +=, which appends in
 * place.
 */
#include "QK_TString.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <vector>

const QK_TString QK_TString::sEmpty;

namespace {

// Picks 1 to 4 bytes by the code point's range; for U+00E9 it takes the two-byte branch:
// 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string WideToUtf8(const wchar_t* text, std::size_t length) {
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    char32_t c = static_cast<char32_t>(text[i]);
    // Each wchar_t is taken as a whole code point; a value above U+10FFFF becomes U+FFFD.
    if (c > 0x10FFFF) c = 0xFFFD;
    AppendUtf8(out, c);
  }
  return out;
}

// True for a code point that its sequence length may carry: not overlong,
// not a surrogate, not past the last code point.
bool ValidCodePoint(char32_t c, int extra) {
  // Indexed by the count of continuation bytes: C0 80 decodes to 0, below 0x80 for one extra byte,
  // so it is refused as overlong.
  static const char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  return c >= kSmallest[extra] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Decodes UTF-8; a malformed byte becomes U+FFFD so nothing is dropped silently.
std::wstring Utf8ToWide(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    // Lead byte 110xxxxx needs one continuation byte, 1110xxxx two, 11110xxx three; a stray
    // continuation byte or F8 and above gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    // i + extra must still index the text, or the sequence would run past its end.
    if (extra < 0 || i + extra >= text.size()) {
      out += L'\xFFFD';
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte: 0x1F for one extra byte, 0x0F for two, 0x07 for
    // three.
    char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (n & 0x3F);
    }
    if (!ok || !ValidCodePoint(c, extra)) {
      out += L'\xFFFD';
      // Only the lead byte is skipped, so the following bytes are decoded afresh: "\xC3A" gives
      // U+FFFD and then 'A'.
      ++i;
      continue;
    }
    out += static_cast<wchar_t>(c);
    i += extra + 1;
  }
  return out;
}

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool WildcardMatch(const char* text, const char* pattern, bool caseSensitive) {
  // Iterative matcher with back-tracking to the last "*".
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*text) {
    char t = caseSensitive ? *text : Lower(*text);
    char p = caseSensitive ? *pattern : Lower(*pattern);
    // Only the raw '*' and '?' bytes act as wildcards, so case folding never changes them.
    if (*pattern == '*') {
      star = pattern++;
      resume = text;
    } else if (*pattern && (*pattern == '?' || p == t)) {
      ++pattern;
      ++text;
    } else if (star) {
      // Lets the last '*' swallow one more character and retries the rest of the pattern: "abc"
      // against "a*c" fails 'c' against 'b', then matches "c".
      pattern = star + 1;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

}  // namespace

QK_TString::QK_TString(const char* text, int length) {
  if (text == nullptr) return;
  // A negative length means NUL-terminated; an explicit length may take in NUL bytes.
  text_ = length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
}

QK_TString::QK_TString(const wchar_t* text, int length) {
  if (text == nullptr) return;
  std::size_t n = length < 0 ? std::wcslen(text) : static_cast<std::size_t>(length);
  text_ = WideToUtf8(text, n);
}

QK_TString::QK_TString(const std::wstring& text) : text_(WideToUtf8(text.data(), text.size())) {}

QK_TString QK_TString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // Measures the result with a null buffer first; the va_list copy is needed because this call
  // uses up its arguments. A result of zero or less leaves the string empty.
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (needed > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    // The terminating NUL written by vsnprintf is left out.
    out.assign(buffer.data(), static_cast<std::size_t>(needed));
  }
  va_end(args);
  return QK_TString(std::move(out));
}

std::wstring QK_TString::wc_str() const { return Utf8ToWide(text_); }

std::size_t QK_TString::Find(const QK_TString& what, std::size_t from) const { return text_.find(what.text_, from); }

std::size_t QK_TString::FindLast(const QK_TString& what) const { return text_.rfind(what.text_); }

std::size_t QK_TString::FindLast(char what) const { return text_.rfind(what); }

QK_TString QK_TString::Substring(std::size_t from, std::size_t count) const {
  // An offset at or past the end returns an empty string instead of letting substr throw.
  if (from >= text_.size()) return QK_TString();
  return QK_TString(text_.substr(from, count));
}

QK_TString QK_TString::Trim() const {
  const char* space = " \t\r\n\v\f";
  std::size_t first = text_.find_first_not_of(space);
  if (first == std::string::npos) return QK_TString();
  std::size_t last = text_.find_last_not_of(space);
  // For "  ab \n", first is 2 and last is 3, giving "ab".
  return QK_TString(text_.substr(first, last - first + 1));
}

QK_TString QK_TString::ToUpper() const {
  std::string out = text_;
  std::transform(out.begin(), out.end(), out.begin(), Upper);
  return QK_TString(std::move(out));
}

QK_TString QK_TString::ToLower() const {
  std::string out = text_;
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return QK_TString(std::move(out));
}

QK_TString QK_TString::Replace(const QK_TString& what, const QK_TString& with) const {
  // An empty `what` would be found at the same position again and again and the loop would never
  // advance.
  if (what.Empty()) return *this;
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = text_.find(what.text_, pos);
    if (hit == std::string::npos) break;
    out.append(text_, pos, hit - pos);
    out += with.text_;
    // The search resumes after the replaced text, so replacements are never rescanned: "aaa" with
    // "aa" replaced by "b" gives "ba".
    pos = hit + what.text_.size();
  }
  out.append(text_, pos, std::string::npos);
  return QK_TString(std::move(out));
}

QK_TString QK_TString::ReplaceChars(char what, char with) const {
  std::string out = text_;
  std::replace(out.begin(), out.end(), what, with);
  return QK_TString(std::move(out));
}

bool QK_TString::EqualsIgnoreCase(const QK_TString& other) const {
  if (text_.size() != other.text_.size()) return false;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    if (Lower(text_[i]) != Lower(other.text_[i])) return false;
  }
  return true;
}

bool QK_TString::StartsWith(const QK_TString& prefix, bool caseSensitive) const {
  if (prefix.Length() > Length()) return false;
  QK_TString head = Substring(0, prefix.Length());
  return caseSensitive ? head == prefix : head.EqualsIgnoreCase(prefix);
}

std::uint64_t QK_TString::StableKey() const {
  std::uint64_t key = 14695981039346656037ULL;
  for (unsigned char c : text_) {
    key ^= c;
    key *= 1099511628211ULL;
  }
  return key;
}

bool QK_TString::EndsWith(const QK_TString& suffix, bool caseSensitive) const {
  if (suffix.Length() > Length()) return false;
  // With an empty suffix the offset equals Length(), Substring gives an empty tail, and the result
  // is true.
  QK_TString tail = Substring(Length() - suffix.Length());
  return caseSensitive ? tail == suffix : tail.EqualsIgnoreCase(suffix);
}

bool QK_TString::Match(const QK_TString& pattern, bool caseSensitive) const {
  // Both texts end at their first NUL byte here.
  return WildcardMatch(text_.c_str(), pattern.text_.c_str(), caseSensitive);
}

QK_TString& QK_TString::operator+=(const QK_TString& other) {
  text_ += other.text_;
  return *this;
}

QK_TString operator+(const QK_TString& a, const QK_TString& b) { return QK_TString(a.text_ + b.text_); }

std::ostream& operator<<(std::ostream& out, const QK_TString& text) { return out << text.str(); }
