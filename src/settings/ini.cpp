#include "ini.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QThread>

#include <string_view>
#include <vector>

#include "common/cp949.h"

namespace velmo::ini {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string_view view(const QByteArray& b) { return std::string_view(b.constData(), size_t(b.size())); }

enum class Kind { other, section, key };

struct Line {
  size_t begin = 0;  // first byte of the line's text
  size_t end = 0;    // one past its last byte, line end excluded
  size_t next = 0;   // where the next line starts
  bool terminated = false;
  Kind kind = Kind::other;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // the key's value, trimmed ("" without "=")
};

std::vector<Line> parse(std::string_view text) {
  std::vector<Line> lines;
  size_t pos = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;  // a UTF-8 mark before the first line
  while (pos < text.size()) {
    Line l;
    l.begin = pos;
    // A line ends at LF, CR LF or a lone CR.
    const size_t eol = text.find_first_of("\r\n", pos);
    l.terminated = eol != std::string_view::npos;
    l.end = l.terminated ? eol : text.size();
    l.next = !l.terminated ? text.size() : (text.substr(eol, 2) == "\r\n" ? eol + 2 : eol + 1);
    const std::string_view content = trim(text.substr(l.begin, l.end - l.begin));
    const size_t close = content.find(']');
    if (!content.empty() && content[0] == '[' && close != std::string_view::npos) {
      l.kind = Kind::section;
      l.name = trim(content.substr(1, close - 1));
    } else if (!content.empty() && content[0] != ';') {
      const size_t eq = content.find('=');
      l.name = trim(content.substr(0, eq));
      if (eq != std::string_view::npos) l.value = trim(content.substr(eq + 1));
      l.kind = l.name.empty() ? Kind::other : Kind::key;
    }
    lines.push_back(l);
    pos = l.next;
  }
  return lines;
}

struct Found {
  long section = -1;  // first line of the first matching section
  long key = -1;      // the key's line in the first matching section that holds it
};

// Only the first occurrence of a section counts, as with the Windows
// functions; lines before the first section header form the section "".
Found find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Found f;
  bool inside = section.empty();
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (l.kind == Kind::section) {
      if (inside) return f;
      inside = cp949::equal_ignoring_case(l.name, section);
      if (inside) f.section = long(i);
    } else if (inside && l.kind == Kind::key && cp949::equal_ignoring_case(l.name, key)) {
      f.key = long(i);
      return f;
    }
  }
  return f;
}

bool has_any(std::string_view s, std::string_view chars) { return s.find_first_of(chars) != std::string_view::npos; }

QByteArray until_nul(const QByteArray& b) {
  const qsizetype nul = b.indexOf('\0');
  return nul < 0 ? b : b.left(nul);
}

}  // namespace

QByteArray read(const QString& file, const QByteArray& section, const QByteArray& key, int capacity) {
  if (capacity <= 1) return {};
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray text = f.readAll();
  const std::vector<Line> lines = parse(view(text));
  const Found found = find(lines, trim(view(until_nul(section))), trim(view(until_nul(key))));
  if (found.key < 0) return {};
  std::string_view value = lines[size_t(found.key)].value;
  const size_t nul = value.find('\0');
  if (nul != std::string_view::npos) value = value.substr(0, nul);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  const int keep = cp949::fit(value, capacity - 1);
  return QByteArray(value.data(), keep);
}

bool write(const QString& file, const QByteArray& section_in, const QByteArray& key_in, const QByteArray& value_in) {
  const QByteArray section(trim(view(section_in)).data(), qsizetype(trim(view(section_in)).size()));
  const QByteArray key(trim(view(key_in)).data(), qsizetype(trim(view(key_in)).size()));
  if (section.isEmpty() || key.isEmpty()) return false;
  if (has_any(view(section), std::string_view("\r\n]\0", 4))) return false;
  if (has_any(view(key), std::string_view("\r\n=\0", 4)) || key[0] == ';' || key[0] == '[') return false;
  QByteArray value = until_nul(value_in);
  value.replace('\r', ' ').replace('\n', ' ');
  // Blanks before a value are dropped, blanks after it kept (as the Windows
  // functions write it; a read trims both).
  while (!value.isEmpty() && blank(value.front())) value.remove(0, 1);

  const QFileInfo info(file);
  QLockFile lock(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock"));
  lock.setStaleLockTime(10000);
  // Without the lock after a few seconds the write goes ahead anyway: a lost
  // race is the lesser harm than a setting that is never stored.
  const bool locked = lock.tryLock(3000);

  QByteArray text;
  if (info.exists()) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return false;
    text = in.readAll();
    if (in.error() != QFileDevice::NoError) return false;
  }
  const std::string_view t = view(text);
  const std::vector<Line> lines = parse(t);
  const QByteArray eol = (text.contains('\n') && !text.contains("\r\n")) ? QByteArray("\n") : QByteArray("\r\n");
  const Found found = find(lines, view(section), view(key));

  QByteArray out;
  if (found.key >= 0) {
    const Line& l = lines[size_t(found.key)];
    out = text.left(qsizetype(l.begin)) + QByteArray(l.name.data(), qsizetype(l.name.size())) + '=' + value +
          text.mid(qsizetype(l.end));
  } else if (found.section >= 0) {
    // After the section's last key (or its header), before the blank lines
    // and comments that lead to the next section.
    size_t after = size_t(found.section);
    for (size_t i = after + 1; i < lines.size() && lines[i].kind != Kind::section; ++i) {
      if (lines[i].kind == Kind::key) after = i;
    }
    const Line& l = lines[after];
    out = text.left(qsizetype(l.next)) + (l.terminated ? QByteArray() : eol) + key + '=' + value + eol +
          text.mid(qsizetype(l.next));
  } else {
    out = text;
    if (!lines.empty() && !lines.back().terminated) out += eol;
    out += '[' + section + ']' + eol + key + '=' + value + eol;
  }
  if (out == text && info.exists()) return true;

  bool written = false;
  for (int attempt = 0; attempt < 3 && !written; ++attempt) {
    if (attempt > 0) QThread::msleep(100);  // another workstation may hold the file open for a moment
    QSaveFile save(file);
    if (!save.open(QIODevice::WriteOnly)) continue;
    if (save.write(out) != out.size()) {
      save.cancelWriting();
      continue;
    }
    written = save.commit();
  }
  if (locked) lock.unlock();
  return written;
}

}  // namespace velmo::ini
