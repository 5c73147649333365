/*
 * Keeps a list's texts and item data in two vectors that insert, erase and clear change together,
 * so position i names the same item in both. The checked accessors raise InvalidProcedureCall
 * outside 0..count-1, while text answers an empty string there. TypeAhead::find builds a
 * case-folded prefix from characters typed within kPauseMs of each other. It then looks through
 * the items from the current one, wrapping past the end.
 */
#include "platform/forms/item_list.h"

#include <algorithm>
#include <cwctype>

#include "platform/automation/error.h"
#include "platform/desktop/clock.h"

namespace svx {

void ItemList::check(int16_t index) const {
  if (index < 0 || index >= count()) raise(err::InvalidProcedureCall);
}

size_t ItemList::insertPosition(const BStr& item, std::optional<int16_t> index, bool sorted) const {
  // Positions and the count are 16-bit: a full list takes no more items.
  if (texts_.size() >= static_cast<size_t>(kMaxItems)) raise(err::OutOfMemory);
  if (index) {
    if (*index < 0 || *index > count()) raise(err::InvalidProcedureCall);
    return static_cast<size_t>(*index);
  }
  // upper_bound puts a new item after any equal ones: adding b to a, b, c gives position 2.
  if (sorted) return static_cast<size_t>(std::upper_bound(texts_.begin(), texts_.end(), item) - texts_.begin());
  return texts_.size();
}

void ItemList::insert(size_t at, BStr item) {
  const auto pos = static_cast<std::ptrdiff_t>(at);
  texts_.insert(texts_.begin() + pos, std::move(item));
  data_.insert(data_.begin() + pos, 0);
}

void ItemList::erase(int16_t index) {
  check(index);
  texts_.erase(texts_.begin() + index);
  data_.erase(data_.begin() + index);
}

void ItemList::clear() {
  texts_.clear();
  data_.clear();
}

BStr ItemList::text(int16_t index) const {
  if (index < 0 || index >= count()) return {};
  return (*this)[index];
}

void ItemList::setText(int16_t index, BStr item) {
  check(index);
  texts_[static_cast<size_t>(index)] = std::move(item);
}

int32_t ItemList::itemData(int16_t index) const {
  check(index);
  return data_[static_cast<size_t>(index)];
}

void ItemList::setItemData(int16_t index, int32_t v) {
  check(index);
  data_[static_cast<size_t>(index)] = v;
}

int16_t TypeAhead::find(const ItemList& items, int16_t current, char16_t ch) {
  auto upper = [](char16_t c) { return static_cast<char16_t>(std::towupper(static_cast<wint_t>(c))); };
  const int64_t now = Clock::nowMs();
  // A pause longer than kPauseMs, or a clock that went backwards, starts a new prefix.
  if (now - last_ > kPauseMs || now < last_) prefix_.clear();
  last_ = now;
  prefix_ += upper(ch);
  const int16_t n = items.count();
  if (n == 0) return -1;
  // The same character again: the next item that starts with it.
  const bool repeated = std::all_of(prefix_.begin(), prefix_.end(), [&](char16_t c) { return c == prefix_[0]; });
  // With aa typed the search is for a from current+1, so each repeat steps on. With ab it starts
  // at the current item itself, so that item keeps matching while the prefix grows. With current
  // -1 both start at item 0.
  const std::u16string_view wanted = repeated ? std::u16string_view(prefix_).substr(0, 1) : prefix_;
  const int16_t from = repeated ? static_cast<int16_t>(current + 1) : std::max<int16_t>(current, 0);
  for (int16_t i = 0; i < n; ++i) {
    // The search wraps around: with 5 items and from 4, i 1 checks item 0.
    const auto at = static_cast<int16_t>((from + i) % n);
    const BStr& item = items[at];
    if (item.size() < wanted.size()) continue;
    bool starts = true;
    for (std::size_t k = 0; k < wanted.size() && starts; ++k) starts = upper(item[k]) == wanted[k];
    if (starts) return at;
  }
  return -1;
}

}  // namespace svx
