/*
 * Converts UTF-16 text to and from CESU-8, the byte form the engine's strings take: each UTF-16
 * code unit, surrogates included, is encoded separately in one to three bytes. Decoding also
 * accepts four-byte UTF-8 sequences, splitting them into surrogate pairs, turns malformed or
 * overlong input into U+FFFD, and widens runs of ASCII sixteen bytes at a time where SSE2 is
 * available.
 */
#include "host/js_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace svx::host {

std::string toCesu8(BStrView text) {
  std::string out;
  out.reserve(text.size());
  for (const char16_t u : text) {
    // A surrogate takes the three-byte branch on its own: 0xD83D gives ED A0 BD, and U+00E9 gives
    // C3 A9.
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

namespace {

// Widens the run of ASCII bytes at the start of `p` into `out`; how many.
size_t widenAscii(const unsigned char* p, size_t n, char16_t* out) {
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time while none has its high bit set.
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (_mm_movemask_epi8(b) != 0) break;
    // Interleaving each byte with a zero byte gives little-endian 16-bit code units, eight per
    // store.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(b, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(b, zero));
  }
#endif
  for (; i < n && p[i] < 0x80; ++i) out[i] = p[i];
  return i;
}

}  // namespace

BStr fromCesu8(std::string_view bytes) {
  const size_t n = bytes.size();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // No byte gives more than one code unit (four give two).
  BStr out(n, u'\0');
  char16_t* to = out.data();
  size_t o = 0;
  auto cont = [&](size_t i) { return i < n && (p[i] & 0xC0) == 0x80; };
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      const size_t run = widenAscii(p + i, n - i, to + o);
      i += run;
      o += run;
    } else if ((c & 0xE0) == 0xC0 && cont(i + 1)) {
      const uint32_t cp = ((c & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
      // Overlong two-byte forms become U+FFFD: C0 80 decodes to 0, which is below 0x80.
      to[o++] = cp < 0x80 ? u'\xFFFD' : static_cast<char16_t>(cp);
      i += 2;
    } else if ((c & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
      // Surrogates stay as the code units they encode.
      const uint32_t cp = ((c & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
      to[o++] = cp < 0x800 ? u'\xFFFD' : static_cast<char16_t>(cp);
      i += 3;
    } else if ((c & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      // F0 9F 98 80 gives 0x1F600; less 0x10000 that is 0xF600, split into 0xD83D and 0xDE00.
      uint32_t cp = ((c & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) | (p[i + 3] & 0x3Fu);
      if (cp < 0x10000 || cp > 0x10FFFF) {
        to[o++] = u'\xFFFD';
      } else {
        cp -= 0x10000;
        to[o++] = static_cast<char16_t>(0xD800 + (cp >> 10));
        to[o++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      }
      i += 4;
    } else {
      // A stray continuation byte, a truncated sequence or a lead byte above F7 gives one U+FFFD
      // and skips one byte only, so a valid sequence right after is still decoded.
      to[o++] = u'\xFFFD';
      i += 1;
    }
  }
  // Trimmed to the code units written, never more than the byte count.
  out.resize(o);
  return out;
}

}  // namespace svx::host
