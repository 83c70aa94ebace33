#include "decor/TextObjects.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/ImageProc.h"

namespace velmora {

namespace {

constexpr double kDegree = 0.01745329252;

QColor ToColor(Color c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QString ToQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// How far a soft shadow of this radius and offset reaches past the ink.
int ShadowReach(const TextShadow& s) {
  if (!s.enabled) return 0;
  const double r = std::isfinite(s.radius) ? std::clamp(s.radius, 0.0, 1000.0) : 0.0;
  return static_cast<int>(std::ceil(3 * r)) + 1 + std::max(std::abs(s.offsetX), std::abs(s.offsetY));
}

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
  if (o.outline && (o.alignment == 0 || o.alignment == 1)) {
    const int inset = static_cast<int>(std::nearbyint(s * 2));  // pen width 1, plus one
    dx += o.alignment == 0 ? inset : -inset;
  }
  p.setFont(font);
  p.setPen(ToColor(o.colour));
  p.translate(dx, dy);
  p.rotate(-o.font.escapement / 10.0);
  p.drawText(QPointF(0, fm.ascent()), text);
}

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
  const QFont font = ObjectFont(o, s);
  const double width = std::max(o.Width() * s, 1.0);
  QTextOption option(LineAlignment(o.alignment));
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  double y = 0;
  const QStringList paragraphs = ToQString(o.text).split(QLatin1Char('\n'));
  for (QString para : paragraphs) {
    para.remove(QLatin1Char('\r'));
    QTextLayout layout(para, font);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLeadingIncluded(true);
      line.setLineWidth(width);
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
  o.curve.clear();
  switch (shape) {
    case CurveShape::None:
      break;
    case CurveShape::HalfEllipse: {
      // From the start angle less 90 degrees through 180 degrees, or from
      // the start angle plus 90 degrees back through 180 when reversed.
      const double from = reversed ? startAngle + 90 : startAngle - 90;
      for (int k = 0; k <= 180; ++k) {
        const double t = (reversed ? from - k : from + k) * kDegree;
        o.curve.emplace_back(std::sin(t) / 2 + 0.5, std::cos(t) / 2 + 0.5);
      }
      break;
    }
    case CurveShape::CosineWave:
      for (int k = 1; k <= 361; ++k)
        o.curve.emplace_back(k / 360.0, std::cos((360 - (k - 1) + startAngle) * kDegree) / 2 + 0.5);
      break;
  }
}

std::vector<std::string> TextCharacters(const std::string& utf8) {
  const QString text = ToQString(utf8);
  std::vector<std::string> out;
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
  if (n <= 0 || curve.empty()) return out;
  std::vector<QPointF> pts;
  pts.reserve(curve.size());
  for (const QPointF& c : curve) pts.emplace_back(c.x() * width, c.y() * height);
  double length = 0;
  for (std::size_t i = 1; i < pts.size(); ++i) length += std::hypot(pts[i].x() - pts[i - 1].x(), pts[i].y() - pts[i - 1].y());
  const double step = std::trunc(length / n);

  auto angleOf = [&](QPointF from, QPointF to) {
    if (charAngle != TextObject::kFollowCurve) return charAngle;
    const double dx = to.x() - from.x(), dy = to.y() - from.y();
    double deg;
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
  const double h = (o.font.height > 0 ? o.font.height : o.Height()) * scale;
  f.setPixelSize(std::max(1, static_cast<int>(std::nearbyint(std::min(h, 100000.0)))));
  f.setBold(o.font.bold);
  f.setItalic(o.font.italic);
  f.setStyleStrategy(QFont::PreferAntialias);
  f.setKerning(true);
  return f;
}

QRect ObjectInkRect(const TextObject& o) {
  QRect r = o.Box();
  if (o.kind == TextKind::SingleLine && !o.curve.empty()) {
    const int h = o.font.height > 0 ? o.font.height : o.Height();
    r.adjust(-h, -h, h, h);
  }
  const int reach = ShadowReach(o.shadow);
  return r.adjusted(-reach, -reach, reach, reach);
}

int MultiLineHeight(const TextObject& o) {
  return static_cast<int>(std::ceil(LayOutLines(o, 1, [](QTextLayout&) {})));
}

void PaintTextObject(QPainter& p, const TextObject& o, double s) {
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

void FlattenObjects(IEBitmap& layer, const std::vector<TextObject>& objects) {
  if (layer.IsEmpty()) return;
  if (layer.PixelFormat() != IEPixelFormat::ie24RGB && !layer.ConvertFormat(IEPixelFormat::ie24RGB)) return;
  constexpr int S = 2;  // the drawing scale
  const QRect bounds(0, 0, layer.Width(), layer.Height());
  for (const TextObject& o : objects) {
    const QRect ink = ObjectInkRect(o) & bounds;
    if (ink.isEmpty()) continue;
    const int w2 = ink.width() * S, h2 = ink.height() * S;
    // The object's coverage and colour at double size, only over its ink.
    IEBitmap work(w2, h2, IEPixelFormat::ie24RGB);
    if (work.IsEmpty()) continue;
    IEBitmap& cover = work.AlphaChannel();
    work.SetAlphaAllOpaque(false);
    {
      QImage image(w2, h2, QImage::Format_ARGB32_Premultiplied);
      if (image.isNull()) continue;
      image.fill(Qt::transparent);
      {
        QPainter p(&image);
        p.translate(-ink.x() * S, -ink.y() * S);
        PaintTextObject(p, o, S);
      }
      for (int y = 0; y < h2; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* rgb = work.ScanLine(y);
        uint8_t* a = cover.ScanLine(y);
        for (int x = 0; x < w2; ++x) {
          const QRgb c = qUnpremultiply(src[x]);
          rgb[3 * x] = static_cast<uint8_t>(qBlue(c));
          rgb[3 * x + 1] = static_cast<uint8_t>(qGreen(c));
          rgb[3 * x + 2] = static_cast<uint8_t>(qRed(c));
          a[x] = static_cast<uint8_t>(qAlpha(c));
        }
      }
    }
    if (o.shadow.enabled) {
      BitmapTarget target(work);
      ImageProc proc(target);
      proc.AutoUndo = false;
      proc.AddSoftShadow(o.shadow.offsetX * S, o.shadow.offsetY * S, o.shadow.radius * S, false, o.shadow.colour,
                         o.shadow.intensity);
    }
    // Each layer pixel takes the mean of its four samples, weighted by their
    // coverage, blended by the mean coverage.
    const IEBitmap& alpha = work.AlphaChannel();
    for (int y = 0; y < ink.height(); ++y) {
      uint8_t* dst = layer.ScanLine(ink.y() + y) + 3 * ink.x();
      const uint8_t* r0 = work.ScanLine(2 * y);
      const uint8_t* r1 = work.ScanLine(2 * y + 1);
      const uint8_t* a0 = alpha.ScanLine(2 * y);
      const uint8_t* a1 = alpha.ScanLine(2 * y + 1);
      for (int x = 0; x < ink.width(); ++x, dst += 3) {
        const int i = 2 * x, j = 2 * x + 1;
        const int sum = a0[i] + a0[j] + a1[i] + a1[j];
        if (sum == 0) continue;
        const int cov = (sum + 2) / 4;
        for (int c = 0; c < 3; ++c) {
          const int col = (r0[3 * i + c] * a0[i] + r0[3 * j + c] * a0[j] + r1[3 * i + c] * a1[i] +
                           r1[3 * j + c] * a1[j] + sum / 2) / sum;
          dst[c] = static_cast<uint8_t>(dst[c] + ((col - dst[c]) * cov + (col >= dst[c] ? 127 : -127)) / 255);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The list

void TextObjects::RemoveAll() {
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
  for (int i = Count() - 1; i >= 0; --i) {
    const TextObject& o = objects_[i];
    if (p.x() >= o.left && p.x() < o.right && p.y() >= o.top && p.y() < o.bottom) return i;
  }
  return -1;
}

void TextObjects::BeginEditing(int i) {
  editing_ = i >= 0 && i < Count() ? i : -1;
  Changed();
}

void TextObjects::EndEditing(const std::string& text) {
  if (editing_ < 0 || editing_ >= Count()) {
    editing_ = -1;
    return;
  }
  TextObject& o = objects_[editing_];
  o.text = text;
  if (o.kind == TextKind::MultiLine && o.growWhileEditing) o.bottom = std::max(o.bottom, o.top + MultiLineHeight(o));
  editing_ = -1;
  Changed();
}

void TextObjects::EndTextEditing() {
  if (editing_ < 0) return;
  if (OnEndEditingRequest) OnEndEditingRequest();
  if (editing_ >= 0) {  // nobody held an editor
    editing_ = -1;
    Changed();
  }
}

}  // namespace velmora
