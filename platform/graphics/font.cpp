/*
 * Maps face names that forms ask for to font families that can be drawn here, and measures text
 * through the shared rendering backend. useDesignFaces adds the design-face files to fontconfig
 * once per process and caches whether any of them loaded. substituteFontFamily uses that result to
 * decide whether the design face keeps its own name, and otherwise looks the name up in the
 * substitute table. measureText splits text at CR, LF or CRLF; its width is that of the widest
 * line and its height is the line height times the line count.
 */
#include "platform/graphics/font.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <fontconfig/fontconfig.h>

#include "platform/automation/variant.h"
#include "platform/graphics/rendering.h"
#include "platform/graphics/text_layout.h"

namespace svx {

namespace {

// One row of the substitute table; face is compared against the requested name without regard to
// case.
struct FontSubstitute {
  std::string_view face;  // as the forms write it
  std::string_view family;
};

// Faces with the metrics the forms' sizes were made for, kept outside
// fontconfig's own configuration (Debian's fonts-wine). Where they are
// installed they draw their own names; elsewhere the substitutes below do.
constexpr std::string_view designFaceFolder = "/usr/share/wine/fonts";
constexpr std::array<std::string_view, 2> designFaceFiles = {"tahoma.ttf", "tahomabd.ttf"};
constexpr std::string_view designFace = "Tahoma";

// The one table of face substitutes.
constexpr std::array fontSubstitutes = {
    FontSubstitute{"Tahoma", "DejaVu Sans"},
    FontSubstitute{"MS Sans Serif", "DejaVu Sans"},
    FontSubstitute{"Microsoft Sans Serif", "DejaVu Sans"},
    FontSubstitute{"MS Shell Dlg", "DejaVu Sans"},
    FontSubstitute{"Arial", "DejaVu Sans"},
    FontSubstitute{"Verdana", "DejaVu Sans"},
    FontSubstitute{"Courier New", "DejaVu Sans Mono"},
    FontSubstitute{"Courier", "DejaVu Sans Mono"},
    FontSubstitute{"Times New Roman", "DejaVu Serif"},
};

// Folds case byte by byte with std::tolower; the cast to unsigned char keeps the call defined for
// bytes above 127.
std::string lowerCase(std::string_view s) {
  std::string lower(s);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

constexpr std::string_view defaultFamily = "DejaVu Sans";

}  // namespace

bool useDesignFaces() {
  // Runs only on the first call, under the language's rule for static initialisation; the result
  // is true if at least one file was added, so one installed file is enough.
  static const bool found = [] {
    bool added = false;
    for (std::string_view file : designFaceFiles) {
      const std::string path = std::string(designFaceFolder) + "/" + std::string(file);
      if (FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()))) added = true;
    }
    return added;
  }();
  return found;
}

std::string substituteFontFamily(std::u16string_view name, bool designFaces) {
  const std::string lower = lowerCase(utf8(name));
  // An empty name maps straight to the default family.
  if (lower.empty()) return std::string(defaultFamily);
  if (designFaces && lower == lowerCase(designFace)) return std::string(designFace);
  for (const auto& s : fontSubstitutes)
    if (lowerCase(s.face) == lower) return std::string(s.family);
  return utf8(name);
}

std::string substituteFontFamily(std::u16string_view name) {
  return substituteFontFamily(name, useDesignFaces());
}

std::vector<std::u16string> substitutedFontFaces() {
  std::vector<std::u16string> faces;
  for (const auto& s : fontSubstitutes) faces.push_back(utf16(s.face));
  return faces;
}

std::vector<std::u16string_view> gfx::splitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.push_back(text.substr(start, i - start));
    // CRLF counts as one break: "a\r\nb" gives {"a", "b"}, while "a\n\rb" gives three lines with
    // an empty one in the middle.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // The text after the last break is always pushed, so empty text gives one empty line and a
  // trailing break gives a trailing empty line.
  lines.push_back(text.substr(start));
  return lines;
}

int fontLineHeight(const Font& font) { return rendering().lineHeight(font); }

TextExtent measureText(const Font& font, std::u16string_view text) {
  TextExtent extent;
  const auto lines = gfx::splitLines(text);
  for (auto line : lines) extent.width = std::max(extent.width, rendering().lineWidth(font, line));
  extent.height = fontLineHeight(font) * static_cast<int>(lines.size());
  return extent;
}

double fontCharWidth(const Font& font) { return rendering().charWidth(font); }

}  // namespace svx
