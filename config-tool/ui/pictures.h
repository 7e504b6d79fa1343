// The unit and board pictures, drawn as vectors so they stay sharp at any scale.
#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace vexaui {

// Which picture of a unit type: the head (palette) picture, the picture of a further ID
// of a multi-ID unit, or the picture of a module of a multi-function unit.
enum class PicVariant { Head, Member, Module };

// One picture: a unit type (row of the unit-type table) in one variant, or a board kind.
struct TPicture {
  enum class Kind { None, Unit, Board, Program } kind = Kind::None;
  int index = 0;
  PicVariant variant = PicVariant::Head;

  bool IsEmpty() const { return kind == Kind::None; }
  bool operator==(const TPicture&) const = default;
};

// Whether a unit type has a picture of the variant (for example ADAC has no member picture).
bool HasUnitPicture(int typeIdx, PicVariant variant);
// The picture name as the palette knows it ("ImgDio", "ImgAdaSub", "imgVX20Board"), empty
// when there is none.
QString PictureName(const TPicture& pic);

TPicture UnitPicture(int typeIdx, PicVariant variant);
TPicture BoardPicture(int boardKind);  // empty for kinds without a picture
TPicture ProgramPicture();

// Paints `pic` into `r`. An empty picture paints nothing.
void DrawPicture(QPainter& p, const QRectF& r, const TPicture& pic);

}  // namespace vexaui

#include <QPixmap>
namespace vexaui {
// The program picture as a pixmap of `size` pixels (window icon, About box).
QPixmap ProgramIconPixmap(int size);
}  // namespace vexaui
