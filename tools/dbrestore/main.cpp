// dbrestore DIR            lists the backup generations of the program folder DIR
// dbrestore DIR backup     brings the data back from DIR/backup
// dbrestore DIR yyyy.mm.dd brings it back from that generation
// Each table is copied beside its live file, checked and renamed over it;
// nothing changes while another workstation has the data open.
#include <cstdio>
#include <string>

#include "datastore/check/backup.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: dbrestore DIR [backup | yyyy.mm.dd]\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (argc == 2) {
    std::printf("backup\n");
    for (const std::string& g : velmo::dbcheck::backup_generations(dir)) std::printf("%s\n", g.c_str());
    return 0;
  }
  const std::string which = argv[2] == std::string("backup") ? std::string() : std::string(argv[2]);
  const velmo::dbcheck::BackupResult r = velmo::dbcheck::restore_backup(dir, which);
  for (const std::string& f : r.copied) std::printf("restored %s\n", f.c_str());
  if (!r.ok()) {
    std::fprintf(stderr, "%s", r.korean_report().c_str());
    return 1;
  }
  return 0;
}
