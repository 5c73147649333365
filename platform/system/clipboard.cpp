/*
 * Implements the runtime's Clipboard object, which keeps text per format code, one picture with
 * the format it was stored under, and a primary selection. Each reader first calls follow, which
 * replaces the held contents with the peer's text and PNG picture when another program owns the
 * clipboard. Each setter checks its arguments, stores locally, then asks the peer to publish. The
 * primary selection is either held text or a pointer to a live offer, and withdrawing that offer
 * copies its text. clipboard() returns the single instance.
 */
#include "platform/system/clipboard.h"

#include <algorithm>
#include <array>
#include <memory>

#include "platform/automation/error.h"
#include "platform/graphics/image_codec.h"

namespace svx {

namespace {

// Text and picture codes can be held; the other codes are accepted by getFormat but read false,
// and any code outside these lists raises InvalidProcedureCall.
constexpr std::array kTextFormats = {vbCFText, vbCFLink, vbCFRTF};
constexpr std::array kPictureFormats = {vbCFBitmap, vbCFMetafile, vbCFDIB, vbCFPalette};
constexpr std::array kOtherFormats = {vbCFEMetafile, vbCFFiles};

bool contains(const auto& list, int32_t format) { return std::ranges::find(list, format) != list.end(); }

int32_t textFormat(std::optional<int32_t> format) {
  // An omitted format means plain text.
  const int32_t f = format.value_or(vbCFText);
  if (!contains(kTextFormats, f)) raise(err::InvalidProcedureCall);
  return f;
}

void checkPictureFormat(int32_t format) {
  if (!contains(kPictureFormats, format)) raise(err::InvalidProcedureCall);
}

}  // namespace

void Clipboard::follow() const {
  // Without a peer, or while this program owns the clipboard, the local contents stand as they
  // are.
  if (!peer_ || !peer_->foreignOwner()) return;
  // Cleared first so that formats the other program no longer offers do not linger; a PNG that
  // fails to decode leaves no picture.
  texts_.clear();
  picture_.reset();
  pictureFormat_ = 0;
  if (auto t = peer_->text()) texts_[vbCFText] = utf16(*t);
  if (auto png = peer_->png()) {
    if (auto image = decodeImage(*png)) {
      picture_ = Picture::fromImage(std::move(*image));
      pictureFormat_ = vbCFBitmap;
    }
  }
}

std::optional<BStr> Clipboard::heldText() const {
  const auto it = texts_.find(vbCFText);
  if (it == texts_.end()) return std::nullopt;
  return it->second;
}

void Clipboard::clear() {
  texts_.clear();
  picture_.reset();
  pictureFormat_ = 0;
  if (peer_) peer_->publish();
}

bool Clipboard::getFormat(int32_t format) const {
  follow();
  if (contains(kTextFormats, format)) return texts_.count(format) != 0;
  // The picture answers only to its stored format: stored as vbCFBitmap, a query for vbCFDIB reads
  // false.
  if (contains(kPictureFormats, format)) return picture_ && pictureFormat_ == format;
  if (contains(kOtherFormats, format)) return false;
  raise(err::InvalidProcedureCall);
}

BStr Clipboard::getText(std::optional<int32_t> format) const {
  follow();
  const auto it = texts_.find(textFormat(format));
  return it == texts_.end() ? BStr() : it->second;
}

void Clipboard::setText(BStrView text, std::optional<int32_t> format) {
  const int32_t f = textFormat(format);
  follow();  // the other formats stay: those another program offered too
  texts_[f] = BStr(text);
  if (peer_) peer_->publish();
}

Picture Clipboard::getData(std::optional<int32_t> format) const {
  follow();
  if (format) {
    checkPictureFormat(*format);
    // No conversion between picture formats; a mismatch yields an empty Picture.
    if (pictureFormat_ != *format) return Picture();
  }
  return picture_.value_or(Picture());
}

void Clipboard::setData(const std::optional<Picture>& picture, std::optional<int32_t> format) {
  if (format) checkPictureFormat(*format);
  // Arguments are checked before follow, so a rejected call changes nothing.
  if (!picture || picture->isNone()) raise(err::InvalidProcedureCall);
  const bool metafile = picture->type() == PictureType::Metafile || picture->type() == PictureType::EMetafile;
  follow();
  // An explicit format is kept as given; otherwise metafiles go under vbCFMetafile and every other
  // picture under vbCFBitmap.
  pictureFormat_ = format.value_or(metafile ? vbCFMetafile : vbCFBitmap);
  picture_ = *picture;
  if (peer_) peer_->publish();
}

void Clipboard::setPrimary(BStrView text) {
  offer_ = nullptr;
  primary_ = BStr(text);
  if (peer_) peer_->publishPrimary();
}

void Clipboard::offerPrimary(const PrimaryOffer& offer) {
  // Only the pointer is kept, so the offer must be withdrawn before it is destroyed.
  offer_ = &offer;
  BStr().swap(primary_);
  if (peer_) peer_->publishPrimary();
}

void Clipboard::withdrawPrimary(const PrimaryOffer& offer) {
  // A withdrawal from an offer that has already been replaced is ignored; otherwise its text is
  // copied so the selection outlives it.
  if (offer_ != &offer) return;
  primary_ = BStr(offer.offeredText());
  offer_ = nullptr;
}

BStr Clipboard::primary() const {
  if (peer_)
    if (auto t = peer_->foreignPrimary()) return utf16(*t);
  return BStr(heldPrimary());
}

Clipboard& clipboard() {
  // Never destroyed: a field that goes at the program's end, after the
  // statics made after it, still withdraws its offer from it.
  alignas(Clipboard) static unsigned char storage[sizeof(Clipboard)];
  static Clipboard* const instance = std::construct_at(reinterpret_cast<Clipboard*>(storage));
  return *instance;
}

}  // namespace svx
