// The preview of a report: pages on screen, with printing and saving as a
// PDF file from its tool bar. Closing it ends the job.
#pragma once

#include <QDialog>

class QPrinter;
class QPrintPreviewWidget;
class QLabel;

namespace velmo::printprogram {

class Report;

class PreviewWindow : public QDialog {
  Q_OBJECT
 public:
  PreviewWindow(const Report& report, QPrinter& printer, QWidget* parent = nullptr);

  QPrintPreviewWidget* view() const { return view_; }

 public slots:
  void print();
  void save_pdf();
  // "CSV로 저장": asks for the file unless `path` is given.
  void save_csv(QString path = {});

 private:
  void update_page_label();

  const Report& report_;
  QPrinter& printer_;
  QPrintPreviewWidget* view_ = nullptr;
  QLabel* page_label_ = nullptr;
};

}  // namespace velmo::printprogram
