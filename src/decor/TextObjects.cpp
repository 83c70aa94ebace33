/*
 * Lays out and paints floating text objects with QPainter, turns them into pixels of a 24-bit
 * layer, and keeps the list of objects with its selection and in-place editing state.
 * PaintTextObject takes one of three paths: a multi-line box laid out by LayOutLines, a straight
 * line placed by PaintSingleLine, or characters split by TextCharacters and placed by CurveLayout
 * along the curve that SetTextCurve builds. ObjectInkRect measures at the drawing scale of 2 that
 * FlattenObjects paints at, so its rectangle bounds what the band rendering produces.
 * FlattenObjects then reduces each 2x2 block to colour and coverage, adds the shadow and blends
 * into the layer. The list methods report visible changes through Changed.
 */
#include "decor/TextObjects.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/ImageProc.h"

namespace velmora {

namespace {

// Radians in one degree; angles here are held in degrees or tenths of a degree and multiplied by
// this before sin, cos or atan.
constexpr double kDegree = 0.01745329252;

// Color keeps red in the low byte, then green, then blue, so 0x0000FF is red and 0xFF0000 is blue.
QColor ToColor(Color c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QString ToQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// How far a soft shadow of this radius and offset reaches past the ink.
int ShadowReach(const TextShadow& s) {
  if (!s.enabled) return 0;
  // A non-finite radius counts as 0, others are clamped to 0..1000; e.g. radius 3 with offsets (4,
  // -2) reaches ceil(9) + 1 + 4 = 14 pixels.
  const double r = std::isfinite(s.radius) ? std::clamp(s.radius, 0.0, 1000.0) : 0.0;
  return static_cast<int>(std::ceil(3 * r)) + 1 + std::max(std::abs(s.offsetX), std::abs(s.offsetY));
}

// The painter already stands at the box's top-left corner; the offsets place the turned line by
// its rotated extent, e.g. escapement 0, box 100 x 40, text 60 x 20: dy = (40 - 20) / 2 = 10, dx
// is 0 left, 40 right, 20 centred.
void PaintSingleLine(QPainter& p, const TextObject& o, double s) {
  const QFont font = ObjectFont(o, s);
  const QFontMetricsF fm(font);
  const QString text = ToQString(o.text);
  const double tw = fm.horizontalAdvance(text), th = fm.height();
  const double a = o.font.escapement / 10.0 * kDegree;
  const double bw = o.Width() * s, bh = o.Height() * s;
  const int dy = static_cast<int>(std::trunc(bh - std::cos(a) * th + std::sin(a) * tw)) / 2;
  int dx;
  switch (o.alignment) {
    case 0: dx = std::abs(static_cast<int>(std::trunc(std::sin(a) * th))); break;
    case 1: dx = static_cast<int>(std::trunc(bw - std::cos(a) * tw)); break;
    default: dx = static_cast<int>(std::trunc(bw - std::cos(a) * tw - std::sin(a) * th)) / 2; break;
  }
  // The outline is a rectangle of pen width s on the box's edge, so left or right text is moved
  // inward by round(2s), 4 at s = 2; centred text keeps its place.
  if (o.outline && (o.alignment == 0 || o.alignment == 1)) {
    const int inset = static_cast<int>(std::nearbyint(s * 2));  // pen width 1, plus one
    dx += o.alignment == 0 ? inset : -inset;
  }
  p.setFont(font);
  p.setPen(ToColor(o.colour));
  p.translate(dx, dy);
  // With y pointing down a positive Qt rotation turns clockwise, so the negated escapement turns
  // counter-clockwise; drawing at the ascent puts the line's top at the origin.
  p.rotate(-o.font.escapement / 10.0);
  p.drawText(QPointF(0, fm.ascent()), text);
}

// Each character is centred horizontally on its anchor with its baseline through it; the loop runs
// over the placements, which CurveLayout caps at the character count.
void PaintCurved(QPainter& p, const TextObject& o, double s) {
  const QFont font = ObjectFont(o, s);
  const QFontMetricsF fm(font);
  const auto chars = TextCharacters(o.text);
  const auto places =
      CurveLayout(o.curve, o.Width() * s, o.Height() * s, static_cast<int>(chars.size()), o.charAngle);
  p.setFont(font);
  p.setPen(ToColor(o.colour));
  for (std::size_t i = 0; i < places.size(); ++i) {
    const QString ch = ToQString(chars[i]);
    p.save();
    p.translate(places[i].anchor);
    p.rotate(-places[i].angle / 10.0);
    p.drawText(QPointF(-fm.horizontalAdvance(ch) / 2, 0), ch);
    p.restore();
  }
}

// Unknown alignment codes fall back to left.
Qt::Alignment LineAlignment(int alignment) {
  switch (alignment) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    case 3: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
  }
}

// Lays out the multi-line text within `width`; calls `draw` for each
// paragraph's layout and returns the height used.
template <class Draw>
double LayOutLines(const TextObject& o, double s, Draw&& draw) {
  // A box of zero or negative width is laid out at width 1; the wrap mode breaks inside a word too
  // long for a line.
  const QFont font = ObjectFont(o, s);
  const double width = std::max(o.Width() * s, 1.0);
  QTextOption option(LineAlignment(o.alignment));
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  double y = 0;
  const QStringList paragraphs = ToQString(o.text).split(QLatin1Char('\n'));
  for (QString para : paragraphs) {
    // Removing '\r' makes CRLF text give the same lines as LF text.
    para.remove(QLatin1Char('\r'));
    QTextLayout layout(para, font);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLeadingIncluded(true);
      line.setLineWidth(width);
      // Lines of all paragraphs stack on one running y, so the returned height covers every
      // paragraph; `draw` sees each layout only after endLayout.
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    layout.endLayout();
    draw(layout);
  }
  return y;
}

}  // namespace

// ---------------------------------------------------------------------------
// Curves and characters

void SetTextCurve(TextObject& o, CurveShape shape, bool reversed, double startAngle) {
  // Cleared first, so CurveShape::None leaves an empty curve, which draws the text straight.
  o.curve.clear();
  switch (shape) {
    case CurveShape::None:
      break;
    case CurveShape::HalfEllipse: {
      // From the start angle less 90 degrees through 180 degrees, or from
      // the start angle plus 90 degrees back through 180 when reversed.
      const double from = reversed ? startAngle + 90 : startAngle - 90;
      // 181 points on the ellipse inscribed in the box, in box fractions; e.g. start 0, not
      // reversed: t = -90 gives (0, 0.5), t = 0 gives (0.5, 1), t = 90 gives (1, 0.5).
      for (int k = 0; k <= 180; ++k) {
        const double t = (reversed ? from - k : from + k) * kDegree;
        o.curve.emplace_back(std::sin(t) / 2 + 0.5, std::cos(t) / 2 + 0.5);
      }
      break;
    }
    case CurveShape::CosineWave:
      // 361 points with x from 1/360 to 361/360; e.g. start 0, k = 1: cos(360°) = 1, so the wave
      // starts at y = 1.
      for (int k = 1; k <= 361; ++k)
        o.curve.emplace_back(k / 360.0, std::cos((360 - (k - 1) + startAngle) * kDegree) / 2 + 0.5);
      break;
  }
}

std::vector<std::string> TextCharacters(const std::string& utf8) {
  const QString text = ToQString(utf8);
  std::vector<std::string> out;
  // Grapheme boundaries keep a letter with its accents or an emoji with its modifiers as one
  // string; empty input gives an empty vector.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  while (finder.toNextBoundary() >= 0) {
    const qsizetype end = finder.position();
    if (end > start) out.push_back(text.mid(start, end - start).toStdString());
    start = end;
  }
  return out;
}

std::vector<CurvePlacement> CurveLayout(const std::vector<QPointF>& curve, double width, double height, int n,
                                        int charAngle) {
  std::vector<CurvePlacement> out;
  // Curve fractions become box pixels and L is the polyline's length; e.g. L = 100 with n = 4
  // gives step 25. When L < n the step is 0 and every character lands on the first point.
  if (n <= 0 || curve.empty()) return out;
  std::vector<QPointF> pts;
  pts.reserve(curve.size());
  for (const QPointF& c : curve) pts.emplace_back(c.x() * width, c.y() * height);
  double length = 0;
  for (std::size_t i = 1; i < pts.size(); ++i) length += std::hypot(pts[i].x() - pts[i - 1].x(), pts[i].y() - pts[i - 1].y());
  const double step = std::trunc(length / n);

  auto angleOf = [&](QPointF from, QPointF to) {
    // A fixed charAngle overrides the curve's direction.
    if (charAngle != TextObject::kFollowCurve) return charAngle;
    const double dx = to.x() - from.x(), dy = to.y() - from.y();
    double deg;
    // Near-vertical steps skip the division: downward (dy > 0 in image rows) is 270°, upward 90°.
    // Otherwise atan of -dy / dx gives a counter-clockwise angle, plus 180° when heading left;
    // e.g. (0,0) to (10,-10) is 45°, returned as 450 tenths.
    if (std::fabs(dx) < 0.01)
      deg = dy > 0 ? 270 : 90;
    else {
      deg = std::atan(-dy / dx) / kDegree;
      if (dx < 0) deg += 180;
    }
    return static_cast<int>(std::trunc(deg * 10 + 0.5));
  };

  QPointF last = pts[0];
  double d = 0;
  for (std::size_t i = 1; i < pts.size() && static_cast<int>(out.size()) < n; ++i) {
    d += std::hypot(pts[i].x() - pts[i - 1].x(), pts[i].y() - pts[i - 1].y());
    // d is the path walked since the last anchor; each anchor is emitted at `last` and the next
    // one moved toward the current point by step / d. On a straight segment of 100 with step 25
    // the anchors are at 0, 25, 50 and 75. Never more than n are returned.
    while (d >= step && static_cast<int>(out.size()) < n) {
      const double f = d > 0 ? step / d : 0;
      const QPointF next = last + (pts[i] - last) * f;
      out.push_back({last, angleOf(last, next)});
      last = next;
      d -= step;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Drawing

QFont ObjectFont(const TextObject& o, double scale) {
  QFont f(ToQString(o.font.face));
  // Pixel size is the font height, or the box's height when it is 0, times the scale, rounded and
  // kept within 1..100000; e.g. box 30 high at scale 2 gives 60.
  const double h = (o.font.height > 0 ? o.font.height : o.Height()) * scale;
  f.setPixelSize(std::max(1, static_cast<int>(std::nearbyint(std::min(h, 100000.0)))));
  f.setBold(o.font.bold);
  f.setItalic(o.font.italic);
  f.setStyleStrategy(QFont::PreferAntialias);
  f.setKerning(true);
  return f;
}

QRect ObjectInkRect(const TextObject& o) {
  // Measured at the drawing scale, so the rectangle holds what is drawn.
  constexpr double S = 2;
  const QFont font = ObjectFont(o, S);
  const QFontMetricsF fm(font);
  const QRectF box(o.left * S, o.top * S, o.Width() * S, o.Height() * S);
  QRectF ink;
  // PaintTextObject clips multi-line and straight text to the box, so the box bounds their ink; a
  // turned line may reach any of it.
  if (o.kind == TextKind::MultiLine || o.text.empty()) {
    ink = box;
  } else if (o.curve.empty()) {
    // The line's own bounds where it is placed, within the box it is cut to;
    // a turned line may reach anywhere in the box.
    if (o.font.escapement != 0) {
      ink = box;
    } else {
      const QString text = ToQString(o.text);
      const double tw = fm.horizontalAdvance(text), th = fm.height();
      // The same placement as PaintSingleLine at escapement 0, including its integer halving.
      const double dy = static_cast<int>(std::trunc(box.height() - th)) / 2;
      const double dx = o.alignment == 0 ? 0 : o.alignment == 1 ? std::trunc(box.width() - tw)
                                                                 : static_cast<int>(std::trunc(box.width() - tw)) / 2;
      const QRectF bounds = fm.boundingRect(text).adjusted(-th / 4, 0, th / 4, 0);  // side bearings, italics
      // Widened by a quarter of the line height on each side and by one layer pixel (2 samples)
      // all round, then cut to the box the drawing is clipped to.
      ink = bounds.translated(box.left() + dx, box.top() + dy + fm.ascent()).adjusted(-2 * S, -2 * S, 2 * S, 2 * S);
      // The outline lies on the box's edge, so the whole box receives ink.
      if (o.outline) ink = box;
      ink &= box;
    }
  } else {
    // Curved text is not clipped, so each turned character's rectangle joins the union and may
    // stand outside the box.
    const auto chars = TextCharacters(o.text);
    const auto places = CurveLayout(o.curve, box.width(), box.height(), static_cast<int>(chars.size()), o.charAngle);
    for (std::size_t i = 0; i < places.size(); ++i) {
      const double adv = fm.horizontalAdvance(ToQString(chars[i]));
      QTransform t;
      t.translate(box.left() + places[i].anchor.x(), box.top() + places[i].anchor.y());
      t.rotate(-places[i].angle / 10.0);
      const double side = fm.height() / 4;  // side bearings, italics
      ink |= t.mapRect(QRectF(-adv / 2 - side, -fm.ascent(), adv + 2 * side, fm.height()));
    }
    ink.adjust(-2 * S, -2 * S, 2 * S, 2 * S);
  }
  // Samples become pixels by floor and ceil, minus one for QRect's inclusive corner; e.g. samples
  // 10 to 31 give pixels 5 to 15.
  const QRect r(QPoint(static_cast<int>(std::floor(ink.left() / S)), static_cast<int>(std::floor(ink.top() / S))),
                QPoint(static_cast<int>(std::ceil(ink.right() / S)) - 1, static_cast<int>(std::ceil(ink.bottom() / S)) - 1));
  if (r.isEmpty()) return QRect();
  const int reach = ShadowReach(o.shadow);
  return r.adjusted(-reach, -reach, reach, reach);
}

int MultiLineHeight(const TextObject& o) {
  // Laid out at scale 1 with a drawer that does nothing, rounded up.
  return static_cast<int>(std::ceil(LayOutLines(o, 1, [](QTextLayout&) {})));
}

void PaintTextObject(QPainter& p, const TextObject& o, double s) {
  // A box of no or inverted size draws nothing; save and restore keep the clip and translation
  // from reaching the caller's painter.
  if (o.Width() <= 0 || o.Height() <= 0) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QRectF box(o.left * s, o.top * s, o.Width() * s, o.Height() * s);
  if (o.background) p.fillRect(box, ToColor(o.backgroundColour));
  if ((o.kind == TextKind::SingleLine && o.outline) || (o.kind == TextKind::MultiLine && o.frame)) {
    p.setPen(QPen(ToColor(o.colour), s));
    p.drawRect(box);
  }
  if (o.kind == TextKind::MultiLine) {
    p.setClipRect(box, Qt::IntersectClip);
    p.setPen(ToColor(o.colour));
    LayOutLines(o, s, [&](QTextLayout& layout) { layout.draw(&p, box.topLeft()); });
  } else if (o.curve.empty()) {
    p.setClipRect(box, Qt::IntersectClip);
    p.translate(box.topLeft());
    PaintSingleLine(p, o, s);
  } else {
    p.translate(box.topLeft());
    PaintCurved(p, o, s);
  }
  p.restore();
}

QImage WithSoftShadow(const QImage& source, const TextShadow& shadow, double scale) {
  // Conversion to ARGB32 gives unpremultiplied channels, which the 24-bit piece and its separate
  // alpha need; bytes go in blue, green, red order.
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const int w = image.width(), h = image.height();
  IEBitmap piece(w, h, IEPixelFormat::ie24RGB);
  // When the work bitmap could not be made, the image comes back without a shadow.
  if (piece.IsEmpty()) return source;
  IEBitmap& alpha = piece.AlphaChannel();
  piece.SetAlphaAllOpaque(false);
  for (int y = 0; y < h; ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uint8_t* rgb = piece.ScanLine(y);
    uint8_t* a = alpha.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      rgb[3 * x] = static_cast<uint8_t>(qBlue(src[x]));
      rgb[3 * x + 1] = static_cast<uint8_t>(qGreen(src[x]));
      rgb[3 * x + 2] = static_cast<uint8_t>(qRed(src[x]));
      a[x] = static_cast<uint8_t>(qAlpha(src[x]));
    }
  }
  BitmapTarget target(piece);
  ImageProc proc(target);
  proc.AutoUndo = false;
  proc.AddSoftShadow(static_cast<int>(std::nearbyint(shadow.offsetX * scale)),
                     static_cast<int>(std::nearbyint(shadow.offsetY * scale)), shadow.radius * scale, false,
                     shadow.colour, shadow.intensity);
  QImage out(w, h, QImage::Format_ARGB32);
  // Read again after AddSoftShadow, so the result carries the shadow's coverage as well as the
  // ink's.
  const IEBitmap& cover = piece.AlphaChannel();
  for (int y = 0; y < h; ++y) {
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    const uint8_t* rgb = piece.ScanLine(y);
    const uint8_t* a = cover.ScanLine(y);
    for (int x = 0; x < w; ++x) dst[x] = qRgba(rgb[3 * x + 2], rgb[3 * x + 1], rgb[3 * x], a[x]);
  }
  return out;
}

void FlattenObjects(IEBitmap& layer, const std::vector<TextObject>& objects) {
  if (layer.IsEmpty()) return;
  // The layer is made 24-bit first; when that fails nothing is drawn.
  if (layer.PixelFormat() != IEPixelFormat::ie24RGB && !layer.ConvertFormat(IEPixelFormat::ie24RGB)) return;
  constexpr int S = 2;      // the drawing scale
  constexpr int kBand = 96;  // layer rows drawn at a time
  const QRect bounds(0, 0, layer.Width(), layer.Height());
  for (const TextObject& o : objects) {
    const QRect ink = ObjectInkRect(o) & bounds;
    if (ink.isEmpty()) continue;
    // The object's colour and coverage over its ink, at the layer's size:
    // drawn at double size a band at a time, each pixel the mean of its
    // four samples weighted by their coverage.
    IEBitmap piece(ink.width(), ink.height(), IEPixelFormat::ie24RGB);
    if (piece.IsEmpty()) continue;
    IEBitmap& cover = piece.AlphaChannel();
    piece.SetAlphaAllOpaque(false);
    // One band holds at most 96 layer rows at double size, so memory follows the ink's width, not
    // its height.
    QImage band(ink.width() * S, std::min(kBand, ink.height()) * S, QImage::Format_ARGB32_Premultiplied);
    if (band.isNull() || cover.IsEmpty()) continue;
    for (int y0 = 0; y0 < ink.height(); y0 += kBand) {
      band.fill(Qt::transparent);
      {
        QPainter p(&band);
        // The band's top-left maps to the ink's column and the band's first row at scale 2; the
        // painter's scope ends before the pixels are read.
        p.translate(-ink.x() * S, -(ink.y() + y0) * S);
        PaintTextObject(p, o, S);
      }
      const int rows = std::min(kBand, ink.height() - y0);
      for (int y = 0; y < rows; ++y) {
        const QRgb* s0 = reinterpret_cast<const QRgb*>(band.constScanLine(2 * y));
        const QRgb* s1 = reinterpret_cast<const QRgb*>(band.constScanLine(2 * y + 1));
        uint8_t* rgb = piece.ScanLine(y0 + y);
        uint8_t* a = cover.ScanLine(y0 + y);
        for (int x = 0; x < ink.width(); ++x) {
          const QRgb q[4] = {s0[2 * x], s0[2 * x + 1], s1[2 * x], s1[2 * x + 1]};
          const int sum = qAlpha(q[0]) + qAlpha(q[1]) + qAlpha(q[2]) + qAlpha(q[3]);
          // Coverage is the rounded mean of the four alphas; e.g. 255, 255, 0, 0 give 510 and 128.
          a[x] = static_cast<uint8_t>((sum + 2) / 4);
          if (sum == 0) continue;
          // Premultiplied samples: the weighted mean is their sum over the coverage.
          const int r = qRed(q[0]) + qRed(q[1]) + qRed(q[2]) + qRed(q[3]);
          const int g = qGreen(q[0]) + qGreen(q[1]) + qGreen(q[2]) + qGreen(q[3]);
          const int b = qBlue(q[0]) + qBlue(q[1]) + qBlue(q[2]) + qBlue(q[3]);
          // e.g. two full red samples: r = 510, sum = 510, red = 255. Where the coverage is 0 the
          // colour stays as it was.
          rgb[3 * x] = static_cast<uint8_t>(std::min(255, (b * 255 + sum / 2) / sum));
          rgb[3 * x + 1] = static_cast<uint8_t>(std::min(255, (g * 255 + sum / 2) / sum));
          rgb[3 * x + 2] = static_cast<uint8_t>(std::min(255, (r * 255 + sum / 2) / sum));
        }
      }
    }
    // The band is released before the shadow work.
    band = QImage();
    // The soft shadow from the object's own coverage; made at the layer's
    // size, where the drawing scale's radius of 2 x 3 samples is 3 pixels.
    if (o.shadow.enabled) {
      BitmapTarget target(piece);
      ImageProc proc(target);
      proc.AutoUndo = false;
      // Offsets and radius are used unscaled because the piece is already at the layer's size.
      proc.AddSoftShadow(o.shadow.offsetX, o.shadow.offsetY, o.shadow.radius, false, o.shadow.colour,
                         o.shadow.intensity);
    }
    const IEBitmap& alpha = piece.AlphaChannel();
    for (int y = 0; y < ink.height(); ++y) {
      uint8_t* dst = layer.ScanLine(ink.y() + y) + 3 * ink.x();
      const uint8_t* src = piece.ScanLine(y);
      const uint8_t* a = alpha.ScanLine(y);
      for (int x = 0; x < ink.width(); ++x, dst += 3, src += 3) {
        const int cov = a[x];
        if (cov == 0) continue;
        for (int c = 0; c < 3; ++c) {
          const int d = src[c] - dst[c];
          // dst moves toward src by cov / 255, rounded half away from zero; e.g. dst 0, src 255,
          // cov 128 gives 128.
          dst[c] = static_cast<uint8_t>(dst[c] + (d * cov + (d >= 0 ? 127 : -127)) / 255);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The list

void TextObjects::RemoveAll() {
  // The selection and the edited index would point into the old list, so they are cleared with it.
  objects_.clear();
  selected_.clear();
  editing_ = -1;
  Changed();
}

int TextObjects::Add() {
  objects_.push_back(defaults);
  Changed();
  return Count() - 1;
}

bool TextObjects::IsSelected(int i) const { return std::find(selected_.begin(), selected_.end(), i) != selected_.end(); }

void TextObjects::Select(int i) {
  selected_.clear();
  // An index out of range leaves nothing selected.
  if (i >= 0 && i < Count()) selected_.push_back(i);
  Changed();
}

void TextObjects::SelectAll() {
  selected_.clear();
  for (int i = 0; i < Count(); ++i) selected_.push_back(i);
  Changed();
}

void TextObjects::UnselectAll() {
  selected_.clear();
  Changed();
}

int TextObjects::ObjectAt(QPointF p) const {
  // Searched from the end, since FlattenObjects draws later objects over earlier ones; the box
  // includes left and top but not right and bottom.
  for (int i = Count() - 1; i >= 0; --i) {
    const TextObject& o = objects_[i];
    if (p.x() >= o.left && p.x() < o.right && p.y() >= o.top && p.y() < o.bottom) return i;
  }
  return -1;
}

void TextObjects::BeginEditing(int i) {
  // An index out of range ends editing instead.
  editing_ = i >= 0 && i < Count() ? i : -1;
  Changed();
}

void TextObjects::EndEditing(const std::string& text) {
  // A stale edited index is cleared without taking the text or calling Changed.
  if (editing_ < 0 || editing_ >= Count()) {
    editing_ = -1;
    return;
  }
  TextObject& o = objects_[editing_];
  o.text = text;
  // A growing box is only lowered, never raised; e.g. top 10, bottom 40, text needing 52 gives
  // bottom 62.
  if (o.kind == TextKind::MultiLine && o.growWhileEditing) o.bottom = std::max(o.bottom, o.top + MultiLineHeight(o));
  editing_ = -1;
  Changed();
}

void TextObjects::EndTextEditing() {
  if (editing_ < 0) return;
  if (OnEndEditingRequest) OnEndEditingRequest();
  // The request handler ends editing through EndEditing; if editing_ is still set afterwards, only
  // the state is cleared here.
  if (editing_ >= 0) {  // nobody held an editor
    editing_ = -1;
    Changed();
  }
}

}  // namespace velmora
