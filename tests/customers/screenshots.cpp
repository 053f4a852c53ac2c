// The customer record, the customer search and the postal lookup as the
// desk sees them, on the shipped postal data: every label and button shows
// its whole text, and the pictures are saved (to VELMO_SCREENSHOT_DIR when
// set, else the temporary folder) for a look.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include "common/program_folder.h"
#include "customer_folder.h"
#include "customers/member1.h"
#include "customers/member11.h"
#include "customers/posddd.h"

using namespace velmo;
using namespace velmo::testing;

namespace {

// Texts that do not fit their widget.
QStringList clipped(QWidget* top) {
  // The texts themselves are returned, so a failed comparison with an empty list names the labels
  // or buttons that are too narrow.
  QStringList out;
  for (QLabel* l : top->findChildren<QLabel*>()) {
    // Hidden and empty labels cannot be cut off on screen. A label with word wrap may use several
    // lines, so its one-line width says nothing.
    if (!l->isVisible() || l->text().isEmpty() || l->wordWrap()) continue;
    if (l->fontMetrics().horizontalAdvance(l->text()) > l->contentsRect().width()) out << l->text();
  }
  for (QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || b->text().isEmpty()) continue;
    // Four pixels are kept back for the button's edges: a button 80 pixels wide may hold text up
    // to 76.
    if (b->fontMetrics().horizontalAdvance(b->text()) > b->width() - 4) out << b->text();
  }
  return out;
}

// The folder is not created here. If it does not exist, saving the picture fails and the QVERIFY
// around it reports that.
QString out_path(const QString& name) {
  const QString d = qEnvironmentVariable("VELMO_SCREENSHOT_DIR");
  return QDir(d.isEmpty() ? QDir::tempPath() : d).filePath(name);
}

}  // namespace

class Screenshots : public QObject {
  Q_OBJECT

 private slots:
  void record_search_and_postal_lookup() {
    CustomerFolder f;
    set_program_folder(f.path());
    add_customer(*f.member1, "000001", "000012", "김민서", "010-2345-6789");
    add_customer(*f.member1, "000001", "000013", "박서연", "010-9876-1234");
    add_customer(*f.member1, "000777", "000004", "이지우", "011-555-1234");
    add_tel(*f.tel, "000001", "000012", "02", "734-1234");
    go_customer(*f.member1, "000001", "000012");
    // These values go into the cursor's current row, the customer selected just above. Korean text
    // is encoded before padding so that the width of 50 counts CP949 bytes. The birthday already
    // fills its ten bytes.
    must(f.member1->set_text("mail", cp949::pad("minseo@example.com", 30)), "mail");
    must(f.member1->set_text("post", cp949::pad("03047", 7)), "post");
    must(f.member1->set_text("adress1", cp949::pad(cp949::to_std("서울특별시 종로구 청운동"), 50)), "adress1");
    must(f.member1->set_text("adress2", cp949::pad(cp949::to_std("12-3 청운빌라 201호"), 50)), "adress2");
    must(f.member1->set_text("note", cp949::pad(cp949::to_std("두피 민감, 저자극 약제"), 50)), "note");
    must(f.member1->set_text("date3", "1985.03.07"), "date3");
    settings::MemoryConfigRows rows;

    auto* record = new member1(*f.member1, *f.tel, "tester", {}, rows);
    record->show();
    // The window must be on screen before it is measured, because clipped() skips widgets that are
    // not visible and needs their final widths.
    QVERIFY(QTest::qWaitForWindowExposed(record));
    QCOMPARE(clipped(record), QStringList());
    QVERIFY(record->grab().save(out_path("customer-record.png")));

    auto* lookup = new posddd(*f.posddds, *f.adposddd, "tester", [&] { return record; }, rows);
    lookup->show();
    QVERIFY(QTest::qWaitForWindowExposed(lookup));
    lookup->quick_box()->setText("사직동");
    // QLineEdit::setText() resets the modified flag, so it is set by hand to make the text look
    // typed before Return is pressed.
    lookup->quick_box()->setModified(true);
    QTest::keyClick(lookup->quick_box(), Qt::Key_Return);
    QCOMPARE(clipped(lookup), QStringList());
    QVERIFY(lookup->grab().save(out_path("postal-lookup.png")));
    // The lookup was given a callback that returns the record window, so it is closed before the
    // record.
    lookup->close();
    record->close();

    auto* search = new member11(*f.member1, *f.tel, {});
    search->show();
    QVERIFY(QTest::qWaitForWindowExposed(search));
    search->box(CustomerSearch::Kind::mobile)->setText("1234");
    // The search is started directly, so neither a key press nor the modified flag is needed here.
    search->run_search(CustomerSearch::Kind::mobile);
    QCOMPARE(clipped(search), QStringList());
    QVERIFY(search->grab().save(out_path("customer-search.png")));
    search->close();
  }
};

// QTEST_MAIN creates the QApplication that the windows need. The moc include must follow because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(Screenshots)
#include "screenshots.moc"
