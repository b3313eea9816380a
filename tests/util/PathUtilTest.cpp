//===- PathUtilTest.cpp - File name operations ----------------------------===//
#include "util/PathUtil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "factory/common/AssertionLog.h"
#include "zol/platform/module.h"

namespace zol::util {
namespace {

namespace fs = std::filesystem;

// Tests the path functions in two groups: those that work on the text of a name alone, and those
// that look at or change the file system. Assertions go to a shared log that is emptied before
// each test and compared as a whole list. Tests that need real files build on a second fixture,
// which gives each of them its own temporary folder. The project folder and the current folder are
// shared by the whole process, so a test that changes one puts the old value back before it ends.
class PathUtilTest : public ::testing::Test {
 protected:
  void SetUp() override { common::ClearAssertions(); }
  // Takes the log and compares it entry by entry in the order of the calls. An empty list demands
  // that nothing was reported.
  void ExpectAssertions(const std::vector<std::string>& expressions) {
    std::vector<common::Assertion> a = common::TakeAssertions();
    // Leaves the helper on a different count, so the loop can't index past the end of the expected
    // list.
    ASSERT_EQ(a.size(), expressions.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].expression, expressions[i]);
      EXPECT_EQ(a[i].code, "PF");
    }
  }
};

// A fresh folder for file-system tests, removed afterwards.
class PathUtilFileTest : public PathUtilTest {
 protected:
  void SetUp() override {
    // The override replaces the base version, so without this call the log would keep entries from
    // earlier tests.
    PathUtilTest::SetUp();
    // mkdtemp requires the name to end in six X characters and overwrites them in place, which is
    // why the pattern is a writable string and is read back afterwards.
    std::string pattern = (fs::temp_directory_path() / "zolpathXXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // A test may have taken rights away from the folder, and then its contents could not be
    // deleted. The error code overloads keep a failed cleanup from throwing.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  std::string Touch(const std::string& name) {
    std::string path = dir_ + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before its path is returned. The folder part of the name has to exist already.
    std::ofstream(path) << "x";
    return path;
  }
  // Has no separator at the end, so tests add their own and can choose "/", "\\" or doubled ones.
  std::string dir_;
};

// Points the common object's default path into `folder` for one scope.
class ProjectFolderScope {
 public:
  // The old folder is saved in the initializer list, before the body replaces it.
  explicit ProjectFolderScope(const std::string& folder)
      : saved_(common::ProjectFolder()) {
    common::SetProjectFolder(folder);
  }
  // Runs on every way out of the scope, including the early return of a failed ASSERT.
  ~ProjectFolderScope() { common::SetProjectFolder(saved_); }

 private:
  std::string saved_;
};

TEST_F(PathUtilTest, KindsOfNames) {
  struct Case {
    const char* path;
    bool drive, unc, url;
  };
  // A scheme is matched in any letter case and needs no more than its colon, as "ftp:x" and
  // "gopher:" show. "https" is not among the recognised schemes. A drive needs the colon too, so
  // "C" alone is a plain name.
  const Case cases[] = {
      {"C:\\data", true, false, false},
      {"c:x.txt", true, false, false},
      {"C", false, false, false},
      {"\\\\server\\share", false, true, false},
      {"//server/share", false, true, false},
      {"\\\\\\x", false, true, false},  // two or more, then a name
      {"\\\\", false, false, false},
      {"\\x", false, false, false},
      {"HTTP://host/x", false, false, true},
      {"ftp:x", false, false, true},
      {"File:///tmp", false, false, true},
      {"gopher:", false, false, true},
      {"https://host", false, false, false},
      {"htt", false, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasDriveLetter(c.path), c.drive) << c.path;
    EXPECT_EQ(IsUNC(c.path), c.unc) << c.path;
    EXPECT_EQ(IsUrl(c.path), c.url) << c.path;
  }
}

TEST_F(PathUtilTest, PartsOfAPath) {
  struct Case {
    const char* path;
    // A drive or a leading root counts as a component: "C:b.txt" has 2 and "/x.tar.gz" has 2.
    // Doubled and trailing separators add none, so "/home//u/" has 3: the root, home and u.
    int components;
    // The folder comes without its last separator unless it is the root itself. For "C:b.txt" it
    // is empty, though the drive is kept by RemoveExtension. A dot in a folder name, as in
    // "a.d/b", does not start an extension.
    const char *folder, *name, *extension, *withoutExtension;
  };
  const Case cases[] = {
      {"C:\\a\\b.txt", 3, "C:\\a", "b.txt", "txt", "C:\\a\\b"},
      {"b.txt", 1, "", "b.txt", "txt", "b"},
      {"C:b.txt", 2, "", "b.txt", "txt", "C:b"},
      {"a.d/b", 2, "a.d", "b", "", "a.d/b"},
      {"x.", 1, "", "x.", "", "x"},
      {"/x.tar.gz", 2, "/", "x.tar.gz", "gz", "/x.tar"},
      {"/home//u/", 3, "/home//u", "", "", "/home//u/"},
      {"\\\\srv\\share\\f", 3, "\\\\srv\\share", "f", "", "\\\\srv\\share\\f"},
      {"", 0, "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ComponentCount(c.path), c.components);
    EXPECT_EQ(GetFolder(c.path), c.folder);
    EXPECT_EQ(GetName(c.path), c.name);
    EXPECT_EQ(GetExtension(c.path), c.extension);
    EXPECT_EQ(RemoveExtension(c.path), c.withoutExtension);
  }
}

TEST_F(PathUtilTest, SetExtension) {
  struct Case {
    const char *path, *extension, *result;
  };
  // What follows the last dot of the given extension is used, so ".csv" and "csv" mean the same
  // and "x.y.SIG" sets SIG. An empty extension removes the dot as well.
  const Case cases[] = {
      {"capture", "PBF", "capture.PBF"},
      {"capture.", "PBF", "capture.PBF"},
      {"a.b.txt", ".csv", "a.b.csv"},
      {"a.txt", "x.y.SIG", "a.SIG"},
      {"a.txt", "", "a"},
      {"a.", "", "a"},
      {"a", "", "a"},
      {"dir.d/file", "txt", "dir.d/file.txt"},
  };
  for (const Case& c : cases) {
    std::string p = c.path;
    SetExtension(p, c.extension);
    EXPECT_EQ(p, c.result) << c.path << " with " << c.extension;
  }
}

TEST_F(PathUtilTest, NormalizePath) {
  struct Case {
    const char *in, *out;
  };
  // A ".." cancels the component before it and stays when there is none. In "a/.../b" the first of
  // the two cancels a and the second remains, giving "../b". A drive, a share or a host is never
  // cancelled. Blanks around separators go, inner runs shrink to one blank, and enclosing quotes
  // are removed.
  const Case cases[] = {
      {"C:/a//b/./c/../d.txt", "C:/a/b/d.txt"},
      {"a\\b\\", "a/b/"},
      {"./a", "a"},
      {"a/.", "a"},
      {"a/b/..", "a"},
      {"a/b/../", "a/"},
      {"../a/../b", "../b"},
      {"a/.../b", "../b"},  // "..." is two ".."
      {"/a/b/../../..", "/.."},
      {"C:\\..\\x", "C:/../x"},
      {"C:a\\..\\b", "C:b"},
      {"\\\\srv\\share\\..\\x", "//srv/share/../x"},  // the share stays
      {"\\\\srv\\\\share\\d\\..\\x", "//srv/share/x"},
      {" C: / my  dir / f.txt", "C:/my dir/f.txt"},
      {"\"C:\\x y\\z.txt\"", "C:/x y/z.txt"},
      {"a \t b", "a b"},
      {"http://host//a\\b/../c", "http://host/a/c"},
      {"http://host/../x", "http://host/../x"},  // the host stays
      {"file:///tmp//x", "file:///tmp/x"},
      {" \"http://host/a\"", "http://host/a"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string p = c.in;
    NormalizePath(p);
    EXPECT_EQ(p, c.out) << "[" << c.in << "]";
  }
}

TEST_F(PathUtilTest, MakeAbsolute) {
  struct Case {
    const char *path, *base, *result;
  };
  // The result is normalized as well. A name that starts with a single separator keeps just the
  // drive or share of the base: "\\x" against "//srv/share/dir/" gives "//srv/share/x". A drive
  // without a root is joined to the base if the drives match, and stays as it is against another
  // drive or a share.
  const Case cases[] = {
      {"Data.txt", "C:\\Proj\\", "C:/Proj/Data.txt"},
      {"out\\Data.txt", "C:\\Proj\\", "C:/Proj/out/Data.txt"},
      {"..\\x.txt", "C:\\Proj\\", "C:/x.txt"},
      {"\\x.txt", "C:\\Proj\\", "C:/x.txt"},
      {"D:\\y.txt", "C:\\Proj\\", "D:/y.txt"},
      {"c:z.txt", "C:\\Proj", "C:/Proj/z.txt"},  // same drive, any case
      {"D:z.txt", "C:\\Proj\\", "D:z.txt"},
      {"C:z.txt", "\\\\srv\\s\\", "C:z.txt"},
      {"\\\\srv\\s\\f", "C:\\Proj\\", "//srv/s/f"},
      {"http://h/x", "C:\\Proj\\", "http://h/x"},
      // A base on this system's root.
      {"x.txt", "/home/u/proj/", "/home/u/proj/x.txt"},
      {"./a//b.txt", "/home/u/proj", "/home/u/proj/a/b.txt"},
      {"../a", "/home/u/proj/", "/home/u/a"},
      {"/x/y.txt", "/home/u/proj/", "/x/y.txt"},
      {"/x/y.txt", "C:\\Proj\\", "/x/y.txt"},
      {"\\x.txt", "/home/u/proj/", "/x.txt"},
      {"C:z.txt", "/home/u/proj/", "/home/u/proj/z.txt"},
      {"\\x", "//srv/share/dir/", "//srv/share/x"},
      {"a/./b", "", "a/b"},  // no base: stays relative
  };
  for (const Case& c : cases) {
    std::string p = c.path;
    MakeAbsolute(p, c.base);
    EXPECT_EQ(p, c.result) << c.path << " against " << c.base;
  }
}

TEST_F(PathUtilTest, MakeRelative) {
  struct Case {
    const char *path, *base, *result;
    // The number of leading components in common, with the root or drive as the first.
    // "/home/u/x.txt" and "/home/u/proj/sub/" share the root, home and u, which makes 3; the two
    // that remain in the base become "../../". With 0 the path is left untouched, backslashes
    // included.
    int shared;
  };
  const Case cases[] = {
      {"/home/u/proj/out/x.txt", "/home/u/proj/", "out/x.txt", 4},
      {"/home/u/x.txt", "/home/u/proj/sub/", "../../x.txt", 3},
      {"/home/u/proj/x.txt", "/home/u/proj/sub", "../x.txt", 4},
      {"C:\\Proj\\x.txt", "c:\\Proj\\", "x.txt", 2},
      {"C:\\Proj\\x.txt", "C:\\Other\\", "../Proj/x.txt", 1},
      {"/home/U/x", "/home/u/", "../U/x", 2},  // names compare exactly
      {"/other/a.txt", "/proj/", "../other/a.txt", 1},  // only the root
      {"/a/b", "C:\\a", "/a/b", 0},
      {"D:\\x", "C:\\x", "D:\\x", 0},
  };
  for (const Case& c : cases) {
    std::string p = c.path;
    EXPECT_EQ(MakeRelative(p, c.base), c.shared) << c.path << " in " << c.base;
    EXPECT_EQ(p, c.result) << c.path << " in " << c.base;
  }
}

TEST_F(PathUtilTest, DefaultFolderIsTheHostsElseTheProgramsFolder) {
  // parent_path drops the last separator, while the default folder is expected to end in one.
  std::string exeFolder =
      fs::path(platform::ExecutablePath()).parent_path().string() + "/";
  // A value that has to disappear: the function must replace the string, not append to it.
  std::string folder = "stale";
  {
    // An empty project folder stands for a host that gives none, which brings in the program's
    // folder.
    ProjectFolderScope project("");
    EXPECT_TRUE(GetDefaultFolder(folder));
    EXPECT_EQ(folder, exeFolder);
    std::string resolved;
    ResolveFileName("x.txt", resolved);
    EXPECT_EQ(resolved, exeFolder + "x.txt");
  }
  {
    ProjectFolderScope project("/srv/zol//proj");
    EXPECT_TRUE(GetDefaultFolder(folder));
    EXPECT_EQ(folder, "/srv/zol/proj/");
    struct Case {
      const char *name, *resolved;
    };
    // Names with a drive, a share, a URL scheme or a leading "/" are returned exactly as given,
    // without normalizing, so "/abs//x.txt" keeps its double slash. A leading "\\" is different:
    // it is resolved against the root of the default folder.
    const Case cases[] = {
        {"x.txt", "/srv/zol/proj/x.txt"},
        {"out\\..\\data\\x.txt", "/srv/zol/proj/data/x.txt"},
        {"\\x.txt", "/x.txt"},
        // Taken as they are.
        {"\\\\srv\\s\\x.txt", "\\\\srv\\s\\x.txt"},
        {"C:\\x.txt", "C:\\x.txt"},
        {"C:x.txt", "C:x.txt"},
        {"http://h//x", "http://h//x"},
        {"/abs//x.txt", "/abs//x.txt"},
    };
    for (const Case& c : cases) {
      std::string resolved;
      ResolveFileName(c.name, resolved);
      EXPECT_EQ(resolved, c.resolved) << c.name;
    }
    std::string same = "y.txt";
    // Input and output may be the same string, so the function must not clear the output before it
    // has finished with the name.
    ResolveFileName(same, same);
    EXPECT_EQ(same, "/srv/zol/proj/y.txt");
  }
}

TEST_F(PathUtilFileTest, AttributeTests) {
  std::string file = Touch("f.txt");
  std::string readOnly = Touch("ro.txt");
  // Removing the file later still works, since deleting depends on the rights of the folder, not
  // on those of the file.
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  struct Case {
    std::string path;
    bool exists, folder, file, readOnly;
  };
  const Case cases[] = {
      {dir_, true, true, false, false},
      {dir_ + "/", true, true, false, false},
      {file, true, false, true, false},
      {dir_ + "\\f.txt", true, false, true, false},  // "\" separates too
      {readOnly, true, false, true, true},
      {dir_ + "/missing", false, false, false, false},
  };
  // A missing path answers false to all four questions without a report. An empty name, tested
  // after the loop, also gives false but is reported.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileExists(c.path), c.exists);
    EXPECT_EQ(IsFolder(c.path), c.folder);
    EXPECT_EQ(IsFile(c.path), c.file);
    EXPECT_EQ(IsReadOnly(c.path), c.readOnly);
  }
  ExpectAssertions({});
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(IsFolder(""));
  EXPECT_FALSE(IsFile(""));
  EXPECT_FALSE(IsReadOnly(""));
  // Four calls were made since the log was last taken, hence four entries.
  ExpectAssertions(
      {"src && *src", "src && *src", "src && *src", "src && *src"});
}

TEST_F(PathUtilFileTest, CreateDirectories) {
  EXPECT_TRUE(CreateDirectories(dir_ + "/a/b/c"));
  EXPECT_TRUE(fs::is_directory(dir_ + "/a/b/c"));
  EXPECT_TRUE(CreateDirectories(dir_ + "/a/b/c"));  // already there
  EXPECT_TRUE(CreateDirectories(dir_ + "/a"));
  EXPECT_TRUE(CreateDirectories(dir_ + "\\p\\q\\"));
  EXPECT_TRUE(fs::is_directory(dir_ + "/p/q"));
  EXPECT_TRUE(CreateDirectories(dir_ + "//r///s"));
  EXPECT_TRUE(fs::is_directory(dir_ + "/r/s"));

  // An existing prefix that is a file stops it; nothing is created.
  std::string file = Touch("f.txt");
  EXPECT_FALSE(CreateDirectories(file + "/x/y"));
  // An existing path is a success just when it is a folder.
  EXPECT_FALSE(CreateDirectories(file));
  EXPECT_FALSE(fs::exists(file + "/x"));

  // A creation that fails ends it: a name longer than NAME_MAX (255).
  std::string tooLong(300, 'n');
  // Creation goes from the top down and is not undone on failure, so "m" remains although the call
  // returns false.
  EXPECT_FALSE(CreateDirectories(dir_ + "/m/" + tooLong + "/z"));
  EXPECT_TRUE(fs::is_directory(dir_ + "/m"));  // shallowest first
  ExpectAssertions({});

  EXPECT_FALSE(CreateDirectories(""));
  ExpectAssertions({"!src.empty()"});
}

TEST_F(PathUtilFileTest, FirstComponentOfARelativePathIsNeverCreated) {
  std::string saved = platform::CurrentFolder();
  // Stops before anything relative is created if the change fails; otherwise the calls below would
  // work in whatever folder the tests were started from.
  ASSERT_TRUE(platform::SetCurrentFolder(dir_));
  bool nested = CreateDirectories("top/sub");
  bool single = CreateDirectories("alone");
  bool existing = CreateDirectories(".");
  // The results are kept in variables so that the old folder is back before they are checked.
  // Later tests then start from the usual place, and TearDown doesn't delete the folder the
  // process is in.
  platform::SetCurrentFolder(saved);
  EXPECT_FALSE(nested);
  EXPECT_FALSE(fs::exists(dir_ + "/top"));
  EXPECT_FALSE(single);  // not there afterwards
  // Nothing has to be created for ".", so the rule about the first component doesn't stop it.
  EXPECT_TRUE(existing);
}

}  // namespace
}  // namespace zol::util
