#include "app/feed/html_sanitiser.h"

#include <gtest/gtest.h>

#include <string>

namespace wendrel::app {
namespace {

constexpr const char* kItemLink = "http://feed.example/news/item.html";

struct SanitiseCase {
  const char* html;
  const char* expected;
};

// Each fragment either loses what is active or outside the allow-list, or keeps it as safe text; every
// result sanitises to itself and holds nothing outside the allow-list when a browser parses it.
TEST(HtmlSanitiser, HostileMarkupIsDroppedOrKeptAsSafeText) {
  const SanitiseCase cases[] = {
      {"<script>alert(1)</script>after", "after"},
      {"<SCRIPT SRC=http://x/x.js></SCRIPT>t", "t"},
      {"<scr<script>ipt>alert(1)</scr</script>ipt>", "ipt>alert(1)ipt>"},
      {"<iframe src=\"http://evil.example\">fallback</iframe>x", "x"},
      {"<object data=x><param name=a value=b><embed src=y>obj</object>z", "z"},
      {"<applet code=x>applet</applet>a", "a"},
      {"<meta http-equiv=\"refresh\" content=\"0;url=http://evil.example\">m", "m"},
      {"<link rel=stylesheet href=http://evil.example/s.css>l", "l"},
      {"<style>body{background:url(http://x)}</style>s", "s"},
      {"<div style=\"width: expression(alert(1))\">e</div>", "<div>e</div>"},
      {"<p style=\"background: URL(http://x/t.png)\">u</p>", "<p>u</p>"},
      {"<p style=\"-moz-binding: x\">b</p><p style=\"behavior: url(x.htc)\">h</p>", "<p>b</p><p>h</p>"},
      {"<p style=\"col\\6f r: red\">c</p><p style=\"exp/**/ression(x)\">d</p>", "<p>c</p><p>d</p>"},
      {"<form action=http://evil.example><input name=a>Form text<button>Go</button></form>", "Form text"},
      {"<img src=x onerror=alert(1)>", "<img src=\"http://feed.example/news/x\">"},
      {"<IMG SRC=\"javascript:alert('XSS');\" ONLOAD=x>", "<img>"},
      {"<a href=\"jav&#x09;ascript:alert(1)\">t</a>", "<a>t</a>"},
      {"<a href=\"&#106;&#97;&#118;&#97;&#115;&#99;&#114;&#105;&#112;&#116;&#58;alert(1)\">t</a>", "<a>t</a>"},
      {"<a href=' javascript:alert(1)' onmouseover='x()'>t</a>", "<a>t</a>"},
      {"<a href=\"vbscript:x\">v</a><a href=\"data:text/html,<script>\">d</a><a href=\"file:///etc\">f</a>",
       "<a>v</a><a>d</a><a>f</a>"},
      {"<a href=\"mailto:me@example.org\">mail</a>", "<a href=\"mailto:me@example.org\">mail</a>"},
      {"<a href=\"/x?a=1&b=2\" title='say \"hi\"'>q</a>",
       "<a href=\"http://feed.example/x?a=1&amp;b=2\" title=\"say &quot;hi&quot;\">q</a>"},
      {"<b>unclosed <i>tags", "<b>unclosed <i>tags</i></b>"},
      {"<img src=\"http://a.example/b.png\" alt=\"broken quote>text", ""},
      {"<svg><script>alert(1)</script><text>svg</text></svg>after", "after"},
      {"<math><mi>x</mi></math>m", "m"},
      {"<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>", ""},
      {"<!-- comment --><p>c</p><!--[if IE]><script>x</script><![endif]-->", "<p>c</p>"},
      {"<body onload=alert(1)>b<base href=http://evil.example/>", "b"},
      {"<video src=http://x.example/v.mp4 autoplay>vid</video>", "vid"},
      {"a<<script></script>img src=x onerror=alert(1)>", "a&lt;img src=x onerror=alert(1)>"},
      {"x&<style></style>#106;", "x&amp;#106;"},
      {"<p><form><div>x</div></form></p>", "<p></p><div>x</div><p></p>"},
      {"<li><form><li>nested</form>", "<li></li><li>nested</li>"},
      {"<a href=\"http://a.example/\"><object><a href=\"http://b.example/\">in</a></object></a>",
       "<a href=\"http://a.example/\"></a>"},
      {"<li>a<table><li>b</table>", "<li>a</li><li>b</li><table></table>"},
      {"<p style=\"x: scri\fpt\">s</p>", "<p>s</p>"},
      // Styles that lay the feed's content over the page lose the style.
      {"<a href=\"http://evil.example/\" style=\"position:fixed;top:0;left:0;width:100%;height:100%;z-index:99999\">"
       "o</a>",
       "<a href=\"http://evil.example/\">o</a>"},
      {"<div style=\"POSITION : Absolute\">a</div><div style=\"position:sticky !important\">s</div>",
       "<div>a</div><div>s</div>"},
      {"<p style=\"color:red;z-index:2\">z</p><p style=\"position:relative;top:-900px\">t</p>", "<p>z</p><p>t</p>"},
      {"<p style=\"-webkit-transform:scale(50)\">w</p><p style=\"translate:0 -90vh\">v</p>", "<p>w</p><p>v</p>"},
      {"<p style=\"inset-block-start:0\">i</p><p style='font-family:\"a;position:fixed\"'>q</p>", "<p>i</p><p>q</p>"},
      // What stays as it was written.
      {"<p>Hello <b>world</b> &amp; <a href=\"http://x.example/\">link</a></p>",
       "<p>Hello <b>world</b> & <a href=\"http://x.example/\">link</a></p>"},
      {"Tom & Jerry: 1 < 2 > 0", "Tom & Jerry: 1 < 2 > 0"},
      {"<table border=1><tr><td colspan=2 onclick=x>a</td></tr></table>",
       "<table border=\"1\"><tbody><tr><td colspan=\"2\">a</td></tr></tbody></table>"},
      {"<ul><li>one<li>two</ul><pre>\n\ncode</pre>", "<ul><li>one</li><li>two</li></ul><pre>&#10;&#10;code</pre>"},
      {"<p style=\"color: red; font-weight: bold\">ok</p>", "<p style=\"color: red; font-weight: bold\">ok</p>"},
      {"<p style=\"position: relative; text-align: left; margin-top: 2px\">r</p>",
       "<p style=\"position: relative; text-align: left; margin-top: 2px\">r</p>"},
      {"<img src=\"https://cdn.example/i.png\" alt=\"pic\" width=\"10\">",
       "<img src=\"https://cdn.example/i.png\" alt=\"pic\" width=\"10\">"},
      // Characters XML cannot store never reach the article file, nor do malformed UTF-8 bytes that
      // would join into one once a control character between them goes.
      {"\xBF\xEF\x01\xBF\xBE plain", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD plain"},
      {"caf\xC3\xA9 &eacute; &#8220;q&#8221; \xEF\xBF\xBF\x01&#xFFFE;",
       "caf\xC3\xA9 \xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"tab\tCR\rLF\n stay, bell\x07 and escape\x1B go", "tab\tCR\rLF\n stay, bell and escape go"},
      // A reference beyond every character reads back as U+FFFD, never as a stray byte.
      {"a&#x99999999999999999999;b <b>c</b>",
       "a\xEF\xBF\xBD"
       "b <b>c</b>"},
      // A carriage return from a reference reads back as a line feed once written.
      {"a&#x0d;b <b title=\"c&#13;d\">e</b>", "a\nb <b title=\"c\nd\">e</b>"},
      // A C1 control from a reference goes too: read back raw, the parser would make it U+FFFD.
      {"x&#x90;y <a href=\"a&#x90;b\">l</a>", "xy <a href=\"http://feed.example/news/ab\">l</a>"},
      // So do DEL and every noncharacter, in any plane.
      {"x&#x7F;&#xFDD0;&#xFDEF;&#x1FFFE;&#xFFFFF;&#x10FFFF;y <a href=\"a&#xFFFFF;b\">l</a>",
       "xy <a href=\"http://feed.example/news/ab\">l</a>"},
  };
  for (const SanitiseCase& c : cases) {
    const std::string sanitised = SanitiseHtml(c.html, kItemLink);
    EXPECT_EQ(sanitised, c.expected) << c.html;
    EXPECT_EQ(SanitiseHtml(sanitised, kItemLink), sanitised) << c.html;
    EXPECT_TRUE(HoldsOnlyAllowedMarkup(sanitised)) << c.html << "\ngave " << sanitised;
  }
}

TEST(HtmlSanitiser, RelativeAddressesNeedABase) {
  EXPECT_EQ(SanitiseHtml("<a href=\"post.html\">p</a><img src=\"/i.png\">"), "<a>p</a><img>");
  EXPECT_EQ(SanitiseHtml("<a href=\"post.html\">p</a>", "http://b.example/dir/x"),
            "<a href=\"http://b.example/dir/post.html\">p</a>");
  EXPECT_EQ(SanitiseHtml("<img src=\"//cdn.example/i.png\">", "https://b.example/"),
            "<img src=\"https://cdn.example/i.png\">");
}

// The parser's memory grows with the square of the nesting depth; markup nested this deep is read as
// its text instead of being parsed.
TEST(HtmlSanitiser, DeeplyNestedMarkupKeepsItsTextWithinMemory) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<div>";
  deep += "bottom<script>x</script>";
  const std::string sanitised = SanitiseHtml(deep);
  EXPECT_EQ(sanitised, "bottomx");
  EXPECT_TRUE(HoldsOnlyAllowedMarkup(sanitised));

  std::string formatting;
  for (int i = 0; i < 3000; ++i) formatting += "<b id=" + std::to_string(i) + ">";
  for (int i = 0; i < 3000; ++i) formatting += "<p>x";
  EXPECT_FALSE(SanitiseHtml(formatting).empty());
}

TEST(HtmlSanitiser, ShownTextOfMarkup) {
  const SanitiseCase cases[] = {
      {"Plain & simple", "Plain & simple"},
      {"Q&amp;A <b>bold</b>", "Q&A bold"},
      {"safe<script>location.href='javascript:x'</script> description<style>p{}</style>", "safe description"},
      {"History of the &lt;blink&gt; tag", "History of the <blink> tag"},
  };
  for (const SanitiseCase& c : cases) EXPECT_EQ(HtmlText(c.html), c.expected) << c.html;
}

// A base element in a description is the base of its relative addresses, and is not written out.
TEST(HtmlSanitiser, BaseElementResolvesTheAddressesBehindIt) {
  EXPECT_EQ(SanitiseHtml(R"(<base href="http://a.example/dir/"><a href="x.html">x</a><img src="/p.png" alt="p">)"),
            R"(<a href="http://a.example/dir/x.html">x</a><img src="http://a.example/p.png" alt="p">)");
  EXPECT_EQ(SanitiseHtml(R"~(<base href="javascript:alert(1)"><a href="x.html">x</a>)~", "http://b.example/"),
            R"(<a href="http://b.example/x.html">x</a>)");
}

// Stored texts have their white space collapsed: inside pre it is written so that it survives.
TEST(HtmlSanitiser, PreformattedWhiteSpaceIsKeptAsReferences) {
  const SanitiseCase cases[] = {
      {"<pre>a b</pre> x  y", "<pre>a b</pre> x  y"},
      {"<pre>  if (x)\n\treturn;\n</pre>", "<pre>&#32; if (x)&#10;&#9;return;&#10;</pre>"},
      {"<pre>\n\nline</pre>", "<pre>&#10;&#10;line</pre>"},
      {"<pre><code>a  b</code> c</pre>", "<pre><code>a&#32; b</code> c</pre>"},
      {"<pre>x&#10;&#32; y</pre>", "<pre>x&#10;&#32; y</pre>"},
  };
  for (const SanitiseCase& c : cases) {
    const std::string sanitised = SanitiseHtml(c.html);
    EXPECT_EQ(sanitised, c.expected) << c.html;
    EXPECT_EQ(SanitiseHtml(sanitised), sanitised) << c.html;
  }
}

TEST(HtmlSanitiser, TitlesBecomePlainText) {
  const SanitiseCase cases[] = {
      {"Q&A: \xE2\x80\x9Cquoted\xE2\x80\x9D & done", "Q&A: \xE2\x80\x9Cquoted\xE2\x80\x9D & done"},
      {"1 < 2 and AT&amp;T", "1 < 2 and AT&amp;T"},
      {"History of the <blink> tag", "History of the  tag"},
      {"<b>Bold</b> &amp; <script>alert(1)</script>plain", "Bold & plain"},
      // Decoded once: escaped markup is text the page shows, not markup to drop in its turn.
      {"<b>&lt;i&gt;x&lt;/i&gt;</b>", "&lt;i>x&lt;/i>"},
      {"safe<script>location.href='http://evil/'</script> description", "safe description"},
      {"<b>AT&amp;T &amp;amp; more</b>", "AT&T &amp;amp; more"},
      {"cut </td></tr></table> short", "cut  short"},
      {"<!-- hidden -->shown<img src=x onerror=alert(1)>", "shown"},
      {"ends <</", "ends <&lt;/"},
      {"", ""},
      // A "<" that begins no tag of an element HTML knows, closed by a ">", and no comment is text.
      {"if x<y then", "if x&lt;y then"},
      {"std::vector<bool> and <b>bold</b>", "std::vector&lt;bool> and bold"},
      {"$1<p<\\infty$ <p", "$1&lt;p<\\infty$ &lt;p"},
      {"<?php echo 1; ?> <!DOCTYPE> </3 </x-y> <!-- gone -->", "&lt;?php echo 1; ?> &lt;!DOCTYPE> &lt;/3 &lt;/x-y> "},
      {"<SCRIPT>alert(1)</SCRIPT>x<y", "x&lt;y"},
  };
  for (const SanitiseCase& c : cases) {
    const std::string plain = PlainTitle(c.html);
    EXPECT_EQ(plain, c.expected) << c.html;
    EXPECT_EQ(PlainTitle(plain), plain) << c.html;
  }
}

}  // namespace
}  // namespace wendrel::app
