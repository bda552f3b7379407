/*
 * These tests create TOneInstance objects over a temporary lock folder and call Loaded, which
 * tries the per-name lock. A message-box hook records each warning's text and presses OK, so no
 * dialog waits for input. The first holder of a name owns the lock. A second one is warned and
 * terminated unless Terminate is off, and the first then gets one raise request. The LockFolder
 * tests clear the runtime and cache variables, point TMPDIR and HOME into the temporary folder,
 * and check where DefaultLockFolder lands and which modes it accepts.
 */
#include "app/widgets/one_instance.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>

#include "app/widgets/button_message_box.h"
#include "tests/app/widgets/message_box_driver.h"
#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

using testing::ClickMessageBoxButton;
using testing::MessageBoxText;
using testsupport::TempFolder;

class OneInstance : public ::testing::Test {
 protected:
  // The flags are set before Loaded, because Loaded is where the lock is tried and the user may be
  // warned.
  std::unique_ptr<TOneInstance> Start(const QString& name) {
    auto instance = std::make_unique<TOneInstance>(name, folder.path());
    instance->InformUser = true;
    instance->RaisePriorInstance = true;
    instance->Loaded();
    return instance;
  }
  void SetUp() override {
    // The hook captures this, so TearDown clears it before the fixture and its warnings list go
    // away.
    SetMessageBoxHook([this](QDialog& box) {
      warnings << MessageBoxText(box);
      ClickMessageBoxButton(box, "OK");
    });
  }
  void TearDown() override { SetMessageBoxHook(nullptr); }

  TempFolder folder;
  QStringList warnings;
};

TEST_F(OneInstance, SecondCopyWarnsEndsAndRaisesTheFirst) {
  auto first = Start("wendrel");
  int requests = 0;
  first->OnRaiseRequest = [&] { ++requests; };
  ASSERT_TRUE(first->OwnsLock());
  EXPECT_FALSE(first->Terminated());
  EXPECT_TRUE(warnings.isEmpty());

  {
    auto second = Start("wendrel");
    int exists = 0;
    second->ApplicationExists = [&] { ++exists; };
    EXPECT_FALSE(second->OwnsLock());
    EXPECT_TRUE(second->Terminated());
    EXPECT_EQ(warnings,
              QStringList{"Another instance of this application appears to be running.\nThat instance will be used."});
  }
  // The raise request reaches the first instance asynchronously, so the test waits up to 30
  // seconds and then checks that exactly one arrived.
  EXPECT_TRUE(QTest::qWaitFor([&] { return requests > 0; }, 30000));
  EXPECT_EQ(requests, 1);
}

TEST_F(OneInstance, TwoNamesRunSideBySideAndTheLockIsFreedWithItsHolder) {
  auto first = Start("wendrel");
  auto renamed = Start("wendrel-copy");
  EXPECT_TRUE(first->OwnsLock());
  EXPECT_TRUE(renamed->OwnsLock());
  // Destroying the holder frees the lock, so a new instance of the same name takes it without any
  // warning.
  first.reset();
  auto next = Start("wendrel");
  EXPECT_TRUE(next->OwnsLock());
  EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(OneInstance, WithoutTerminateTheSecondCopyOnlyWarns) {
  auto first = Start("wendrel");
  TOneInstance second("wendrel", folder.path());
  second.Terminate = false;
  second.InformUser = true;
  second.Loaded();
  EXPECT_FALSE(second.Terminated());
  EXPECT_EQ(warnings.size(), 1);
}

class LockFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only variables that were set are saved. TearDown restores those and unsets the others.
    for (const char* name : kVariables)
      if (const char* value = std::getenv(name)) saved_[name] = value;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("TMPDIR", folder.path().c_str(), 1);
    ::setenv("HOME", (folder / "home").c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : kVariables) {
      if (auto found = saved_.find(name); found != saved_.end()) {
        ::setenv(name, found->second.c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  TempFolder folder;

 private:
  static constexpr const char* kVariables[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "TMPDIR", "HOME"};
  std::map<std::string, std::string> saved_;
};

// lstat does not follow a link, so a symlink reports its own mode. Only the permission bits are
// kept, and 0 is returned when the path cannot be read.
mode_t Mode(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// Under TMPDIR a folder with mode 0700 is made. If that folder is opened to 0777 or replaced by a
// link, HOME/.cache/wendrel is used instead, also with mode 0700. Once that folder is 0755 as
// well, EOneInstance is thrown.
TEST_F(LockFolder, WithoutRuntimeFolderAPrivateFolderIsMadeAndATakenOneGivesWayToTheHomeCache) {
  const auto made = TOneInstance::DefaultLockFolder();
  EXPECT_EQ(made.parent_path(), folder.path());
  EXPECT_EQ(Mode(made), 0700u);

  // Opened to others, or a link to somewhere else, as another user could have made the name first.
  const auto own = folder / "home" / ".cache" / "wendrel";
  ::chmod(made.c_str(), 0777);
  EXPECT_EQ(TOneInstance::DefaultLockFolder(), own);
  EXPECT_EQ(Mode(own), 0700u);
  std::filesystem::remove(made);
  std::filesystem::create_symlink(folder.path(), made);
  EXPECT_EQ(TOneInstance::DefaultLockFolder(), own);

  ::chmod(own.c_str(), 0755);
  EXPECT_THROW(TOneInstance::DefaultLockFolder(), EOneInstance);
}

}  // namespace
}  // namespace wendrel::app
