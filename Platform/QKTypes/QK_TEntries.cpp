/*
 * Implements the key/value store behind dictionaries and trees, plus checked lookups on QK_TDict,
 * QK_TArray and QK_TTree. Entries are searched linearly by exact key and kept in insertion order.
 * Tree paths are split on a separator and walked one subtree at a time: Get throws, HasKey answers
 * false and SetPath creates the subtrees that are missing.
 */
#include "QK_TEntries.h"

#include "QK_TArray.h"
#include "QK_TDict.h"
#include "QK_TTree.h"

// Replacing an existing key keeps its position and a new key goes at the end, so Set never adds a
// second entry for a key.
void QK_TEntries::Set(const QK_TString& key, QK_TAny value) {
  if (QK_TAny* existing = Find(key)) {
    *existing = std::move(value);
    return;
  }
  entries_.emplace_back(key, std::move(value));
}

// Linear search by exact key comparison; returns null when no entry has the key.
const QK_TAny* QK_TEntries::Find(const QK_TString& key) const {
  for (const Entry& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

QK_TAny* QK_TEntries::Find(const QK_TString& key) {
  for (Entry& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

// Returns false when the key is absent; only the first match is erased.
bool QK_TEntries::Remove(const QK_TString& key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key) {
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

const QK_TAny& QK_TDict::Get(const QK_TString& key) const {
  const QK_TAny* value = Find(key);
  if (value == nullptr) {
    QK_THROW(QK_EException(QK_TString::Format("QK_TDict: no entry \"%s\"", key.c_str())));
  }
  return *value;
}

// A missing key is added with a no-value entry, so merely reading through operator[] can grow the
// dictionary.
QK_TAny& QK_TDict::operator[](const QK_TString& key) {
  if (QK_TAny* value = Find(key)) return *value;
  Set(key, QK_TAny());
  // Set returns nothing, so the new entry is looked up again to return its reference.
  return *Find(key);
}

const QK_TAny& QK_TArray::At(std::size_t index) const {
  // Valid indexes run from 0 to size - 1; index 3 of a three-item array throws.
  if (index >= items_.size()) {
    QK_THROW(QK_EException(QK_TString::Format("QK_TArray: index %zu past the end (%zu items)", index, items_.size())));
  }
  return items_[index];
}

namespace {

// Empty steps are dropped: with '.' the path ".net..port." gives "net" and "port", and a path made
// only of separators gives no steps.
std::vector<QK_TString> SplitPath(const QK_TString& path, char separator) {
  std::vector<QK_TString> steps;
  std::string current;
  for (char c : path.str()) {
    if (c == separator) {
      if (!current.empty()) steps.emplace_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) steps.emplace_back(current);
  return steps;
}

}  // namespace

QK_TAny& QK_TTree::Get(const QK_TString& path, char separator) {
  std::vector<QK_TString> steps = SplitPath(path, separator);
  // An empty path and a missing step both throw QK_ENoMatchingTreeKey carrying the whole path as
  // data.
  if (steps.empty()) QK_THROW(QK_ENoMatchingTreeKey(QK_TString("empty tree path"), QK_TAny(path)));
  QK_TTree* tree = this;
  // The loop ends only by returning at the last step or by throwing: "net.port" finds "net",
  // checks that it is a subtree, then returns the entry "port" inside it.
  for (std::size_t i = 0;; ++i) {
    QK_TAny* value = tree->Find(steps[i]);
    if (value == nullptr) {
      QK_THROW(QK_ENoMatchingTreeKey(QK_TString::Format("no tree entry \"%s\"", steps[i].c_str()), QK_TAny(path)));
    }
    if (i + 1 == steps.size()) return *value;
    if (!value->Is(QK_TAny::Kind::Tree)) {
      QK_THROW(QK_EEntryIsNotASubtree(QK_TString::Format("tree entry \"%s\" is not a subtree", steps[i].c_str()),
                                      QK_TAny(path)));
    }
    // The subtree lives in its Box's own heap block, so this pointer stays valid as the walk
    // continues.
    tree = &value->AsTree();
  }
}

const QK_TAny& QK_TTree::Get(const QK_TString& path, char separator) const {
  // Reuses the non-const walk, which only looks entries up and changes nothing.
  return const_cast<QK_TTree*>(this)->Get(path, separator);
}

// Follows the same walk as Get but answers false wherever Get would throw, including for an empty
// path.
bool QK_TTree::HasKey(const QK_TString& path, char separator) const {
  std::vector<QK_TString> steps = SplitPath(path, separator);
  if (steps.empty()) return false;
  const QK_TTree* tree = this;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const QK_TAny* value = tree->Find(steps[i]);
    if (value == nullptr) return false;
    if (i + 1 == steps.size()) return true;
    if (!value->Is(QK_TAny::Kind::Tree)) return false;
    tree = &value->AsTree();
  }
  return false;
}

void QK_TTree::SetPath(const QK_TString& path, QK_TAny value, char separator) {
  std::vector<QK_TString> steps = SplitPath(path, separator);
  if (steps.empty()) QK_THROW(QK_ENoMatchingTreeKey(QK_TString("empty tree path"), QK_TAny(path)));
  QK_TTree* tree = this;
  // Every step but the last must name a subtree; a missing one is created as an empty tree.
  for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
    QK_TAny* next = tree->Find(steps[i]);
    if (next == nullptr) {
      tree->Set(steps[i], QK_TAny(QK_TTree()));
      next = tree->Find(steps[i]);
    }
    // An existing entry that is not a tree stops the walk with QK_EEntryIsNotASubtree; subtrees
    // already created for earlier steps stay in place.
    if (!next->Is(QK_TAny::Kind::Tree)) {
      QK_THROW(QK_EEntryIsNotASubtree(QK_TString::Format("tree entry \"%s\" is not a subtree", steps[i].c_str()),
                                      QK_TAny(path)));
    }
    tree = &next->AsTree();
  }
  // The last step goes through Set, replacing any value already there, tree or not.
  tree->Set(steps.back(), std::move(value));
}
