/*
 * Tests that Windows-style paths are mapped into a folder tree under a drive root. Each fixture
 * test points VARNEL_DRIVE_ROOT at a fresh temporary folder, so mapped paths are compared against
 * that folder. The tests cover four things: how drive letters and separators are rewritten and
 * matched to existing folders; where the root defaults to when the variable is unset; how the
 * program's name and folder come from overrides, the environment or the executable; and that
 * FileSystemObject goes through the same mapping.
 */
#include "platform/files/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files/scripting_fso.h"
#include "support/temp_dir.h"

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;

class PathsTest : public ::testing::Test {
 protected:
  // setenv's last argument 1 replaces any value the environment already has, so every MapPath call
  // in these tests lands under root_.
  void SetUp() override { setenv("VARNEL_DRIVE_ROOT", root_.str().c_str(), 1); }
  testing::TempDir root_;
};

// Both "c:" and "C:" become the first component "c", and backslashes and slashes are accepted
// alike, even mixed in one path.
TEST_F(PathsTest, DriveLetterMapsUnderRootWithEitherSlash) {
  EXPECT_EQ(MapPath("c:\\front\\Borkel.mdb"), root_.str() + "/c/front/Borkel.mdb");
  EXPECT_EQ(MapPath("C:/front/Borkel.mdb"), root_.str() + "/c/front/Borkel.mdb");
  EXPECT_EQ(MapPath("c:/front\\rewrite/rewrite.mdb"), root_.str() + "/c/front/rewrite/rewrite.mdb");
}

TEST_F(PathsTest, ExistingComponentsResolveWithoutRegardToCase) {
  fs::create_directories(root_ / "c/front/Borkel2");
  testing::WriteFileBytes(root_ / "c/front/Borkel2/Data.MDB", "x");
  // Each component that exists is given back in its on-disk spelling: FRONT becomes front, borkel2
  // becomes Borkel2, data.mdb becomes Data.MDB.
  EXPECT_EQ(MapPath("c:\\FRONT\\borkel2\\data.mdb"), root_.str() + "/c/front/Borkel2/Data.MDB");
  // a missing component is kept as written
  EXPECT_EQ(MapPath("c:\\front\\borkel2\\New.txt"), root_.str() + "/c/front/Borkel2/New.txt");
}

TEST_F(PathsTest, LocalPathsKeepTheirRootAndTakeBackslashes) {
  fs::create_directories(root_ / "Prog");
  // A path already under the root is not put under a drive letter. The backslash after "prog"
  // still splits components, and "prog" resolves to the existing "Prog".
  EXPECT_EQ(MapPath(root_.str() + "/prog\\BrontalPro.ini"), root_.str() + "/Prog/BrontalPro.ini");
}

TEST_F(PathsTest, DefaultRootFollowsXdgDataHome) {
  // The root falls back first to XDG_DATA_HOME followed by "/varnel/drives". Without that variable
  // it falls back to HOME followed by "/.local/share/varnel/drives".
  unsetenv("VARNEL_DRIVE_ROOT");
  setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(DriveRoot(), "/srv/data/varnel/drives");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/shop", 1);
  EXPECT_EQ(DriveRoot(), "/home/shop/.local/share/varnel/drives");
}

TEST(ProgramIdentity, ExeNameIsTheFileNameWithoutExtension) {
  // Without an override, the name is derived from the running test binary.
  EXPECT_EQ(ExeName(), "test_platform");
  OverrideExeName("Galdrin");
  EXPECT_EQ(ExeName(), "Galdrin");
  OverrideExeName("");
}

// VARNEL_PROGRAM_FOLDER moves the program folder away from the executable;
// the running program's file is then the executable itself. A program of the
// build tree is not an installed one.
TEST(ProgramIdentity, ProgramFolderFromTheEnvironment) {
  const std::string previous = ProgramFolder();
  const fs::path exe = ExecutablePath();
  // The folder set for tests is saved in previous and cleared here. The folder then comes from the
  // executable's parent, and the program file is that folder joined with the executable name.
  OverrideProgramFolder("");
  EXPECT_EQ(ProgramFolder(), exe.parent_path().string());
  EXPECT_EQ(ProgramFile(), (exe.parent_path() / "test_platform").string());
  EXPECT_FALSE(RunningInstalled());

  // With no override, the environment variable decides the folder, and ProgramFile becomes the
  // executable's own path.
  setenv("VARNEL_PROGRAM_FOLDER", "/srv/shop/program", 1);
  EXPECT_EQ(ProgramFolder(), "/srv/shop/program");
  EXPECT_EQ(ProgramFile(), exe.string());
  unsetenv("VARNEL_PROGRAM_FOLDER");
  // Restoring the saved override also checks precedence: it wins even while the variable is set
  // again.
  OverrideProgramFolder(previous);
  // The folder set for tests wins over the environment.
  setenv("VARNEL_PROGRAM_FOLDER", "/srv/shop/program", 1);
  EXPECT_EQ(ProgramFolder(), previous);
  EXPECT_EQ(ProgramFile(), previous + "/test_platform");
  unsetenv("VARNEL_PROGRAM_FOLDER");
}

// The "folder.mdb" directory must not count as a file. Deleting with a different case and slash
// style still finds Borkel.mdb, and deleting it a second time throws.
TEST_F(PathsTest, FileExistsOnlyForRegularFiles) {
  fs::create_directories(root_ / "c/front/folder.mdb");
  testing::WriteFileBytes(root_ / "c/front/Borkel.mdb", "x");
  FileSystemObject fso;
  EXPECT_TRUE(fso.FileExists("c:\\front\\borkel.mdb"));
  EXPECT_FALSE(fso.FileExists("c:\\front\\folder.mdb"));
  EXPECT_FALSE(fso.FileExists("c:\\front\\missing.mdb"));
  fso.DeleteFile("C:/Front/Borkel.mdb");
  EXPECT_FALSE(fs::exists(root_ / "c/front/Borkel.mdb"));
  EXPECT_THROW(fso.DeleteFile("c:\\front\\Borkel.mdb"), std::exception);
}

}  // namespace
}  // namespace varnel::platform
