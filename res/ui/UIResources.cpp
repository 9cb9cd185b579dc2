/*
 * Makes each resource in memory and adds it to the folder under its type and name. A skin goes
 * from its text table through parsed rows to a saved collection, while cursors and markers are
 * drawn first and then encoded.
 */
#include "ui/UIResources.h"

#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "gen/ResourceFolder.h"
#include "ui/SkinPictures.h"
#include "ui/UISkins.h"

namespace {

TBytes EncodeBitmap24(const TDecodedImage& AImage) {
  TOwned<TBytesStream> stream = MakeOwned<TBytesStream>();
  EncodeBMP(AImage, stream.get(), 24);
  TBytes bytes = stream->Bytes();
  // The array is cut to the stream's size, so that no spare capacity behind the written data gets
  // into the resource.
  bytes.resize(static_cast<size_t>(stream->Size()));
  return bytes;
}

}  // namespace

void GenerateUIResources(TResourceFolder* AFolder, const UnicodeString& ATables) {
  AFolder->Add(u"RCDATA", u"ZRLDEFAULTSKIN", u"bin", SaveSkin(ReadSkinTable(ATables + u"/LightSkin.txt"), false));
  AFolder->Add(u"RCDATA", u"ZRLDEFAULTSKIN_DARK", u"bin", SaveSkin(ReadSkinTable(ATables + u"/DarkSkin.txt"), true));
  AFolder->Add(u"CURSOR", u"CR_DRAG", u"cur", EncodeCursor(DrawCursor(TCursorMark::Drag), kCursorHotSpot));
  AFolder->Add(u"CURSOR", u"CR_REMOVE", u"cur", EncodeCursor(DrawCursor(TCursorMark::Remove), kCursorHotSpot));
  AFolder->Add(u"CURSOR", u"CR_DRAGLINK", u"cur", EncodeCursor(DrawCursor(TCursorMark::Link), kCursorHotSpot));
  AFolder->Add(u"BITMAP", u"CCDW_DOWN", u"bmp", EncodeBitmap24(DrawDropMarker(false)));
  AFolder->Add(u"BITMAP", u"CCDW_UP", u"bmp", EncodeBitmap24(DrawDropMarker(true)));
}
