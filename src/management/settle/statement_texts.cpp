/*
 * Builds the title strings from the screen's captions, dates and bounds; each function depends
 * only on its arguments and touches no shared state.
 */
#include "statement_texts.h"

#include "common/numbers.h"

namespace velmo::settle {

QString heading_text(const QString& report_kind, const QString& list_choice, const QString& sales_choice) {
  return report_kind + QLatin1Char('(') + list_choice + QLatin1Char(':') + sales_choice + QLatin1Char(')');
}

QString period_text(bool from_shown, const QString& from, bool to_shown, const QString& to) {
  // The from-date box governs both dates: while it is hidden, a shown to-date is left out too.
  if (!from_shown) return {};
  QString text = QStringLiteral("기간:") + from;
  if (to_shown) text += QLatin1Char('~') + to;
  return text;
}

QString bounds_text(const QString& list_choice, const Bounds& bounds) {
  const auto amount = [](double v) { return velmo::format_picture(v, "@(Z 999,999,999").trimmed(); };
  QString text;
  if (bounds.has_upper()) text = list_choice + QLatin1Char(':') + amount(bounds.upper) + QStringLiteral("이하");
  if (bounds.has_lower()) {
    // Without an upper bound the list choice is still unwritten here.
    text += text.isEmpty() ? list_choice + QLatin1Char(':') : QStringLiteral("~");
    text += amount(bounds.lower) + QStringLiteral("이상");
  }
  return text;
}

}  // namespace velmo::settle
