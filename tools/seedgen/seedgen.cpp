// velmo_seedgen: makes the shipped tables and files of the program folder
// from the readable sources in data/. Run by the build (data/CMakeLists.txt).
//
//   velmo_seedgen table <menulist|expmoney|posddds> <source.tsv> <out-dir>
//   velmo_seedgen hancode <out-dir>
//   velmo_seedgen ini <source.ini> <out.ini>
//
// Every problem in a source is printed as "file:line: message" and makes the
// run fail; what a failed run had written is removed, so the build never
// goes on with half a seed.
#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "datastore/catalogue/catalogue.h"
#include "seedsrc.h"

namespace {

namespace fs = std::filesystem;
using namespace velmo;

bool read_file(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

void remove_table_files(const catalogue::TableDef& def, const std::string& dir) {
  std::error_code ec;
  for (const auto& ext : def.file_extensions()) fs::remove(fs::path(dir) / (def.name + ext), ec);
}

int report(const std::vector<std::string>& problems) {
  for (const auto& p : problems) std::cerr << p << "\n";
  return problems.empty() ? 0 : 1;
}

int make_table(const catalogue::TableDef& def, const seedgen::Seed& seed, const std::string& dir) {
  if (!seed.ok()) return report(seed.problems);
  const xbase::Status s = seedgen::write_table(def, seed.rows, dir);
  if (!s.ok()) {
    remove_table_files(def, dir);
    std::cerr << def.name << ": " << s.to_string() << "\n";
    return 1;
  }
  std::cout << (fs::path(dir) / (def.name + ".dbf")).string() << ": " << seed.rows.size() << " rows\n";
  return 0;
}

int usage() {
  std::cerr << "usage: velmo_seedgen table <menulist|expmoney|posddds> <source.tsv> <out-dir>\n"
               "       velmo_seedgen hancode <out-dir>\n"
               "       velmo_seedgen ini <source.ini> <out.ini>\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the code page converters live in Qt Core
  if (argc < 3) return usage();
  const std::string what = argv[1];

  if (what == "table" && argc == 5) {
    const catalogue::TableDef* def = catalogue::find(argv[2]);
    std::string text;
    if (!def) return usage();
    if (!read_file(argv[3], &text)) {
      std::cerr << argv[3] << ": cannot read\n";
      return 1;
    }
    return make_table(*def, seedgen::read_source(def->name, text, argv[3]), argv[4]);
  }
  if (what == "hancode" && argc == 3) {
    return make_table(*catalogue::find("hancode"), seedgen::hancode_rows(), argv[2]);
  }
  if (what == "ini" && argc == 4) {
    std::string text;
    if (!read_file(argv[2], &text)) {
      std::cerr << argv[2] << ": cannot read\n";
      return 1;
    }
    std::vector<std::string> problems;
    const std::string out = seedgen::convert_ini(text, argv[2], &problems);
    if (!problems.empty()) return report(problems);
    std::error_code ec;
    fs::create_directories(fs::path(argv[3]).parent_path(), ec);
    std::ofstream f(argv[3], std::ios::binary | std::ios::trunc);
    f << out;
    f.close();
    if (!f) {
      fs::remove(argv[3], ec);
      std::cerr << argv[3] << ": cannot write\n";
      return 1;
    }
    return 0;
  }
  return usage();
}
