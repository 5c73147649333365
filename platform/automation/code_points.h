// Text as code points and back to UTF-16: a surrogate pair is one code
// point beyond 16 bits; a half of a pair alone stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace svx {

// Whether a surrogate pair (a high half, then a low one) starts at s[i].
inline bool pairAt(std::u16string_view s, std::size_t i) {
  return i + 1 < s.size() && s[i] >= 0xD800 && s[i] < 0xDC00 && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000;
}

inline std::u32string codePoints(std::u16string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    if (pairAt(s, i)) {
      out.push_back(0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The UTF-16 index at which the code point `n` of `s` starts (the length of
// `s` when it has no more).
inline std::size_t unitIndex(std::u16string_view s, std::size_t n) {
  std::size_t i = 0;
  for (; i < s.size() && n > 0; --n) i += pairAt(s, i) ? 2 : 1;
  return i;
}

inline std::u16string utf16Units(std::u32string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (char32_t c : s) {
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace svx
