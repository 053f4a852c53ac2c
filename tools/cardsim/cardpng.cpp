/*
 * Draws a card's surface lines on a rounded card shape and writes the picture as PNG. Each line of
 * surface_order gets a row of its own, with its text decoded by the card's line_text.
 */
#include "cardpng.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QString>

namespace velmo::cardsim {
namespace {

// The search runs once and its result is kept for the life of the process.
QString korean_font_family() {
  static QString family = [] {
    for (const char* path : {"/usr/share/fonts/truetype/nanum/NanumGothicCoding.ttf",
                             "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"}) {
      if (!QFile::exists(QString::fromLatin1(path))) continue;
      const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
      const QStringList families = QFontDatabase::applicationFontFamilies(id);
      // A file that fails to load yields no families, and the loop goes on to the next.
      if (!families.isEmpty()) return families.front();
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  }();
  return family;
}

}  // namespace

bool save_card_png(const CardImage& card, const std::string& path, std::string* error) {
  const int width = 1027, height = 648;  // 85.6 x 54 mm
  QImage image(width, height, QImage::Format_ARGB32);
  // Clears the new image's undefined pixels and keeps the corners outside the rounded shape
  // transparent.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(120, 120, 130), 3));
  p.setBrush(QColor(250, 250, 246));
  p.drawRoundedRect(QRectF(2, 2, width - 4, height - 4), 38, 38);

  QFont font(korean_font_family());
  font.setPixelSize(17);
  font.setStyleHint(QFont::Monospace);
  p.setFont(font);
  p.setPen(QColor(20, 20, 60));
  // 28 rows fit: the last baseline is at 28 + 27 * 21 + 16 = 611 of 648.
  const int left = 40, top = 28, step = 21;
  int row = 0;
  for (int line : surface_order()) {
    const auto it = card.lines.find(line);
    if (it != card.lines.end())
      p.drawText(QPointF(left, top + row * step + 16), QString::fromStdString(card.line_text(line)));
    // Unprinted lines use up a row too, so the others keep their places.
    ++row;
  }
  p.end();
  if (!image.save(QString::fromStdString(path), "PNG")) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace velmo::cardsim
