// The preview window on a real report, headless.
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>
#include <QToolBar>
#include <QAction>

#include "printprogram/layout.h"
#include "printprogram/number_setting.h"
#include "printprogram/preview_window.h"
#include "printprogram/report.h"
#include "test_paths.h"

namespace pp = velmo::printprogram;

// Opens the preview window on a report built from the shipped st1 layout and 80 generated rows,
// then compares its pages with the report's own count and looks for the save and print actions in
// the toolbar.
class PreviewTest : public QObject {
  Q_OBJECT
 private slots:
  void shows_every_page_and_offers_pdf() {
    auto loaded = pp::load_layout(QDir(velmo::testing::source_dir()).filePath("src/printprogram/reports"), "st1");
    QVERIFY(std::holds_alternative<pp::Layout>(loaded));
    pp::JobRows rows;
    rows.fields = {{"id", 'N', 0}, {"ratio", 'N', 0}, {"name", 'C', 0}, {"count", 'N', 0}, {"price", 'N', 0}};
    // Enough rows to run past one page, which the check for at least two pages below depends on.
    for (int i = 0; i < 80; ++i)
      rows.rows.push_back({{"1", "1", QString("row %1").arg(i), "1", "1000"}, {1, 1, 0, 1, 1000}});
    pp::TitleCells cells;
    pp::set_number_pictures(cells, "320");
    const pp::Report report(std::get<pp::Layout>(loaded), cells, rows);

    QPrinter printer(QPrinter::HighResolution);
    pp::PreviewWindow window(report, printer);
    window.show();
    // Makes the widget produce its pages now, so that the page count read below is filled in.
    window.view()->updatePreview();
    QCOMPARE(window.windowTitle(), QString("Print_krin"));
    QCOMPARE(window.view()->pageCount(), report.page_count(&printer));
    QVERIFY(window.view()->pageCount() >= 2);

    QStringList actions;
    for (QAction* a : window.findChild<QToolBar*>()->actions()) actions << a->text();
    QVERIFY(actions.contains(QString::fromUtf8("PDF로 저장")));
    QVERIFY(actions.contains(QString::fromUtf8("인쇄")));
  }
};

QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
