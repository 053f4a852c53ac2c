/*
 * Shows a run-time error in a window that stays on top, with a hidden lower part for exchanging
 * files with support. show_error_report replaces the window held in the screen global with a new
 * one, whose constructor builds report and panel at once and then sizes the window so that only
 * the report shows. The panel's buttons all start from the text of the path box: transfers become
 * commands for the FTP client, whose signals bring the outcome back as notices, while deleting and
 * viewing a table work on the local file.
 */
#include "shell/error_report.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "common/program_folder.h"
#include "common/ui/cell_editing.h"
#include "common/ui/input_guard.h"
#include "common/ui/message.h"
#include "common/ui/table_model.h"
#include "shell/app.h"
#include "shell/screens.h"
#include "shell/support_transfer.h"

namespace velmo {

namespace {

// Uses the widget's current size, so it must be called after the final resize. Without a primary
// screen the widget stays where it is.
void centre(QWidget* w) {
  if (QScreen* screen = QGuiApplication::primaryScreen())
    w->move(screen->availableGeometry().center() - QPoint(w->width() / 2, w->height() / 2));
}

// `wmodify`: a table shown whole and editable for the support person.
class wmodify : public QWidget {
 public:
  // An empty name or a table that does not open leaves model_ null, and the window then shows the
  // label instead of the grid.
  explicit wmodify(const QString& file) : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName("wmodify");
    setWindowTitle(QStringLiteral("Windos for Modify"));
    // The window has no parent and show_structure keeps no pointer to it, so closing it is what
    // frees it, the cursor and the model.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    if (!file.isEmpty()) {
      auto table = xbase::open_table(store_path(file));
      if (table.ok()) {
        cursor_.emplace(table.value());
        cursor_->first();
        std::vector<Column> columns;
        for (const xbase::Field& f : table.value()->fields()) {
          Column c;
          c.field = f.name;
          // Only the caption is put in lower case; c.field keeps the name as the table spells it.
          c.header = QString::fromStdString(f.name).toLower();
          c.editable = true;
          columns.push_back(c);
        }
        model_ = std::make_unique<CursorModel>(*cursor_, std::move(columns));
        auto* view = new QTableView;
        view->setObjectName("grid");
        view->setModel(model_.get());
        view->setItemDelegate(new GuardedDelegate(view));
        view->setEditTriggers(kDeliberateEditing);
        view->verticalHeader()->setDefaultSectionSize(20);
        layout->addWidget(view);
      }
    }
    if (!model_) {
      auto* none = new QLabel(QStringLiteral("선택된 자료가 없습니다."));
      none->setObjectName("none");
      none->setAlignment(Qt::AlignCenter);
      layout->addWidget(none);
    }
    resize(720, 420);
    centre(this);
  }
  // The model works on *cursor_, so it must go first. Members would be destroyed in this order
  // anyway, being declared the other way round; the explicit resets keep it so if the declarations
  // are moved. The grid is a child widget and goes later, in the QWidget destructor; Qt's views
  // cope with a model that is destroyed before them.
  ~wmodify() override {
    model_.reset();
    cursor_.reset();
  }

 private:
  std::optional<xbase::Cursor> cursor_;
  std::unique_ptr<CursorModel> model_;
};

// The room the message has at the designed width, beside the captions and
// inside the margins: a longer message widens the window.
constexpr int kCaptionRoom = 120;

void notice(const QString& text, QWidget* parent, int timeout_ms) {
  tell(text, brand::quellax, Icon::none, timeout_ms, parent);
}

}  // namespace

service::service(const QString& place, int number, const QString& message, const FtpLogin& login,
                 QWidget* parent)
    : QDialog(parent), ftp_(std::make_unique<FtpClient>(login)) {
  setObjectName("service");
  setWindowTitle(QStringLiteral("오류가 발견되었습니다."));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);

  // The report and the panel below it keep their places; the window's
  // height decides how much of them shows.
  content_ = new QWidget(this);
  content_->setObjectName("content");
  auto* outer = new QVBoxLayout(content_);
  outer->setContentsMargins(12, 8, 12, 8);
  outer->setSpacing(0);
  auto* report = new QWidget;
  outer->addWidget(report);
  auto* layout = new QVBoxLayout(report);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->setSpacing(6);
  auto* heading = new QLabel(QStringLiteral("프로그램 실행중 오류가 발생하였습니다."));
  QFont f = heading->font();
  f.setBold(true);
  f.setPixelSize(15);
  heading->setFont(f);
  layout->addWidget(heading);
  layout->addWidget(new QLabel(QStringLiteral("Data를 주기적으로 백업받아 놓으면 자료손실을 방지합니다!!")));

  auto* grid = new QGridLayout;
  // The object name is what value_label searches for. The text can be selected with the mouse, so
  // that the user can copy the message.
  auto value = [](const QString& text, const char* name) {
    auto* l = new QLabel(text);
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
  };
  grid->addWidget(new QLabel(QStringLiteral("발생장소")), 0, 0);
  grid->addWidget(value(place, "place"), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("오류번호")), 1, 0);
  grid->addWidget(value(QString::number(number), "number"), 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("오류내용")), 2, 0);
  QLabel* message_label = value(message, "message");
  grid->addWidget(message_label, 2, 1);
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  layout->addWidget(new QLabel(QStringLiteral("Brenholt에 내용을 문의하십시오.(02-555-0190)")));

  auto make_button = [this](const QString& text, const char* name) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in the path box would
    // then press one of them.
    b->setAutoDefault(false);
    return b;
  };
  auto* buttons = new QHBoxLayout;
  QPushButton* support = make_button(QStringLiteral("A/S 받기"), "support");
  QPushButton* structure = make_button(QStringLiteral("구조보기"), "structure");
  QPushButton* quit = make_button(QStringLiteral("프로그램 종료"), "quit");
  buttons->addWidget(support);
  buttons->addWidget(structure);
  buttons->addStretch();
  buttons->addWidget(quit);
  // The report gets a fixed height further down; this stretch takes up the spare room and keeps
  // the buttons at its lower edge.
  layout->addStretch();
  layout->addLayout(buttons);

  // The remote support panel, below the report; the window's height shows it.
  auto* panel = new QWidget;
  panel->setObjectName("panel");
  auto* p = new QGridLayout(panel);
  p->setContentsMargins(0, 16, 0, 0);
  p->addWidget(new QLabel(QStringLiteral("사용경로")), 0, 0);
  path_ = new QLineEdit;
  path_->setObjectName("path");
  p->addWidget(path_, 0, 1, 1, 3);
  QPushButton* pick = make_button(QStringLiteral("..."), "pick");
  pick->setFixedWidth(32);
  p->addWidget(pick, 0, 4);
  slot_ = new QSpinBox;
  slot_->setObjectName("slot");
  slot_->setRange(1, 99);
  slot_->setValue(1);
  p->addWidget(slot_, 1, 0);
  QPushButton* send = make_button(QStringLiteral("File보내기"), "send");
  QPushButton* receive = make_button(QStringLiteral("File받기"), "receive");
  QPushButton* remove = make_button(QStringLiteral("File삭제"), "delete");
  p->addWidget(send, 1, 1);
  p->addWidget(receive, 1, 2);
  p->addWidget(remove, 1, 3);
  outer->addWidget(panel);
  outer->addStretch();

  connect(support, &QPushButton::clicked, this, &service::show_panel);
  connect(structure, &QPushButton::clicked, this, &service::show_structure);
  connect(pick, &QPushButton::clicked, this, &service::pick_file);
  connect(send, &QPushButton::clicked, this, &service::send_file);
  connect(receive, &QPushButton::clicked, this, &service::receive_file);
  connect(remove, &QPushButton::clicked, this, &service::delete_file);
  // close() only schedules the deletion of a window with WA_DeleteOnClose, so the rest of the
  // handler still runs on a live object. oapp() is nullptr outside the run of the application
  // object, hence the test.
  connect(quit, &QPushButton::clicked, this, [this] {
    close();
    if (main_app* app = oapp()) app->end_loop();
  });

  connect(ftp_.get(), &FtpClient::finished, this, [this](const FtpCommand& c) {
    notice(QStringLiteral("File [") + c.local +
               (c.verb == FtpCommand::Verb::put ? QStringLiteral("]를 전송하였습니다.")
                                                : QStringLiteral("]를 수신받았습니다.")),
           this, 3000);
  });
  connect(ftp_.get(), &FtpClient::error, this, [this](int number, const QString& method, int line) {
    notice(QStringLiteral("통신실패[") + QString::number(number) + QLatin1Char('/') + method + QLatin1Char('/') +
               QString::number(line),
           this, 0);
  });

  // 215 pixels show the report only; a long message widens the window so
  // that it is read whole (up to the screen's width, then it wraps), and a
  // message of several lines (the technical detail below the Korean text)
  // makes the report as much taller.
  int width = kDesignedWidth;
  // Measured before wrapping is switched on, so this is the full width of the longest line.
  int message_width = message_label->sizeHint().width();
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  // Leaves 40 pixels of the screen free. On a screen 1920 wide, widest is 1880: a message of 1000
  // pixels gives a window of 1120, while one of 2000 is wrapped at 1760 and gives a window of
  // 1880.
  const int widest = screen ? screen->availableGeometry().width() - 40 : 1200;
  if (message_width + kCaptionRoom > widest) {
    message_label->setWordWrap(true);
    message_width = widest - kCaptionRoom;
    // Fixed to the same width that heightForWidth is asked about below, so that the computed
    // height fits the wrapped text.
    message_label->setFixedWidth(message_width);
  }
  if (message_width > kDesignedWidth - kCaptionRoom) width = message_width + kCaptionRoom;
  const int one_line = message_label->fontMetrics().height();
  const int lines_height = message_label->wordWrap() ? message_label->heightForWidth(message_width)
                                                     : message_label->sizeHint().height();
  // The designed height already holds one line, so only the lines beyond it count. With lines of
  // 16 pixels, a message 48 high adds 32: the report becomes 239 and the window 247.
  extra_height_ = std::max(0, lines_height - one_line);
  // The 8 is the top margin of the outer layout. Margin and report together fill the window
  // exactly, so the panel begins just below its lower edge.
  report->setFixedHeight(kReportHeight - 8 + extra_height_);
  resize(width, kReportHeight + extra_height_);
  centre(this);
}

void service::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // content_ is in no layout of the window, so it is placed by hand. It follows the window's
  // width, but its height is never less than report and panel need; a lower window cuts the panel
  // off instead of squeezing it.
  content_->setGeometry(0, 0, width(), std::max(kPanelHeight + extra_height_, content_->sizeHint().height()));
}

// Defined here and not in the header, where FtpClient is only declared: destroying the unique_ptr
// needs the complete type.
service::~service() = default;

// Searches all descendants for the name given in make_button, such as "send" or "delete"; an
// unknown name gives nullptr.
QPushButton* service::button(const char* name) const { return findChild<QPushButton*>(QLatin1String(name)); }
QLabel* service::value_label(const char* name) const { return findChild<QLabel*>(QLatin1String(name)); }

// Only paths set through here are cut; text typed into the box is used by the buttons as it
// stands.
void service::set_path(const QString& path) { path_->setText(cut_support_path(path)); }

// Changes the height alone, so a window widened for a long message stays wide.
void service::show_panel() { resize(width(), kPanelHeight + extra_height_); }

void service::pick_file() {
  const QString chosen = QFileDialog::getOpenFileName(this, QString(), QDir::currentPath());
  if (chosen.isEmpty()) return;
  // Separators and case are made uniform before set_path looks for the part to cut. A cancelled
  // dialog has returned above and leaves the box as it was.
  set_path(QDir::toNativeSeparators(chosen).toLower());
}

void service::send_file() {
  const QString path = path_->text();
  if (path.isEmpty()) return;
  const auto command = send_command(path, slot_->value());
  // No command can be made from this path and slot: nothing is sent, and last_command_ keeps its
  // former value.
  if (!command) return;
  last_command_ = command->text();
  ftp_->execute(*command);
}

void service::receive_file() {
  const QString path = path_->text();
  if (path.isEmpty()) return;
  const auto command = receive_command(path, slot_->value());
  if (!command) return;
  last_command_ = command->text();
  // The result is not known here; it arrives through the finished and error signals connected in
  // the constructor.
  ftp_->execute(*command);
}

void service::delete_file() {
  const QString path = path_->text();
  if (path.isEmpty()) return;
  const QString file = local_file(path);
  // Deletes on this computer, not on the server. A path that is missing or names a folder ends
  // here, before the user is asked.
  if (!QFileInfo(file).isFile()) return;
  if (!confirm(QStringLiteral("File [") + path + QStringLiteral("]를 삭제할까요?"), brand::quellax, Icon::question, this))
    return;
  if (!QFile::remove(file)) return;
  notice(QStringLiteral("File [") + path + QStringLiteral("]를 삭제하였습니다."), this, 3000);
}

void service::show_structure() {
  const QString path = path_->text();
  const QString file = local_file(path);
  const bool table = !path.isEmpty() && file.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive) &&
                     QFileInfo(file).isFile();
  // Anything but an existing .dbf file is passed on as an empty name, which makes wmodify show its
  // label. The ending is compared without regard to case.
  auto* w = new wmodify(table ? QFileInfo(file).absoluteFilePath() : QString());
  w->show();
  w->raise();
}

QWidget* show_error_report(const QString& place, int number, const QString& message) {
  QPointer<QWidget>& global = screens().service;
  if (global) {
    QWidget* old = global.data();
    old->close();
    // close() would leave the old window waiting for the event loop to delete it. Deleting it at
    // once empties the global before the new report is stored there; the plain pointer is taken
    // first because the QPointer clears itself.
    delete old;
  }
  auto* w = new service(place, number, message, support_login());
  global = w;
  w->show();
  return w;
}

}  // namespace velmo
