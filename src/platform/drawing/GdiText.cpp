// GBK text: measuring, drawing at a point and formatting in a rectangle with the context's font.

#include "platform/drawing/internal/GdiSurface.h"

#include "platform/text/Text.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zuvo::platform::gdi {
namespace {

QString Utf16(LPCSTR text, int count) {
  if (text == nullptr) return QString();
  std::size_t n = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
  return QString::fromStdU16String(gbk::ToUtf16(std::string_view(text, n)));
}

QFont FontOf(const DcState& st) {
  return st.font && st.font->qfont ? *st.font->qfont : QFont(QStringLiteral("WenQuanYi Micro Hei"));
}

bool textStoreEnabled = true;

}  // namespace

// One text as a font draws it: its advance, and its glyphs placed on a baseline at y = 0 (none
// when it is drawn by shaping it again, see StoredRuns).
struct ShapedText {
  QString text;
  int width = 0;
  QList<QGlyphRun> runs;
};

// What a font has measured and shaped, by the text's bytes. Shaping is the dear part of drawing
// a short text, and a list or a chart draws the same few hundred texts on every paint. Lives
// with its font object; UI thread (drawing and measuring run there only).
struct FontTextStore {
  QFont font;
  int ascent = 0;
  int height = 0;
  std::unordered_map<std::string, ShapedText> texts;
};

namespace {

// Past this many texts a font's store starts afresh: prices change all day, and a forgotten text
// costs only its shaping again.
constexpr std::size_t kMaxStoredTexts = 4096;

// Past this many font descriptions the stores start afresh (the fonts that hold one keep it).
constexpr std::size_t kMaxStoredFonts = 256;

// The store of a font description, shared by every font object made from it: a chart makes its
// fonts afresh on every paint, and what a description measures and shapes does not depend on
// the object that carries it.
std::shared_ptr<FontTextStore> SharedStore(const QFont& font) {
  static auto* stores = new std::map<QString, std::shared_ptr<FontTextStore>>();
  const QString key = font.toString() + QChar('|') + font.key();
  auto found = stores->find(key);
  if (found != stores->end() && found->second->font == font) return found->second;
  if (stores->size() >= kMaxStoredFonts) stores->clear();
  auto store = std::make_shared<FontTextStore>();
  store->font = font;
  const QFontMetrics metrics(store->font);
  store->ascent = metrics.ascent();
  store->height = metrics.height();
  (*stores)[key] = store;
  return store;
}

// The store of the context's font; null when its text is not stored: no font, a font with a
// line under or through its text (drawn with the text), or a printer's context, which turns
// smoothing off as it draws.
FontTextStore* StoreOf(const DcState& st, bool printer) {
  if (!textStoreEnabled || printer || !st.font || !st.font->qfont) return nullptr;
  Object& font = *st.font;
  if (font.qfont->underline() || font.qfont->strikeOut() || font.qfont->overline()) return nullptr;
  if (!font.textStore) font.textStore = SharedStore(*font.qfont);
  return font.textStore.get();
}

// Whether the glyphs draw the text's pixels exactly as shaping it afresh does, tried once in
// black on white at the font's ascent.
bool DrawsAlike(const QString& text, const QFont& font, const QList<QGlyphRun>& runs, int ascent, int width,
                int height) {
  constexpr int kMargin = 8;
  QImage fresh(std::max(1, width) + 2 * kMargin, std::max(1, height) + 2 * kMargin, QImage::Format_RGB32);
  fresh.fill(Qt::white);
  QImage stored = fresh.copy();
  {
    QPainter p(&fresh);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPoint(kMargin, kMargin + ascent), text);
  }
  {
    QPainter p(&stored);
    p.setPen(Qt::black);
    for (const QGlyphRun& run : runs) p.drawGlyphRun(QPointF(kMargin, kMargin + ascent), run);
  }
  return fresh == stored;
}

// The text's glyphs from a one-line layout, placed on a baseline at y = 0; empty when the text
// must be shaped afresh at every drawing: it holds a line or paragraph break (a layout would
// break the line there), or its glyphs come from more than one face (a fallback for characters
// the font lacks) and then land a fraction of a pixel away from where fresh shaping puts them,
// as box-drawing characters do in some fonts.
QList<QGlyphRun> StoredRuns(const QString& text, const FontTextStore& store, int width) {
  for (QChar c : text) {
    if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) return {};
  }
  QTextLayout layout(text, store.font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  if (!line.isValid()) return {};
  QList<QGlyphRun> runs = line.glyphRuns();
  for (QGlyphRun& run : runs) {
    QList<QPointF> positions = run.positions();
    for (QPointF& position : positions) position.ry() -= line.ascent();
    run.setPositions(positions);
  }
  if (runs.size() > 1 && !DrawsAlike(text, store.font, runs, store.ascent, width, store.height)) return {};
  return runs;
}

const ShapedText& ShapeText(FontTextStore& store, LPCSTR text, int count) {
  std::string key(text, static_cast<std::size_t>(count));
  auto found = store.texts.find(key);
  if (found != store.texts.end()) return found->second;
  if (store.texts.size() >= kMaxStoredTexts) store.texts.clear();
  ShapedText shaped;
  shaped.text = Utf16(text, count);
  shaped.width = QFontMetrics(store.font).horizontalAdvance(shaped.text);
  shaped.runs = StoredRuns(shaped.text, store, shaped.width);
  return store.texts.emplace(std::move(key), std::move(shaped)).first->second;
}

// Draws a stored text as DrawTextLine does, from its stored glyphs.
void DrawShapedLine(const Surface& s, DevicePoint topLeft, const FontTextStore& store, const ShapedText& shaped,
                    const QRect* clip) {
  const DcState& st = s.dc->State();
  const QPoint at = ToQPoint(topLeft);
  const QRect area = clip ? (*clip & s.clip) : s.clip;
  // The background as a painter's solid fill would set it, without the painter's set-up.
  if (st.bkMode == OPAQUE) FillDevice(s, QRect(at.x(), at.y(), shaped.width, store.height) & area, Rgb24(st.bkColor));
  QPainter p(s.image);
  p.setClipRect(area);
  p.setPen(QColor(ToRgb(st.textColor)));
  for (const QGlyphRun& run : shaped.runs) p.drawGlyphRun(QPointF(at.x(), at.y() + store.ascent), run);
}

// Draws one line of text with its cell's top-left at the device point, and a line in the text
// colour under the character at `underline` (none for -1). `knownWidth` is the text's advance
// when the caller has measured it already (shaping is the dear part of drawing a short text).
void DrawTextLine(const Surface& s, DevicePoint topLeft, const QString& text, const QRect* clip, int underline = -1,
                  int knownWidth = -1) {
  const DcState& st = s.dc->State();
  QFont font = FontOf(st);
  // Printers draw text in solid pixels: at their resolution smoothing only adds grey.
  if (s.dc->device().set) font.setStyleStrategy(QFont::NoAntialias);
  QFontMetrics metrics(font);
  // The advance only sizes an opaque background; transparent text is shaped once, to draw.
  const int width = knownWidth >= 0 ? knownWidth : st.bkMode == OPAQUE ? metrics.horizontalAdvance(text) : 0;
  QPoint at = ToQPoint(topLeft);
  QPainter p(s.image);
  QRect area = clip ? (*clip & s.clip) : s.clip;
  p.setClipRect(area);
  if (st.bkMode == OPAQUE) p.fillRect(QRect(at.x(), at.y(), width, metrics.height()), QColor(ToRgb(st.bkColor)));
  p.setFont(font);
  p.setPen(QColor(ToRgb(st.textColor)));
  p.drawText(QPoint(at.x(), at.y() + metrics.ascent()), text);
  if (underline >= 0 && underline < text.size()) {
    // Under the character's advance, just below the baseline, and inside the cell.
    const int thickness = std::max(1, metrics.lineWidth());
    const int x = at.x() + metrics.horizontalAdvance(text.left(underline));
    const int y = at.y() + std::min(metrics.ascent() + std::max(1, metrics.underlinePos()), metrics.height() - thickness);
    p.fillRect(QRect(x, y, metrics.horizontalAdvance(text.mid(underline, 1)), thickness), QColor(ToRgb(st.textColor)));
  }
}

// One line of formatted text: where it starts in its paragraph, and its underlined character
// (-1 for none).
struct Line {
  QString text;
  int start = 0;
  int underline = -1;
};

bool IsWide(QChar c) { return c.unicode() >= 0x2E80; }

// Marks that close what precedes them (a line never begins with one) and marks that open what
// follows them (a line never ends with one), full-width and ASCII, as a Chinese system breaks
// lines.
bool IsClosingMark(QChar c) {
  static const QString marks = QString::fromUtf16(
      u"\uFF0C\u3002\u3001\uFF1B\uFF1A\uFF09\u300D\u300F\u3011\u300B\uFF01\uFF1F\u3015\u3009\uFF3D\uFF5D"
      u"\u201D\u2019\u2026\u2025\u00B7\u30FB\u3005\uFF5E\uFF05\u2030\u2103\uFF0E\u3017\u3019\u301F"
      u",.;:)]}!?%");
  return marks.contains(c);
}
bool IsOpeningMark(QChar c) {
  static const QString marks =
      QString::fromUtf16(u"\uFF08\u300C\u300E\u3010\u300A\u3014\u3008\uFF3B\uFF5B\u201C\u2018\u3016\u3018\u301D([{");
  return marks.contains(c);
}

// The end of the token that starts at i: one wide character, a run of spaces, or a run of other
// characters.
int TokenEnd(const QString& text, int i) {
  int j = i + 1;
  if (!IsWide(text[i])) {
    const bool space = text[i].isSpace();
    while (j < text.size() && !IsWide(text[j]) && text[j].isSpace() == space) ++j;
  }
  return j;
}

// Breaks one paragraph into lines no wider than `width`: at spaces, and between any two wide
// (CJK) characters, except before a closing mark or after an opening one (a mark moves to the
// next line with the character it belongs to); a word wider than the line is broken where it
// no longer fits. Each line is a piece of the paragraph as it stands (the spaces at a break left
// out).
std::vector<Line> WrapParagraph(const QString& text, const QFontMetrics& metrics, int width) {
  std::vector<Line> lines;
  Line line;
  int i = 0;
  while (i < text.size()) {
    // The next token, with the marks that cling to it: opening marks to what follows them,
    // closing marks to what precedes them.
    int j = TokenEnd(text, i);
    if (!text[i].isSpace()) {
      while (IsOpeningMark(text[j - 1]) && j < text.size() && !text[j].isSpace()) j = TokenEnd(text, j);
      while (j < text.size() && IsClosingMark(text[j])) j = TokenEnd(text, j);
    }
    QString token = text.mid(i, j - i);
    QString candidate = line.text + token;
    if (metrics.horizontalAdvance(candidate) <= width || line.text.isEmpty()) {
      if (line.text.isEmpty() && metrics.horizontalAdvance(token) > width && token.size() > 1 && !token[0].isSpace()) {
        // A word longer than the line: cut it character by character.
        Line part{QString(), i};
        for (int k = i; k < j; ++k) {
          if (!part.text.isEmpty() && metrics.horizontalAdvance(part.text + text[k]) > width) {
            lines.push_back(part);
            part = Line{QString(), k};
          }
          part.text += text[k];
        }
        line = part;
      } else {
        if (line.text.isEmpty()) line.start = i;
        line.text = candidate;
      }
      i = j;
      continue;
    }
    // The token does not fit: close the line (trailing spaces dropped) and start a new one.
    while (!line.text.isEmpty() && line.text.back().isSpace()) line.text.chop(1);
    lines.push_back(line);
    line = Line{};
    if (token[0].isSpace()) i = j;   // spaces at a break vanish
  }
  while (!line.text.isEmpty() && line.text.back().isSpace()) line.text.chop(1);
  lines.push_back(line);
  return lines;
}

// The text without its prefix marks: "&x" is x, "&&" is "&". `underline` is set to the
// position of the x of the last "&x" (-1 when there is none).
QString StripPrefixes(const QString& text, int* underline) {
  QString out;
  *underline = -1;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == QChar('&')) {
      if (i + 1 < text.size() && text[i + 1] == QChar('&')) {
        out += QChar('&');
        ++i;
      } else if (i + 1 < text.size()) {
        *underline = static_cast<int>(out.size());
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

// Replaces every `from` by `to` and moves the marked position along (-1 when the marked
// character itself goes).
void ReplaceMarked(QString& text, QChar from, const QString& to, int* mark) {
  if (*mark >= 0) {
    const auto before = text.left(*mark).count(from);
    if (text[*mark] == from && to.isEmpty()) *mark = -1;
    else *mark += static_cast<int>(before * (to.size() - 1));
  }
  text.replace(from, to);
}

}  // namespace
}  // namespace zuvo::platform::gdi

using namespace zuvo::platform::gdi;

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
  return ExtTextOutA(dc, x, y, 0, nullptr, text, count < 0 ? 0 : static_cast<UINT>(count), nullptr);
}

namespace {
zuvo::platform::TextOutObserver textOutObserver = nullptr;
void* textOutObserverContext = nullptr;
}  // namespace

void zuvo::platform::SetTextOutObserverForTest(TextOutObserver observer, void* context) {
  textOutObserver = observer;
  textOutObserverContext = context;
}

void zuvo::platform::SetTextLayoutStoreForTest(bool enabled) { textStoreEnabled = enabled; }

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int*) {
  if (textOutObserver != nullptr && text != nullptr && count > 0)
    textOutObserver(textOutObserverContext, dc, x, y, text, static_cast<int>(count));
  Surface s = SurfaceOf(dc);
  if (!s.ok()) return FALSE;
  DcState& st = s.dc->State();
  QRect box = rect ? DeviceRect(s, *rect) : QRect();
  if ((options & ETO_OPAQUE) && rect != nullptr) FillDevice(s, box, Rgb24(st.bkColor));
  if (text == nullptr || count == 0) {
    Changed(s);
    return TRUE;
  }
  FontTextStore* store = StoreOf(st, s.dc->device().set);
  const ShapedText* shaped = store != nullptr ? &ShapeText(*store, text, static_cast<int>(count)) : nullptr;
  QString str = shaped != nullptr ? QString() : Utf16(text, static_cast<int>(count));
  std::optional<QFontMetrics> metrics;
  if (shaped == nullptr) metrics.emplace(FontOf(st));
  UINT horizontal = st.textAlign & TA_CENTER;
  // Shaping is the dear part of a short text: the advance is measured only when the alignment,
  // the current position or an opaque background needs it (or it is stored already).
  const bool measured = horizontal != TA_LEFT || (st.textAlign & TA_UPDATECP) || st.bkMode == OPAQUE;
  int width = shaped != nullptr ? shaped->width : measured ? metrics->horizontalAdvance(str) : -1;
  long long px = x, py = y;
  if (st.textAlign & TA_UPDATECP) {
    px = st.position.x;
    py = st.position.y;
  }
  if (horizontal == TA_CENTER) px -= width / 2;
  else if (horizontal == TA_RIGHT) px -= width;
  UINT vertical = st.textAlign & TA_BASELINE;
  if (vertical == TA_BASELINE) py -= shaped != nullptr ? store->ascent : metrics->ascent();
  else if (vertical == TA_BOTTOM) py -= shaped != nullptr ? store->height : metrics->height();
  const QRect* clip = (options & ETO_CLIPPED) && rect ? &box : nullptr;
  if (shaped != nullptr && !shaped->runs.isEmpty()) DrawShapedLine(s, s.Device(px, py), *store, *shaped, clip);
  else DrawTextLine(s, s.Device(px, py), shaped != nullptr ? shaped->text : str, clip, -1, width);
  if (st.textAlign & TA_UPDATECP) st.position.x = SaturateToInt(horizontal == TA_RIGHT ? px : px + width);
  Changed(s);
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size) {
  DcPtr context = GdiRegistry().FindContext(dc);
  if (!context || size == nullptr || count < 0) return FALSE;
  if (FontTextStore* store = StoreOf(context->State(), context->device().set)) {
    size->cx = text == nullptr || count == 0 ? 0 : ShapeText(*store, text, count).width;
    size->cy = store->height;
    return TRUE;
  }
  QFontMetrics metrics(FontOf(context->State()));
  size->cx = text == nullptr ? 0 : metrics.horizontalAdvance(Utf16(text, count));
  size->cy = metrics.height();
  return TRUE;
}

BOOL GetTextExtentPointA(HDC dc, LPCSTR text, int count, SIZE* size) {
  return GetTextExtentPoint32A(dc, text, count, size);
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
  DcPtr context = GdiRegistry().FindContext(dc);
  if (!context || metrics == nullptr) return FALSE;
  const DcState& st = context->State();
  QFont font = FontOf(st);
  QFontMetrics m(font);
  std::memset(metrics, 0, sizeof *metrics);
  metrics->tmHeight = m.height();
  metrics->tmAscent = m.ascent();
  metrics->tmDescent = m.descent();
  metrics->tmInternalLeading = std::max(0, m.height() - font.pixelSize());
  metrics->tmExternalLeading = std::max(0, m.leading());
  metrics->tmAveCharWidth = m.averageCharWidth();
  metrics->tmMaxCharWidth = m.maxWidth();
  metrics->tmWeight = st.font ? st.font->font.lfWeight : FW_NORMAL;
  metrics->tmItalic = font.italic() ? 1 : 0;
  metrics->tmUnderlined = font.underline() ? 1 : 0;
  metrics->tmStruckOut = font.strikeOut() ? 1 : 0;
  metrics->tmFirstChar = 0x20;
  metrics->tmLastChar = 0xFF;
  metrics->tmDefaultChar = '?';
  metrics->tmBreakChar = ' ';
  metrics->tmCharSet = GB2312_CHARSET;
  metrics->tmDigitizedAspectX = 96;
  metrics->tmDigitizedAspectY = 96;
  return TRUE;
}

int GetTextFaceA(HDC dc, int size, LPSTR face) {
  DcPtr context = GdiRegistry().FindContext(dc);
  if (!context) return 0;
  const DcState& st = context->State();
  if (!st.font) return 0;
  const char* name = st.font->font.lfFaceName;
  int n = static_cast<int>(strnlen(name, LF_FACESIZE));
  if (face == nullptr) return n + 1;
  if (size <= 0) return 0;
  n = std::min(n, size - 1);
  std::memcpy(face, name, static_cast<std::size_t>(n));
  face[n] = '\0';
  return n;
}

namespace zuvo::platform::gdi {
namespace {

// The lines DrawTextA draws: the text's prefix marks, tabs and returns resolved, split at line
// feeds, wrapped at `boxWidth` with DT_WORDBREAK and cut with an ellipsis where asked.
std::vector<Line> FormattedLines(LPCSTR text, int count, const QFontMetrics& metrics, long long boxWidth, UINT format) {
  QString str = Utf16(text, count);
  int underline = -1;   // in `str`
  if ((format & DT_NOPREFIX) == 0) str = StripPrefixes(str, &underline);
  if (format & DT_HIDEPREFIX) underline = -1;
  if (format & DT_EXPANDTABS) ReplaceMarked(str, QChar('\t'), QStringLiteral("        "), &underline);
  ReplaceMarked(str, QChar('\r'), QString(), &underline);
  // In 64 bits: a rectangle may span the whole int range.
  const int layoutWidth = static_cast<int>(std::clamp<long long>(boxWidth, 0, INT32_MAX));
  std::vector<Line> lines;
  if (format & DT_SINGLELINE) {
    str.replace(QChar('\n'), QChar(' '));
    lines.push_back(Line{str, 0, underline});
  } else {
    int paragraphStart = 0;
    for (const QString& paragraph : str.split(QChar('\n'))) {
      std::vector<Line> wrapped;
      if (format & DT_WORDBREAK) wrapped = WrapParagraph(paragraph, metrics, std::max(1, layoutWidth));
      else wrapped.push_back(Line{paragraph, 0});
      for (Line& line : wrapped) {
        const int at = underline - paragraphStart - line.start;
        if (underline >= 0 && at >= 0 && at < line.text.size()) line.underline = at;
        lines.push_back(std::move(line));
      }
      paragraphStart += static_cast<int>(paragraph.size()) + 1;
    }
  }
  if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) {
    for (Line& line : lines) {
      if (metrics.horizontalAdvance(line.text) <= boxWidth) continue;
      line.text = metrics.elidedText(line.text, Qt::ElideRight, layoutWidth);
      // The characters kept are those before the ellipsis.
      const int kept = static_cast<int>(line.text.size()) - (line.text.endsWith(QChar(0x2026)) ? 1 : 0);
      if (line.underline >= kept) line.underline = -1;
    }
  }
  return lines;
}

}  // namespace
}  // namespace zuvo::platform::gdi

std::vector<std::string> zuvo::platform::DrawTextLines(HDC dc, const char* text, int width, UINT format) {
  std::vector<std::string> shown;
  const DcPtr context = GdiRegistry().FindContext(dc);
  if (!context || text == nullptr) return shown;
  const QFontMetrics metrics(FontOf(context->State()));
  for (const Line& line : FormattedLines(text, -1, metrics, width, format)) shown.push_back(gbk::FromUtf16(line.text.toStdU16String()));
  return shown;
}

int DrawTextA(HDC dc, LPCSTR text, int count, RECT* rect, UINT format) {
  // Measuring needs the context's state only: the surface (for a screen context, a copy of the
  // whole screen) is taken when the text is drawn.
  const DcPtr context = GdiRegistry().FindContext(dc);
  if (!context || rect == nullptr || text == nullptr) return 0;
  const DcState& st = context->State();
  QFontMetrics metrics(FontOf(st));
  int lineHeight = metrics.height();
  // In 64 bits: a rectangle may span the whole int range.
  const long long boxWidth = static_cast<long long>(rect->right) - rect->left;
  const std::vector<Line> lines = FormattedLines(text, count, metrics, boxWidth, format);
  int textWidth = 0;
  for (const Line& line : lines) textWidth = std::max(textWidth, metrics.horizontalAdvance(line.text));
  const long long textHeight = static_cast<long long>(lineHeight) * static_cast<long long>(lines.size());
  if (format & DT_CALCRECT) {
    rect->right = SaturateToInt(static_cast<long long>(rect->left) + textWidth);
    rect->bottom = SaturateToInt(rect->top + textHeight);
    return SaturateToInt(textHeight);
  }
  Surface s = SurfaceOf(dc);
  if (!s.ok()) return 0;
  long long y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = rect->top + (static_cast<long long>(rect->bottom) - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = static_cast<long long>(rect->bottom) - lineHeight;
  }
  QRect clip = DeviceRect(s, *rect);
  for (const Line& line : lines) {
    int width = metrics.horizontalAdvance(line.text);
    long long x = rect->left;
    if (format & DT_CENTER) x = rect->left + (boxWidth - width) / 2;
    else if (format & DT_RIGHT) x = static_cast<long long>(rect->right) - width;
    DrawTextLine(s, s.Device(x, y), line.text, (format & DT_NOCLIP) ? nullptr : &clip, line.underline);
    y += lineHeight;
  }
  Changed(s);
  return SaturateToInt((format & DT_SINGLELINE) ? (y - rect->top) : textHeight);
}
