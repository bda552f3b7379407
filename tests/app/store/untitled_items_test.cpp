/*
 * Checks UntitledHeadline, which turns a post's HTML description into a single line of plain text
 * for a post that has no title. The text is cut at a word where it can, and the post's link is
 * used when the description shows no text. Characters counts UTF-8 characters so that the length
 * bound is checked in characters rather than bytes.
 */
#include "app/store/untitled_items.h"

#include <gtest/gtest.h>

#include <string>

namespace wendrel::app {
namespace {

// Every case passes this link; the second test shows when it becomes the headline.
constexpr std::string_view kPost = "https://social.example/@alice/111";

// Characters, not bytes, of UTF-8 text.
std::size_t Characters(std::string_view text) {
  // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), so a multi-byte character
  // counts once: the 100 three-byte characters below give 100, not 300.
  std::size_t count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

TEST(UntitledHeadline, IsTheStartOfTheDescriptionAsOneLineOfText) {
  struct Case {
    const char* shape;
    std::string description;
    std::string expected;
  };
  // The sentence is 65 characters with its trailing blank. Doubled, it passes the limit, and the
  // expected cut keeps "Twelve words" at 77 characters, because adding " make" would reach 82.
  const std::string sentence = "Twelve words here make a sentence of sixty-six characters or so. ";
  const std::string chinese = [] {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "\xE6\x96\xB0";  // 新
    return text;
  }();
  // The cases are written for a limit of 80 characters: 80 is kept whole, and more is cut with one
  // character appended.
  const Case cases[] = {
      {"short post", "<p>Just shipped the new release!</p>", "Just shipped the new release!"},
      {"paragraphs and line breaks", "<p>One.</p><p>Two<br>three</p><ul><li>four</li></ul>", "One. Two three four"},
      {"hashtag and mention links",
       R"(<p>Out now <a href="https://social.example/tags/rust" rel="tag">#<span>rust</span></a> )"
       R"(<span class="h-card"><a href="https://social.example/@bob">@<span>bob</span></a></span></p>)",
       "Out now #rust @bob"},
      {"white space and no-break spaces", "\n  <p>&nbsp;Hi&nbsp;&nbsp;\t there </p>\n", "Hi there"},
      {"markup characters stay text", "<p>a &lt;b&gt; tag &amp; more &amp;amp;</p>", "a &lt;b> tag & more &amp;amp;"},
      {"script content is no text", "<script>track()</script><p>Hello</p>", "Hello"},
      {"cut at a word", sentence + sentence,
       "Twelve words here make a sentence of sixty-six characters or so. Twelve words\xE2\x80\xA6"},
      {"a word ending at the limit is kept whole", std::string(80, 'x') + " tail",
       std::string(80, 'x') + "\xE2\x80\xA6"},
      {"no blank to cut at: cut between characters", chinese, chinese.substr(0, 3 * 80) + "\xE2\x80\xA6"},
      {"exactly the limit is not cut", std::string(80, 'y'), std::string(80, 'y')},
  };
  for (const Case& c : cases) {
    const std::string headline = UntitledHeadline(c.description, kPost);
    EXPECT_EQ(headline, c.expected) << c.shape << ": description \"" << c.description << "\"";
    // One character is allowed beyond the limit for the mark appended after a cut.
    EXPECT_LE(Characters(headline), kUntitledHeadlineChars + 1) << c.shape;
  }
}

TEST(UntitledHeadline, IsTheLinkWhenTheDescriptionShowsNothing) {
  EXPECT_EQ(UntitledHeadline("", kPost), kPost);
  EXPECT_EQ(UntitledHeadline("<p> </p><img src=\"https://files.example/a.png\">", kPost), kPost);
  // A description whose only text is this stock phrase counts as showing nothing, so the link is
  // used.
  EXPECT_EQ(UntitledHeadline("No Description found.", kPost), kPost);
  EXPECT_EQ(UntitledHeadline("", "https://a.example/?x=1&y=2"), "https://a.example/?x=1&y=2");
  // A link of "#" gives an empty headline rather than itself.
  EXPECT_EQ(UntitledHeadline("", "#"), "");
  EXPECT_EQ(UntitledHeadline("", ""), "");
}

}  // namespace
}  // namespace wendrel::app
