// The INI cases of ini_cases.h through GetPrivateProfileStringA and
// WritePrivateProfileStringA, as a Korean Windows (code page 949) runs them.
//
//   ini_probe print          one report line per case on stdout
//   ini_probe check FILE     the same, compared with the lines kept in FILE;
//                            exit 1 on the first difference
//
// Each case works on a file of its own in a fresh folder under the temporary
// folder, which is removed at the end.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ini_cases.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p, bool* exists) {
  std::ifstream in(p, std::ios::binary);
  *exists = bool(in);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string run(const inicases::Case& c, const fs::path& dir) {
  const fs::path file = dir / (std::string(c.name) + ".ini");
  if (c.file) {
    std::ofstream out(file, std::ios::binary);
    out << c.file;
  }
  const std::string path = file.string();
  if (c.op == inicases::Op::read) {
    std::vector<char> buf(size_t(c.capacity) + 8, '\x7F');
    const DWORD n = GetPrivateProfileStringA(c.section, c.key, "", buf.data(), DWORD(c.capacity), path.c_str());
    // What a caller reads: the bytes up to the first NUL.
    return inicases::read_line(c, long(n), std::string_view(buf.data(), std::strlen(buf.data())));
  }
  const BOOL ok = WritePrivateProfileStringA(c.section, c.key, c.value, path.c_str());
  // Wine, like Windows, may keep the file in a cache: have it written out.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
  bool exists = false;
  const std::string after = slurp(file, &exists);
  return inicases::write_line(c, ok != 0, exists ? &after : nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!(mode == "print" && argc == 2) && !(mode == "check" && argc == 3)) {
    std::fprintf(stderr, "usage: ini_probe print | ini_probe check FILE\n");
    return 2;
  }
  std::error_code ec;
  const fs::path dir = fs::temp_directory_path() / ("ini-probe-" + std::to_string(GetCurrentProcessId()));
  fs::remove_all(dir, ec);
  fs::create_directories(dir);

  std::map<std::string, std::string> kept;
  if (mode == "check") {
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "ini_probe: cannot read %s\n", argv[2]);
      return 2;
    }
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t colon = line.find(": ");
      if (colon != std::string::npos) kept[line.substr(0, colon)] = line;
    }
  }
  int differ = 0;
  for (const inicases::Case& c : inicases::kCases) {
    const std::string line = run(c, dir);
    if (mode == "print") {
      std::printf("%s\n", line.c_str());
    } else if (kept[c.name] != line) {
      std::printf("differs:\n  kept: %s\n  now:  %s\n", kept[c.name].c_str(), line.c_str());
      ++differ;
    }
  }
  fs::remove_all(dir, ec);
  if (mode == "check") std::printf("%d of %zu cases differ\n", differ, std::size(inicases::kCases));
  return differ ? 1 : 0;
}
