// The main screen with a loaded customer and the course selection, as the
// desk sees them: every label and button shows its whole text, and the two
// pictures are saved (to VELMO_SCREENSHOT_DIR when set, for the README).
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QTest>

#include "common/program_folder.h"
#include "desk_tables.h"
#include "fixture_tables.h"
#include "frontdesk/cursorgrid.h"
#include "common/ui/message.h"
#include "frontdesk/hall1.h"
#include "frontdesk/menu2.h"
#include "frontdesk/menu3.h"
#include "frontdesk/rowtext.h"
#include "servicemenu/menu1.h"
#include "customers/member2.h"
#include "settings/settings.h"

using namespace velmo;
using velmo::testing::Put;
using velmo::testing::Tables;

namespace {

// Texts that do not fit their widget.
QStringList clipped(QWidget* top) {
  QStringList out;
  for (QLabel* l : top->findChildren<QLabel*>()) {
    // A wrapping label is passed over because it breaks its text over several lines, so the
    // one-line width measured below would report it although nothing is cut.
    if (!l->isVisible() || l->text().isEmpty() || l->wordWrap()) continue;
    if (l->fontMetrics().horizontalAdvance(l->text()) > l->contentsRect().width())
      out << l->text();
  }
  for (QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || b->text().isEmpty()) continue;
    // width() takes in the button's border, so 4 pixels are held back: a button 80 wide may carry
    // text up to 76.
    if (b->fontMetrics().horizontalAdvance(b->text()) > b->width() - 4) out << b->text();
  }
  return out;
}

QString out_dir() {
  // Unset and set-but-empty both read as an empty string here, and both lead to the temporary
  // folder.
  const QString d = qEnvironmentVariable("VELMO_SCREENSHOT_DIR");
  return d.isEmpty() ? QDir::tempPath() : d;
}

}  // namespace

class Screenshots : public QObject {
  Q_OBJECT

 private slots:
  void main_screen_and_course_selection() {
    // Declared ahead of the windows, which work on its cursors, so that it is destroyed after
    // them.
    Tables t;
    set_program_folder(t.folder());
    // The shipped background picture (install\ only: the screen falls back
    // to it when image\ has none) and a drawn stand-in for a photo.
    const QString shipped = qEnvironmentVariable("VELMO_PROGRAM_DIR") + "/install/velmo.jpg";
    // QFile::copy makes no folders, so this one has to exist first.
    QDir(t.folder()).mkpath("install");
    if (QFile::exists(shipped)) QFile::copy(shipped, t.folder() + "/install/velmo.jpg");
    {
      QImage photo(240, 300, QImage::Format_RGB32);
      photo.fill(QColor(0xd9, 0xe2, 0xec));
      QPainter p(&photo);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x7d, 0x8c, 0x9e));
      p.drawEllipse(QPoint(120, 115), 55, 65);
      // Runs from y 200 to 340 in a picture 300 high, so the lower edge cuts it off.
      p.drawRoundedRect(35, 200, 170, 140, 70, 70);
      p.end();
      // The file name has to match the "photo" field of the designer row below.
      QVERIFY(photo.save(t.folder() + "/image/han.png"));
    }
    MessageScript script;
    const char* cats[] = {"커트", "펌", "염색", "클리닉", "스타일링"};
    for (int i = 0; i < 5; ++i) settings::set_course_category(i, QString::fromUtf8(cats[i]));
    testing::add_course(t, "0", "01", "01", "남성 커트", 15000, 5, 30);
    testing::add_course(t, "0", "01", "02", "여성 커트", 20000, 5, 40);
    testing::add_course(t, "0", "01", "03", "어린이 커트", 10000, 3, 20);
    testing::add_course(t, "0", "02", "01", "앞머리 커트", 5000, 0, 10);
    testing::add_course(t, "1", "01", "01", "디지털 펌", 120000, 5, 150);
    testing::add_course(t, "2", "01", "01", "뿌리 염색", 45000, 5, 60);
    Put(*t.member2).t("name", "한지민").t("note1", "수석 디자이너").t("note2", "펌, 염색")
        .t("note3", "청담헤어아카데미수료및미용기능장취득").t("note4", "경력 12년").t("note5", "2019 헤어쇼 입상").t("photo", "han.png");
    // Must come before hall1 is built, which fills its designer panel from this setting at
    // opening.
    settings::set_designer("desk1", "한지민");
    testing::add_customer(t, "000001", "000012", "김민서", 12500);
    // With "check" at 2 this visit is not resumed. Otherwise its line would be loaded, the
    // selection would not open by itself, and the total would include its 45,000.
    Put(*t.card).t("ymd", "2026.11.28").t("workno", "   2").t("id1", "000001").t("id2", "000012")
        .n("check", 2);
    Put(*t.work1).t("id1", "000001").t("id2", "000012").t("ymd", "2026.11.28").t("workno", "   2")
        .t("menu", "뿌리 염색").n("price", 45000).n("time", 60).t("worker", "한지민").n("done", 1);

    hall1 w(testing::hall1_tables(t), "000001", "desk1");
    w.resize(1280, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.load_customer({}, "12");
    QVERIFY(w.selection());
    menu2* sel = w.selection();
    // Searches only the category on display, so category() has to be called before a course of
    // another one is ordered. select() takes the grid's current row.
    auto order = [&](const QString& name) {
      CursorGrid* g = sel->grid();
      for (int r = 0; r < g->rowCount(); ++r)
        if (g->text(r, 3) == name) {
          g->setCurrentCell(r, 3);
          sel->select();
          return;
        }
      QFAIL(qPrintable(name));
    };
    order("여성 커트");
    order("앞머리 커트");
    sel->category(1);
    order("디지털 펌");
    sel->category(0);
    w.waiting_grid()->setCurrentCell(0, 0);
    w.waiting_grid()->go_row(0);
    w.move_right();
    // Ordered minutes are 40 + 10 + 150 = 200; moving the first line to the finished list takes
    // off its 40, leaving 160, or 2:40. The total keeps finished lines: 20,000 + 5,000 + 120,000.
    QCOMPARE(w.remaining_box()->text(), QString(" 2:40"));
    QCOMPARE(w.total_label()->text(), QString("145,000"));
    if (w.history()) w.history()->close();
    QTest::qWait(50);

    // The smallest desk screen still shows every column of both lists.
    w.resize(1024, 768);
    QTest::qWait(20);
    // Written before the checks, so a failing one still leaves a picture; the later save replaces
    // it.
    w.grab().save(QDir(QDir::tempPath()).filePath("mainscreen-1024.png"));
    QCOMPARE(clipped(&w), QStringList());
    // A long Hangul profile line without blanks wraps inside the panel.
    QLabel* career = w.designer_label(3);
    QWidget* panel = w.findChild<QWidget*>("designer_panel");
    QVERIFY(career->geometry().right() < panel->width());
    // Two line heights or more prove that the text really wrapped.
    QVERIFY(career->height() >= 2 * career->fontMetrics().height());
    for (CursorGrid* g : {w.waiting_grid(), w.finished_grid()}) {
      int shown = 0;
      // Widths of all five columns together must fit the viewport, or the last would need
      // scrolling.
      for (int c = 0; c < 5; ++c) shown += g->columnWidth(c);
      QVERIFY2(shown <= g->viewport()->width(), qPrintable(QString::number(shown)));
      QVERIFY(g->columnWidth(4) >= 30);
    }
    // A layout whose minimum is wider than 1024 would have kept the window from shrinking that
    // far.
    QVERIFY(w.width() <= 1024);
    w.grab().save(QDir(QDir::tempPath()).filePath("mainscreen-1024.png"));
    w.resize(1280, 800);
    QTest::qWait(20);
    QVERIFY(w.photo_label()->isVisible());
    // Visibility alone is not enough: for a missing photo file the label shows a text instead.
    QVERIFY(!w.photo_label()->pixmap().isNull());
    QCOMPARE(clipped(&w), QStringList());
    QCOMPARE(clipped(sel), QStringList());
    QVERIFY(w.grab().save(QDir(out_dir()).filePath("mainscreen.png")));
    QVERIFY(sel->grab().save(QDir(out_dir()).filePath("courseselect.png")));

    // The course menu editor and the designer window, checked the same way.
    menu1 editor(*t.menulist);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QCOMPARE(clipped(&editor), QStringList());
    editor.grab().save(QDir(QDir::tempPath()).filePath("coursemenu.png"));
    member2 designers("profile", *t.member2, "desk1", [&w]() -> DesignerDesk* { return &w; });
    designers.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designers));
    QCOMPARE(clipped(&designers), QStringList());
    designers.grab().save(QDir(QDir::tempPath()).filePath("designers.png"));
  }
};

QTEST_MAIN(Screenshots)
#include "screenshots.moc"
