// velmo::ini against the Windows private-profile functions: every case of
// ini_cases.h gives the line the Windows functions gave (kept in
// ini_windows_results.txt, checked again under Wine by ini_probe), except
// the few listed in kOwnWay, where the INI layer keeps its own, sounder
// result on purpose.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <string>

#include "ini_cases.h"
#include "settings/ini.h"

namespace {

// One result that is expected to differ from Windows. The line is a whole report line, case name
// and result mark included, because the test compares it with the full text that run() returns.
struct OwnWay {
  const char* line;  // what velmo::ini gives instead
  const char* why;
};

// Where the INI layer does not follow the Windows functions.
const std::map<std::string, OwnWay> kOwnWay = {
    {"read_cut_inside_syllable",
     {"read_cut_inside_syllable: 3 \"a\\xB0\\xA1\"",
      "a cut never leaves part of a double-byte character (the Windows functions leave a stray byte)"}},
    {"write_creates_section_after_blank_line",
     {"write_creates_section_after_blank_line: 1 \"[Other]\\r\\nA=1\\r\\n\\r\\n[ThisShop]\\r\\nID=42\\r\\n\"",
      "other lines, blank lines among them, stay as they were"}},
    {"write_creates_key_before_blank_line",
     {"write_creates_key_before_blank_line: 1 \"[ThisShop]\\r\\nName1=x\\r\\nID=42\\r\\n\\r\\n[Other]\\r\\nA=1\\r\\n\"",
      "other lines, blank lines among them, stay as they were"}},
    {"write_keeps_blanks_of_other_lines",
     {"write_keeps_blanks_of_other_lines: 1 \"[S]\\r\\n  A = 1 \\r\\nK=2\\r\\n\"", "other lines stay as they were"}},
    {"write_lf_file_new_key",
     {"write_lf_file_new_key: 1 \"[S]\\nA=1\\nK=2\\n\"", "a file keeps its line ends"}},
    {"write_lf_file_new_section",
     {"write_lf_file_new_section: 1 \"[S]\\nA=1\\n[T]\\nK=2\\n\"", "a file keeps its line ends"}},
    {"write_blanks_around_names",
     {"write_blanks_around_names: 1 \"[S]\\r\\nK=1\\r\\n\"",
      "blanks around a key name are no part of it (the Windows functions keep the trailing ones)"}},
};

// Loads the kept results as a map from case name to its whole line. The name is the text before
// the first ": ", so later colons inside a value do no harm. A file that cannot be opened gives an
// empty map, which the test reports before it runs a case.
std::map<std::string, std::string> windows_lines() {
  std::map<std::string, std::string> lines;
  QFile f(QStringLiteral(VELMO_TEST_SOURCE_DIR "/tests/settings/ini_windows_results.txt"));
  if (!f.open(QIODevice::ReadOnly)) return lines;
  for (QByteArray line : f.readAll().split('\n')) {
    // A results file checked out with CRLF line ends would otherwise keep a CR on each line, and
    // no comparison could match.
    if (line.endsWith('\r')) line.chop(1);
    const qsizetype colon = line.indexOf(": ");
    // Blank lines and lines without a name before the colon are skipped, so the empty piece after
    // the last line end makes no entry.
    if (colon > 0) lines[line.left(colon).toStdString()] = line.toStdString();
  }
  return lines;
}

// Runs one case on a file named after it, so cases in the same folder do not see each other's
// data. When the case has no file text nothing is laid out, and the operation meets a missing
// file.
std::string run(const inicases::Case& c, const QString& dir) {
  const QString file = dir + u'/' + QLatin1String(c.name) + QStringLiteral(".ini");
  if (c.file) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) return "cannot lay out the file";
    f.write(c.file);
  }
  if (c.op == inicases::Op::read) {
    const QByteArray v = velmo::ini::read(file, c.section, c.key, c.capacity);
    return inicases::read_line(c, long(v.size()), std::string_view(v.constData(), size_t(v.size())));
  }
  const bool ok = velmo::ini::write(file, c.section, c.key, c.value);
  QFile f(file);
  // No file to open after the write is reported as a null text, which is distinct from a file that
  // is there but empty.
  if (!f.open(QIODevice::ReadOnly)) return inicases::write_line(c, ok, nullptr);
  const std::string after = f.readAll().toStdString();
  return inicases::write_line(c, ok, &after);
}

// Stops at the first case without a kept result, since there is nothing to compare it with, but
// goes on after a plain mismatch, so one run lists the cases that differ.
TEST(settings_IniAgainstWindows, EveryCaseGivesWhatTheWindowsFunctionsGive) {
  const std::map<std::string, std::string> windows = windows_lines();
  ASSERT_FALSE(windows.empty()) << "ini_windows_results.txt is missing";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const inicases::Case& c : inicases::kCases) {
    SCOPED_TRACE(c.name);
    const auto kept = windows.find(c.name);
    ASSERT_NE(kept, windows.end()) << "no Windows result kept for this case";
    const std::string ours = run(c, dir.path());
    const auto own = kOwnWay.find(c.name);
    if (own == kOwnWay.end()) {
      EXPECT_EQ(ours, kept->second);
    } else {
      EXPECT_EQ(ours, own->second.line) << own->second.why;
      // Guards the exception list itself: once the result equals the Windows line, the entry no
      // longer describes a difference and has to go.
      EXPECT_NE(ours, kept->second) << "now the same as Windows: drop it from kOwnWay";
    }
  }
  // A misspelt name in kOwnWay would never be found by the loop above and would go unnoticed, so
  // each name must occur among the kept results.
  for (const auto& [name, own] : kOwnWay) {
    EXPECT_TRUE(windows.count(name)) << name << " in kOwnWay is no case";
  }
}

}  // namespace
