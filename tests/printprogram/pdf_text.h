// The text of a PDF file as pdftotext (poppler-utils) reads it, for tests
// that look at what krinp put on paper.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace velmo::testing {

inline bool have_pdftotext() { return !QStandardPaths::findExecutable("pdftotext").isEmpty(); }

// The text in reading order ("-layout" keeps a table row on one line).
// Empty when the file cannot be read.
inline QString pdf_text(const QString& path) {
  QProcess p;
  p.start("pdftotext", {"-layout", "-enc", "UTF-8", path, "-"});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// `text` without any white space: how far apart pdftotext sets two words
// depends on the font's metrics, not on what was printed. Qt's PDF writer
// maps the blank of some fonts (NanumGothic among them) to U+0001 in the
// text layer, so control characters count as blanks too.
inline QString squeezed(const QString& text) {
  QString out;
  for (QChar c : text)
    if (!c.isSpace() && c.unicode() >= 0x20) out += c;
  return out;
}

// True when the `needles` occur in `text` in this order, white space in
// either not counting.
inline bool in_order(const QString& text, const QStringList& needles, QString* missing = nullptr) {
  const QString flat = squeezed(text);
  qsizetype at = 0;
  for (const QString& needle : needles) {
    const QString n = squeezed(needle);
    const qsizetype found = flat.indexOf(n, at);
    if (found < 0) {
      if (missing) *missing = n;
      return false;
    }
    at = found + n.size();
  }
  return true;
}

}  // namespace velmo::testing
