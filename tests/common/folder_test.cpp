// The program folder and the resolution of the system's relative paths.
#include <gtest/gtest.h>

#include "print_qt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/program_folder.h"

namespace {

// The same folder can be spelled in two ways when a symbolic link lies on the way to it, so both
// sides are resolved before they are compared. Qt gives an empty text for a path that doesn't
// exist, so this is for existing paths only.
QString canonical(const QString& p) { return QFileInfo(p).canonicalFilePath(); }

class common_ProgramFolder : public ::testing::Test {
 protected:
  // The working folder is noted first, because set_program_folder() changes it for the whole
  // process.
  void SetUp() override {
    saved_ = QDir::currentPath();
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("basedata")));
    ASSERT_TRUE(velmo::set_program_folder(dir_.path()));
  }
  // Runs before dir_ is destroyed, so the process has already left the temporary folder when that
  // is removed. Some systems refuse to remove a folder that is in use as the current one.
  void TearDown() override { QDir::setCurrent(saved_); }

  QTemporaryDir dir_;
  QString saved_;
};

TEST_F(common_ProgramFolder, BackslashesAreFolderSeparators) {
  const QString p = velmo::path(QStringLiteral("basedata\\member1.dbf"));
  EXPECT_EQ(p, velmo::program_folder() + QStringLiteral("/basedata/member1.dbf"));
  EXPECT_EQ(velmo::program_path({QStringLiteral("basedata"), QStringLiteral("member1.dbf")}), p);
  // A separator at the end of a part must not lead to a doubled one in the result.
  EXPECT_EQ(velmo::program_path({QStringLiteral("basedata\\"), QStringLiteral("member1.dbf")}), p);
  EXPECT_EQ(velmo::program_path("basedata", "member1.dbf"), p);
  EXPECT_EQ(velmo::program_path(QStringLiteral("backup"), "basedata", "member1.dbf"),
            velmo::program_folder() + QStringLiteral("/backup/basedata/member1.dbf"));
  // An empty path means the program folder itself, with no slash added.
  EXPECT_EQ(velmo::path(QString()), velmo::program_folder());

  // A real file made through the path is where the folder says.
  QFile f(p);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_TRUE(QFileInfo::exists(dir_.path() + QStringLiteral("/basedata/member1.dbf")));
}

TEST_F(common_ProgramFolder, TheFolderIsMadeCurrent) {
  EXPECT_EQ(canonical(QDir::currentPath()), canonical(dir_.path()));
  // A plain relative open lands in the program folder as well.
  QFile f(QStringLiteral("config.ini"));
  // The name goes to the system without velmo::path(), so it's found through the process's working
  // folder.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_TRUE(QFileInfo::exists(velmo::path(QStringLiteral("config.ini"))));
}

TEST_F(common_ProgramFolder, AbsolutePathsStayWhereTheyPoint) {
  QTemporaryDir other;
  const QString abs = other.path() + QStringLiteral("/x.dbf");
  // Joining would put the program folder in front of a path that is already complete.
  EXPECT_EQ(velmo::path(abs), abs);
}

TEST_F(common_ProgramFolder, AMissingFolderIsRefusedAndTheOldOneKept) {
  const QString before = velmo::program_folder();
  // The refused call must leave the folder set in SetUp() in force, so that later paths still
  // resolve.
  EXPECT_FALSE(velmo::set_program_folder(dir_.path() + QStringLiteral("/no/such/folder")));
  EXPECT_EQ(velmo::program_folder(), before);
}

TEST_F(common_ProgramFolder, TheRunningProgramsFolderIsEntered) {
  // QCoreApplication keeps references to argc and argv, so both are declared before it and outlive
  // it. applicationDirPath() needs the application object to exist.
  int argc = 1;
  char name[] = "folder_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  ASSERT_TRUE(velmo::enter_program_folder());
  EXPECT_EQ(canonical(velmo::program_folder()), canonical(QCoreApplication::applicationDirPath()));
  EXPECT_EQ(canonical(QDir::currentPath()), canonical(QCoreApplication::applicationDirPath()));
}

}  // namespace
