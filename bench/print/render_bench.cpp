// How long a report takes to lay out and write as PDF, by its number of
// rows: a month's customer statement of a busy salon runs to a few thousand.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "printprogram/layout.h"
#include "printprogram/number_setting.h"
#include "printprogram/print_program.h"
#include "printprogram/report.h"

namespace pp = velmo::printprogram;

namespace {

// Builds the rows in memory, so no table is read. Each row holds its texts and its numbers in the
// order of job.fields, with 0 as the number of the text column.
pp::Report customer_report(int rows) {
  auto loaded = pp::load_layout(QStringLiteral(VELMO_BENCH_REPORTS), QStringLiteral("st1"));
  pp::JobRows job;
  job.fields = {{"id", 'N', 0}, {"ratio", 'N', 0}, {"name", 'C', 0}, {"count", 'N', 0}, {"price", 'N', 0}};
  // For i = 7 the name column reads 000001-000007 고객7.
  for (int i = 0; i < rows; ++i)
    job.rows.push_back({{"1", "0", QStringLiteral("000001-%1 고객%2").arg(i, 6, 10, QLatin1Char('0')).arg(i), "3", "125000"},
                        {1, 0, 0, 3, 125000}});
  pp::TitleCells cells;
  pp::set_number_pictures(cells, "320");
  cells.set(1, 1, QStringLiteral("고객현황(매상액:매출)"));
  return pp::Report(std::get<pp::Layout>(std::move(loaded)), cells, std::move(job));
}

// The report is made before the loop, so the timing covers write_pdf alone, which gets the same
// path each round.
void BM_ReportToPdf(benchmark::State& state) {
  const pp::Report report = customer_report(int(state.range(0)));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.pdf"));
  for (auto _ : state) {
    QString why;
    if (!pp::write_pdf(report, path, &why)) state.SkipWithError(why.toStdString().c_str());
  }
  // Counting rows as items gives a rate that can be compared between 50, 500 and 5000 rows.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReportToPdf)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Lets the program run without a display. Qt reads the variable when the application object is
  // made, so it is set before that; a value from the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
