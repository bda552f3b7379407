/*
 * Starts a loopback HTTP server from a script, once for the whole suite, and loads documents from
 * it with TXpObjModel, checking either the root's text or the exact error list. Probe runs the
 * probe program in a child shell to see when the network library gets mapped, and what a load
 * reports when the library found lacks curl_global_init. Other tests call XpGetHttpFile with size
 * and time limits, count downloaded files in a TMPDIR folder, and drive an FTP server rooted in a
 * temporary home folder through loads, saves and login failures.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/xml/loopback_server.h"
#include "xml/element.h"
#include "xml/net_access.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"

namespace wendrel::xml {
namespace {

namespace fs = std::filesystem;

// Ends every message with "\n", so an empty list gives "" and each expected text ends in a
// newline.
std::string Joined(const std::vector<std::u16string>& lines) {
  std::string text;
  for (const auto& line : lines) text += XpToUtf8(line) + "\n";
  return text;
}

class XmlHttpLoad : public ::testing::Test {
 protected:
  // All tests in the suite share one server; Url reads its port for each address.
  static void SetUpTestSuite() {
    server_ = std::make_unique<testing::LoopbackServer>(
        std::vector<std::string>{WENDREL_TEST_SOURCE_DIR "/servers/http_server.py"});
  }
  static void TearDownTestSuite() { server_.reset(); }
  static std::u16string Url(const std::string& path) {
    return XpFromUtf8("http://127.0.0.1:" + std::to_string(server_->port()) + path);
  }
  static std::unique_ptr<testing::LoopbackServer> server_;
};
std::unique_ptr<testing::LoopbackServer> XmlHttpLoad::server_;

// A document whose text mentions 404 still loads, a redirect is followed, and a slow answer
// finishes within the default limits.
TEST_F(XmlHttpLoad, SuccessfulAnswersLoad) {
  struct Case {
    const char* path;
    const char* text;
  } const cases[] = {
      {"/ok.xml", "ok"},
      {"/says-404.xml", "404 Not Found is only text"},
      {"/redirect.xml", "ok"},
      {"/slow.xml", "slow and steady"},
      {"/sub/doc.xml", "from the root"},
      {"/long/x.xml", "long path kept"},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    // Inserts a 3000-character 'p' segment after "/long/", giving a path such as
    // "/long/ppp…p/x.xml", to check that a very long path reaches the server intact.
    if (path.rfind("/long/", 0) == 0) path.insert(6, std::string(3000, 'p') + "/");
    TXpObjModel model;
    model.SetLoadExternalEntities(true);
    ASSERT_TRUE(model.LoadDataSource(Url(path))) << c.path << ": " << Joined(model.Errors());
    EXPECT_EQ(XpToUtf8(model.GetDocumentElement()->GetText()), c.text) << c.path;
  }
}

TEST_F(XmlHttpLoad, FailedAnswersLeaveTheirReasonInTheErrorList) {
  struct Case {
    const char* path;
    const char* errors;
  } const cases[] = {
      {"/missing.xml", "Http data not available\nFile URL could not be found\n"},
      {"/error.xml", "Http data not available\nFile URL could not be found\n"},
      {"/short.xml", "Http data not available\nFile URL could not be found\n"},
      {"/empty.xml", "File URL could not be found\n"},
  };
  // A failed HTTP answer leaves its own reason first and the generic not-found message second; an
  // empty answer leaves only the second.
  for (const Case& c : cases) {
    TXpObjModel model;
    EXPECT_FALSE(model.LoadDataSource(Url(c.path))) << c.path;
    std::string expected = c.errors;
    // Puts the full address in place of the word URL before the lists are compared.
    expected.replace(expected.find("URL"), 3, XpToUtf8(Url(c.path)));
    EXPECT_EQ(Joined(model.Errors()), expected) << c.path;
  }
}

// What the probe program prints when it runs with the address, with environment ("NAME=value", or empty)
// added to its own.
std::string Probe(const std::string& environment, const std::u16string& url) {
  // The environment prefix applies only to this child command, and the address is single-quoted
  // for the shell.
  const std::string command = environment + " " WENDREL_REMOTE_LOAD_PROBE " '" + XpToUtf8(url) + "'";
  std::FILE* output = ::popen(command.c_str(), "r");
  if (!output) return "the probe did not start";
  std::string text;
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, output)) > 0;) text.append(buffer, n);
  // A non-zero exit status appends a marker, so the comparison fails instead of passing on partial
  // output.
  if (::pclose(output) != 0) text += "the probe failed";
  return text;
}

// The network library is opened by the first remote load, not before: a program that only parses local
// documents never maps it.
TEST_F(XmlHttpLoad, OnlyARemoteLoadOpensTheNetworkLibrary) {
  EXPECT_EQ(Probe("", Url("/ok.xml")), "curl mapped after a local parse: no\nloaded: ok\n");
}

// Where the library found is not libcurl, a remote load fails and the error list says why.
TEST_F(XmlHttpLoad, WithoutTheNetworkLibraryARemoteLoadSaysWhy) {
  // Putting WENDREL_NOT_CURL_DIR on LD_LIBRARY_PATH makes the loader find a libcurl.so.4 that
  // lacks curl_global_init.
  EXPECT_EQ(Probe("LD_LIBRARY_PATH=" WENDREL_NOT_CURL_DIR, Url("/ok.xml")),
            "curl mapped after a local parse: no\n"
            "error: Cannot open the network library libcurl.so.4: it has no function curl_global_init\n"
            "error: File " +
                XpToUtf8(Url("/ok.xml")) + " could not be found\n");
}

// A server that sends too much, or too slowly, fails the download instead of filling the disk or holding
// the load for ever; nothing is left behind.
TEST_F(XmlHttpLoad, DownloadsStopAtTheirSizeAndTimeLimits) {
  // 1 << 20 is 1048576 bytes. Each case must fail under its tight limit (size or 1 second) with
  // only "Http data not available", then succeed under the default limits, after which the
  // downloaded file is deleted.
  struct Case {
    const char* path;
    XpDownloadLimits limits;
  } const cases[] = {
      {"/flood.xml", {1 << 20, XpDownloadLimits::kMaxSeconds}},
      {"/flood-unannounced.xml", {1 << 20, XpDownloadLimits::kMaxSeconds}},
      {"/drip.xml", {XpDownloadLimits::kMaxBytes, 1}},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> errors;
    EXPECT_EQ(XpGetHttpFile(Url(c.path), errors, c.limits), u"") << c.path;
    EXPECT_EQ(Joined(errors), "Http data not available\n") << c.path;

    errors.clear();
    const std::u16string file = XpGetHttpFile(Url(c.path), errors);
    EXPECT_NE(file, u"") << c.path << " within the default limits: " << Joined(errors);
    if (!file.empty()) fs::remove(XpToUtf8(file));
  }
}

// Nothing listens on port 1 of the loopback address, so the first error is the connection failure.
TEST(XmlRemoteLoad, UnreachableServerFailsWithAConnectionError) {
  TXpObjModel model;
  EXPECT_FALSE(model.LoadDataSource(u"http://127.0.0.1:1/a.xml"));
  ASSERT_FALSE(model.Errors().empty());
  EXPECT_EQ(XpToUtf8(model.Errors()[0]), "Unable to make Internet connection");
}

// Points TMPDIR at a fresh folder so that downloaded files can be counted, and restores the
// previous value at the end.
TEST(XmlRemoteLoad, DownloadsLiveInTemporaryFilesUntilTheParserGoes) {
  testing::LoopbackServer server({WENDREL_TEST_SOURCE_DIR "/servers/http_server.py"});
  const testsupport::TempFolder downloads;
  const fs::path& temp = downloads.path();
  const std::string savedTmpdir = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
  ::setenv("TMPDIR", temp.c_str(), 1);
  auto files = [&] { return std::distance(fs::directory_iterator(temp), fs::directory_iterator()); };
  {
    TXpObjModel model;
    ASSERT_TRUE(model.LoadDataSource(XpFromUtf8("http://127.0.0.1:" + std::to_string(server.port()) + "/ok.xml")));
    EXPECT_EQ(files(), 1);
    EXPECT_FALSE(
        model.LoadDataSource(XpFromUtf8("http://127.0.0.1:" + std::to_string(server.port()) + "/missing.xml")));
    EXPECT_EQ(files(), 1) << "a failed download leaves no file";
  }
  // The model's scope has ended, and its downloaded file must be gone with it.
  EXPECT_EQ(files(), 0);
  if (savedTmpdir.empty()) {
    ::unsetenv("TMPDIR");
  } else {
    ::setenv("TMPDIR", savedTmpdir.c_str(), 1);
  }
}

class XmlFtpTransfer : public ::testing::Test {
 protected:
  // Each test gets a new home folder containing feeds/doc.xml and its own server, which is given
  // that folder's path.
  void SetUp() override {
    fs::create_directories(home_.path() / "feeds");
    std::ofstream(home_.path() / "feeds" / "doc.xml") << "<a>by ftp</a>";
    server_ = std::make_unique<testing::LoopbackServer>(
        std::vector<std::string>{WENDREL_TEST_SOURCE_DIR "/servers/ftp_server.py", home_.path().string()});
  }
  void TearDown() override { server_.reset(); }
  std::u16string Url(const std::string& path) const {
    return XpFromUtf8("ftp://127.0.0.1:" + std::to_string(server_->port()) + path);
  }
  // Logs in as "reader"; passing any password other than "secret" makes the login fail.
  static void LogIn(TXpObjModel& model, const char* password = "secret") {
    model.SetUserName("reader");
    model.SetPassword(password);
  }

  testsupport::TempFolder home_;
  std::unique_ptr<testing::LoopbackServer> server_;
};

TEST_F(XmlFtpTransfer, DocumentsLoadAndSave) {
  TXpObjModel model;
  LogIn(model);
  ASSERT_TRUE(model.LoadDataSource(Url("/feeds/doc.xml"))) << Joined(model.Errors());
  EXPECT_EQ(XpToUtf8(model.GetDocumentElement()->GetText()), "by ftp");
  model.GetDocumentElement()->SetAttribute(u"saved", u"yes");
  // UTF-8 output with no signature, so the uploaded file can be compared byte for byte.
  model.OutCharSet = ceUTF8;
  model.WriteUTF8Signature = false;
  ASSERT_TRUE(model.SaveToFile(Url("/feeds/up.xml"))) << Joined(model.Errors());
  std::ifstream file(home_.path() / "feeds" / "up.xml");
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str(), "<a saved=\"yes\">by ftp</a>");
}

TEST_F(XmlFtpTransfer, FailuresAreReportedInTheErrorList) {
  struct Case {
    const char* path;
    const char* password;
    const char* firstError;
  } const cases[] = {
      {"/feeds/none.xml", "secret", "Unable to open ftp file"},
      {"/nowhere/doc.xml", "secret", "Invalid ftp directory"},
      {"/feeds/doc.xml", "wrong", "Unable to make Internet connection"},
  };
  for (const Case& c : cases) {
    TXpObjModel model;
    LogIn(model, c.password);
    EXPECT_FALSE(model.LoadDataSource(Url(c.path))) << c.path;
    // Each failure leaves exactly two errors, and the first one names the cause.
    ASSERT_EQ(model.Errors().size(), 2u) << Joined(model.Errors());
    EXPECT_EQ(XpToUtf8(model.Errors()[0]), c.firstError) << c.path;
  }
  TXpObjModel model;
  LogIn(model, "wrong");
  const std::string text = "<a/>";
  ASSERT_TRUE(model.LoadMemory(text.data(), text.size()));
  // Saving with a wrong password fails and leaves only the connection error.
  EXPECT_FALSE(model.SaveToFile(Url("/feeds/up.xml")));
  EXPECT_EQ(Joined(model.Errors()), "Unable to make Internet connection\n");
}

}  // namespace
}  // namespace wendrel::xml
