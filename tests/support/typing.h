// Typing real text into a widget as a desk's keyboard delivers it: Hangul
// syllables as the input method commits them, every other character as a
// key press carrying its text (a character outside the basic plane, an
// emoji, in one press). QTest::keyClicks takes Latin-1 only.
#pragma once

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace velmo::testing {

inline void type_text(QWidget* w, const QString& text) {
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString one = text.mid(i, n);
    i += n;
    const char16_t c = one.at(0).unicode();
    if (n == 1 && c >= 0xAC00 && c <= 0xD7A3) {
      QInputMethodEvent composing(one, {});
      QApplication::sendEvent(w, &composing);
      QInputMethodEvent commit;
      commit.setCommitString(one);
      QApplication::sendEvent(w, &commit);
      continue;
    }
    const int key = (c >= 'a' && c <= 'z') ? Qt::Key_A + (c - 'a') : (c < 0x80 ? int(QChar(c).toUpper().unicode()) : Qt::Key_unknown);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, one);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, one);
    QApplication::sendEvent(w, &release);
  }
}

}  // namespace velmo::testing
