#include "platform/graphics/access_key.h"

#include <locale.h>
#include <wctype.h>

namespace svx {

namespace {

// Unicode's upper case of a character, from the C library's C.UTF-8 locale
// (the process's own locale may know only ASCII); ASCII alone without it.
char16_t upperCase(char16_t c) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (utf8) return static_cast<char16_t>(towupper_l(c, utf8));
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

}  // namespace

AccessKeyText parseAccessKey(std::u16string_view caption) {
  AccessKeyText out;
  out.shown.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    const char16_t c = caption[i];
    if (c != u'&' || i + 1 == caption.size()) {
      out.shown += c;
      continue;
    }
    const char16_t next = caption[++i];
    if (next == u'&') {
      out.shown += u'&';
      continue;
    }
    if (out.underlined < 0) {
      out.underlined = static_cast<int>(out.shown.size());
      out.key = upperCase(next);
    }
    out.shown += next;
  }
  return out;
}

}  // namespace svx
