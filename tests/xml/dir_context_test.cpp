/*
 * Checks how a location string is split into a kind, a directory and a file name, either on its
 * own or relative to a parent context. Each case builds an optional parent, then the child from
 * that parent and the location, and compares the results as UTF-8. Further tests cover a bare name
 * resolved against the process's current directory, an https parent carried into a child's URL,
 * and the exception raised when a drive path is given under an internet parent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "xml/dir_context_detail.h"
#include "xml/exceptions.h"
#include "xml/utf8_text.h"

namespace wendrel::xml {
namespace {

struct LocationCase {
  const char16_t* parent;  // null: no parent
  const char16_t* location;
  TXpLocationKind kind;
  const char* directory;
  const char* fileName;
};

TEST(XmlDirContext, LocationsResolveAgainstTheirParent) {
  // The scheme is matched without regard to case, https counts as Http, and the host stays at the
  // front of the directory. Relative parts such as ../ are appended as written, not collapsed,
  // while a location starting with / keeps only the parent's host. Local backslashes become
  // slashes, and a file: prefix in either case is dropped.
  const LocationCase cases[] = {
      {nullptr, u"HTTP://Host/a/b.xml", TXpLocationKind::Http, "Host/a/", "b.xml"},
      {nullptr, u"https://host/feed.rss", TXpLocationKind::Http, "host/", "feed.rss"},
      {nullptr, u"ftp://host/dir/f.xml", TXpLocationKind::Ftp, "host/dir/", "f.xml"},
      {nullptr, u"/srv/data/a.xml", TXpLocationKind::Local, "/srv/data/", "a.xml"},
      {nullptr, u"file:///srv/data/a.xml", TXpLocationKind::Local, "/srv/data/", "a.xml"},
      {nullptr, u"file://c:/dir/a.xml", TXpLocationKind::Local, "c:/dir/", "a.xml"},
      {u"http://host/a/doc.xml", u"x.dtd", TXpLocationKind::Http, "host/a/", "x.dtd"},
      {u"http://host/a/doc.xml", u"../x.dtd", TXpLocationKind::Http, "host/a/../", "x.dtd"},
      {u"http://host/a/doc.xml", u"/dtd/x.dtd", TXpLocationKind::Http, "host/dtd/", "x.dtd"},
      {u"https://host/a/doc.xml", u"sub/x.dtd", TXpLocationKind::Http, "host/a/sub/", "x.dtd"},
      {u"ftp://host/a/doc.xml", u"x.dtd", TXpLocationKind::Ftp, "host/a/", "x.dtd"},
      {u"/srv/data/doc.xml", u"x.dtd", TXpLocationKind::Local, "/srv/data/", "x.dtd"},
      {u"/srv/data/doc.xml", u"sub\\x.dtd", TXpLocationKind::Local, "/srv/data/sub/", "x.dtd"},
      {u"/srv/data/doc.xml", u"/etc/x.dtd", TXpLocationKind::Local, "/etc/", "x.dtd"},
      {u"/srv/data/doc.xml", u"file:sub/x.dtd", TXpLocationKind::Local, "/srv/data/sub/", "x.dtd"},
      {u"/srv/data/doc.xml", u"FILE:/etc/x.dtd", TXpLocationKind::Local, "/etc/", "x.dtd"},
  };
  for (const LocationCase& c : cases) {
    std::unique_ptr<TXpDirContext> parent;
    // The parent is built only when the case has one, so parent.get() passes null otherwise.
    if (c.parent != nullptr) parent = std::make_unique<TXpDirContext>(nullptr, c.parent);
    const TXpDirContext context(parent.get(), c.location);
    const std::string where = XpToUtf8(c.location);
    EXPECT_EQ(context.Kind(), c.kind) << where;
    EXPECT_EQ(XpToUtf8(context.Directory()), c.directory) << where;
    EXPECT_EQ(XpToUtf8(context.FileName()), c.fileName) << where;
  }
}

TEST(XmlDirContext, BareNameWithoutParentResolvesInTheCurrentDirectory) {
  const TXpDirContext context(nullptr, u"feed.xml");
  // A bare name with no parent is resolved against the working directory at the moment the context
  // is built.
  EXPECT_EQ(XpToUtf8(context.GetFullName()), (std::filesystem::current_path() / "feed.xml").string());
}

TEST(XmlDirContext, SecureSchemeIsKeptInTheUrl) {
  const TXpDirContext parent(nullptr, u"https://host/a/doc.xml");
  const TXpDirContext child(&parent, u"x.dtd");
  EXPECT_EQ(XpToUtf8(child.GetUrl()), "https://host/a/x.dtd");
}

TEST(XmlDirContext, DrivePathUnderAnInternetParentIsRefused) {
  const TXpDirContext parent(nullptr, u"http://host/a/doc.xml");
  try {
    // A path with a drive letter cannot be joined to host/a/, so the constructor throws, and the
    // message quotes both parts.
    TXpDirContext child(&parent, u"c:\\dtd\\x.dtd");
    FAIL() << "no exception";
  } catch (const EXpException& error) {
    EXPECT_EQ(XpToUtf8(error.Message()), "Cannot mix absolute local path 'c:\\dtd\\x.dtd' with internet path host/a/");
  }
}

}  // namespace
}  // namespace wendrel::xml
