/*
 * Shows the ledger audit as a table with one row per finding, in the audit's own order. refresh
 * fills result_ and then the list from it, so a row number is also an index into result_.findings;
 * open_row relies on that to find the customer. Construction only lays out the widgets: the list
 * stays empty until refresh is called, by the owner or by the button.
 */
#include "datastore/bonuscheck/bonuscheck_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmo {

namespace {
// The cast drops any fraction toward zero before the digits are grouped: 12345.6 shows as 12,345.
QString money(double v) { return QLocale(QLocale::Korean).toString(qlonglong(v)); }

// The stored field with the name the desk shows it under.
QString field_label(const std::string& field) {
  // The stored name stays in parentheses behind the label; a field missing here is shown under its
  // stored name alone.
  static const std::pair<const char*, const char*> labels[] = {
      {"price", "요금"},       {"bounus", "적립금"}, {"stock1", "이월적립금"},
      {"stock2", "보너스잔액"}, {"check", "결제"},
  };
  for (const auto& [name, label] : labels)
    if (field == name) return QString::fromUtf8(label) + QStringLiteral(" (") + QString::fromStdString(field) + QLatin1Char(')');
  return QString::fromStdString(field);
}
}  // namespace

BonusCheckWindow::BonusCheckWindow(QString program_dir, QString today,
                                   std::function<void(const QString&, const QString&)> open_customer, QWidget* parent)
    : QDialog(parent), dir_(std::move(program_dir)), today_(std::move(today)), open_customer_(std::move(open_customer)) {
  setWindowTitle(QStringLiteral("보너스 점검"));
  setObjectName("bonuscheck");
  resize(820, 480);
  list_ = new QTableWidget(0, 6, this);
  list_->setObjectName("findings");
  list_->setHorizontalHeaderLabels({QStringLiteral("내용"), QStringLiteral("고객"), QStringLiteral("방문"),
                                    QStringLiteral("항목"), QStringLiteral("맞는 값"), QStringLiteral("저장된 값")});
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  list_->verticalHeader()->hide();
  list_->setWordWrap(false);
  summary_ = new QLabel(this);
  auto* again = new QPushButton(QStringLiteral("다시 점검"), this);
  auto* open = new QPushButton(QStringLiteral("주화면에서 열기"), this);
  auto* close = new QPushButton(QStringLiteral("닫기"), this);
  connect(again, &QPushButton::clicked, this, &BonusCheckWindow::refresh);
  // With no current row currentRow is -1, which open_row ignores.
  connect(open, &QPushButton::clicked, this, [this] { open_row(list_->currentRow()); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(list_, &QTableWidget::cellActivated, this, [this](int row, int) { open_row(row); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(summary_, 1);
  buttons->addWidget(again);
  buttons->addWidget(open);
  buttons->addWidget(close);
  auto* box = new QVBoxLayout(this);
  box->addWidget(list_, 1);
  box->addLayout(buttons);
}

bool BonusCheckWindow::refresh() {
  // Emptied before the run, so a failed audit leaves no old rows on screen; result_ still holds
  // the previous findings then.
  list_->setRowCount(0);
  const xbase::Status s = bonuscheck::run(dir_.toStdString(), today_.toStdString(), &result_);
  if (!s.ok()) {
    summary_->setText(QStringLiteral("자료를 읽을 수 없습니다: 자료점검(색인작성)을 먼저 실행하세요."));
    return false;
  }
  list_->setRowCount(int(result_.findings.size()));
  int row = 0;
  for (const bonuscheck::Finding& f : result_.findings) {
    // Findings about the customer's own balance carry no visit, and their cell stays blank.
    const QString visit = f.ymd.empty() ? QString() : QString::fromStdString(f.ymd + " #" + f.workno);
    const QStringList cells = {QString::fromUtf8(bonuscheck::kind_text(f.kind)), QString::fromStdString(f.id1 + "-" + f.id2),
                               visit, field_label(f.field), money(f.expected), money(f.stored)};
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      // Columns 4 and 5 hold the expected and stored amounts.
      if (c >= 4) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The table takes ownership of the item here.
      list_->setItem(row, c, item);
    }
    ++row;
  }
  list_->resizeColumnsToContents();
  list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  summary_->setText(result_.findings.empty()
                        ? QStringLiteral("고객 %1명, 방문 %2건: 보너스 장부가 모두 맞습니다.").arg(result_.customers).arg(result_.visits)
                        : QStringLiteral("고객 %1명, 방문 %2건: 맞지 않는 곳 %3건")
                              .arg(result_.customers)
                              .arg(result_.visits)
                              .arg(result_.findings.size()));
  return true;
}

void BonusCheckWindow::open_row(int row) {
  // The bounds test covers both -1 and an empty list; an owner may also pass no callback, and then
  // opening a row does nothing.
  if (row < 0 || row >= int(result_.findings.size()) || !open_customer_) return;
  const bonuscheck::Finding& f = result_.findings[size_t(row)];
  // The ids are copied into QStrings before the call, so the callback may refresh this window
  // without disturbing its arguments.
  open_customer_(QString::fromStdString(f.id1), QString::fromStdString(f.id2));
}

}  // namespace velmo
