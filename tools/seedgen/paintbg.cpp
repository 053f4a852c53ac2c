// velmo_paintbg: paints the background picture velmo.jpg of the main screen
// and the splash screen: a calm gradient with the salon's name, taken from
// [ThisShop] Name1 of the installation's config.ini source.
//
//   velmo_paintbg <config.ini source (UTF-8)> <out.jpg>
//
// The screens lay their controls over the picture, so it stays quiet: soft
// colours, the name small enough to keep clear of the lists, in the lower
// right corner.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <fstream>
#include <iostream>
#include <sstream>

#include "seedsrc.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: velmo_paintbg <config.ini source> <out.jpg>\n";
    return 2;
  }
  QGuiApplication app(argc, argv);

  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  QString name = QString::fromStdString(velmo::seedgen::ini_value(text.str(), "ThisShop", "Name1"));
  if (name.isEmpty()) name = QStringLiteral("헤어 & 뷰티");

  const int w = 1024, h = 768;
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  QLinearGradient base(0, 0, w, h);
  base.setColorAt(0.0, QColor(0xF6, 0xF1, 0xEA));
  base.setColorAt(0.55, QColor(0xEC, 0xE2, 0xDA));
  base.setColorAt(1.0, QColor(0xD9, 0xE3, 0xE0));
  p.fillRect(img.rect(), base);

  // Two soft light spots for depth.
  for (const auto& [cx, cy, r, a] : {std::tuple{0.18, 0.22, 0.55, 70}, std::tuple{0.85, 0.80, 0.45, 50}}) {
    QRadialGradient g(QPointF(w * cx, h * cy), w * r);
    g.setColorAt(0.0, QColor(255, 255, 255, a));
    g.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(img.rect(), g);
  }

  // A thin line above the name.
  p.setPen(QPen(QColor(0x9A, 0x86, 0x7A, 120), 1.5));
  p.drawLine(QPointF(w * 0.56, h * 0.83), QPointF(w * 0.95, h * 0.83));

  QFont title;
  title.setFamilies({QStringLiteral("NanumMyeongjo"), QStringLiteral("NanumGothic"), QStringLiteral("Malgun Gothic"),
                     QStringLiteral("Gulim")});
  title.setPixelSize(40);
  title.setWeight(QFont::DemiBold);
  p.setFont(title);
  p.setPen(QColor(0x6E, 0x5A, 0x50, 200));
  const QRect name_box(int(w * 0.40), int(h * 0.84), int(w * 0.55), 56);
  p.drawText(name_box, Qt::AlignRight | Qt::AlignVCenter, name);

  QFont sub = title;
  sub.setPixelSize(16);
  sub.setWeight(QFont::Normal);
  sub.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  p.setFont(sub);
  p.setPen(QColor(0x8A, 0x78, 0x6E, 170));
  p.drawText(QRect(int(w * 0.40), int(h * 0.84) + 56, int(w * 0.55), 24), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("HAIR & BEAUTY"));
  p.end();

  if (!img.save(QString::fromLocal8Bit(argv[2]), "JPG", 90)) {
    std::cerr << argv[2] << ": cannot write the picture (is the JPEG image plugin there?)\n";
    return 1;
  }
  return 0;
}
