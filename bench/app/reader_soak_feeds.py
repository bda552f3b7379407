#!/usr/bin/env python3
"""The loopback web site the reader soak polls and browses.

Serves N feeds (two in three RSS 2.0, the rest Atom 1.0) with items shaped like a news site's: titles,
links, HTML descriptions (every third with a picture), dates, authors, categories, and in every seventh
feed an enclosure. Each item's link is an article page with a picture of its own. Writes the reader's
feed list for these feeds, then the port it listens on to the ready file, and keeps a count of what it
served in the counts file (one line: "feeds articles pictures", replaced after every answer), which is
how the soak knows that a poll fetched its feeds or that a click opened an article.

With --fresh K every fetch of a feed after its first brings K new items, as a busy site would; with the
default 0 a feed answers the same items each time (their ages still move on).
"""

import argparse
import datetime
import email.utils
import html
import http.server
import os
import struct
import threading
import zlib

ITEM_MINUTES = 45  # the starting items are this far apart, the newest this long before the start
FEEDS_PER_CATEGORY = 25
WORDS = (
    "council harbour budget station river market school bridge festival rail storm league museum "
    "hospital election garden library airport factory theatre forest court village energy road"
).split()


def png_picture(width, height):
    """A small gradient picture, made here so that the site needs no files."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(
        b"\0" + b"".join(bytes((x * 255 // width, y * 255 // height, 160)) for x in range(width)) for y in range(height)
    )
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


PICTURE = png_picture(160, 90)


def words(seed, count):
    return " ".join(WORDS[(seed * 7 + i * 3) % len(WORDS)] for i in range(count))


def feed_title(feed):
    return f"Feed {feed:03d}"


def item_title(feed, item):
    # One shape for every title, digits only changing, so that an article tab is always as wide.
    return f"Story {item:04d} of feed {feed:03d}"


class Site:
    def __init__(self, feeds, items, fresh):
        self.feeds, self.items, self.fresh = feeds, items, fresh
        self.start = datetime.datetime.now(datetime.timezone.utc)
        self.lock = threading.Lock()
        self.fetches = [0] * feeds  # fetches of each feed so far
        self.first_seen = {}  # (feed, item) -> when a fresh item first appeared
        self.counts = {"feeds": 0, "articles": 0, "pictures": 0}
        self.base = ""
        self.counts_file = None

    def count(self, kind):
        with self.lock:
            self.counts[kind] += 1
            line = f"{self.counts['feeds']} {self.counts['articles']} {self.counts['pictures']}\n"
            partial = self.counts_file + ".part"
            with open(partial, "w") as out:
                out.write(line)
            os.replace(partial, self.counts_file)

    def current_items(self, feed):
        """The items a fetch answers now, newest first, with their dates."""
        with self.lock:
            fetch = self.fetches[feed]
            self.fetches[feed] += 1
            newest = self.items - 1 + fetch * self.fresh
            now = datetime.datetime.now(datetime.timezone.utc)
            listed = []
            for item in range(newest, newest - self.items, -1):
                if item < self.items:
                    date = self.start - datetime.timedelta(minutes=ITEM_MINUTES * (self.items - item) + feed)
                else:
                    date = self.first_seen.setdefault((feed, item), now)
                listed.append((item, date))
            return listed

    def description(self, feed, item):
        text = f"<p>{words(feed + item, 18).capitalize()}.</p><p>{words(feed * 3 + item, 30).capitalize()}.</p>"
        if item % 3 == 0:
            text += f'<p><img src="{self.base}/picture/{feed:03d}-{item:04d}.png" alt="{words(item, 3)}"/></p>'
        return text

    def rss(self, feed):
        out = [
            '<?xml version="1.0" encoding="utf-8"?>',
            '<rss version="2.0" xmlns:dc="http://purl.org/dc/elements/1.1/">',
            "<channel>",
            f"<title>{feed_title(feed)}</title>",
            f"<link>{self.base}/site/{feed:03d}/</link>",
            f"<description>{words(feed, 8)}</description>",
            "<language>en-gb</language>",
            "<ttl>60</ttl>",
        ]
        for item, date in self.current_items(feed):
            out += [
                "<item>",
                f"<title>{item_title(feed, item)}</title>",
                f"<link>{self.base}/article/{feed:03d}/{item:04d}.html</link>",
                f"<description>{html.escape(self.description(feed, item))}</description>",
                f"<pubDate>{email.utils.format_datetime(date)}</pubDate>",
                f'<guid isPermaLink="false">feed-{feed:03d}-item-{item:04d}</guid>',
                f"<category>{WORDS[item % len(WORDS)]}</category>",
                f"<dc:creator>{words(item, 2).title()}</dc:creator>",
            ]
            if feed % 7 == 0:
                out.append(
                    f'<enclosure url="{self.base}/audio/{feed:03d}-{item:04d}.mp3" length="1048576" type="audio/mpeg"/>'
                )
            out.append("</item>")
        out += ["</channel>", "</rss>"]
        return "\n".join(out)

    def atom(self, feed):
        out = [
            '<?xml version="1.0" encoding="utf-8"?>',
            '<feed xmlns="http://www.w3.org/2005/Atom">',
            f"<title>{feed_title(feed)}</title>",
            f'<link href="{self.base}/site/{feed:03d}/"/>',
            f"<id>urn:soak:feed:{feed:03d}</id>",
            f"<updated>{self.start.isoformat(timespec='seconds')}</updated>",
        ]
        for item, date in self.current_items(feed):
            out += [
                "<entry>",
                f"<title>{item_title(feed, item)}</title>",
                f'<link href="{self.base}/article/{feed:03d}/{item:04d}.html"/>',
                f"<id>urn:soak:feed:{feed:03d}:item:{item:04d}</id>",
                f"<updated>{date.isoformat(timespec='seconds')}</updated>",
                f"<author><name>{words(item, 2).title()}</name></author>",
                f'<category term="{WORDS[item % len(WORDS)]}"/>',
                f'<summary type="html">{html.escape(self.description(feed, item))}</summary>',
            ]
            if feed % 7 == 0:
                out.append(
                    f'<link rel="enclosure" href="{self.base}/audio/{feed:03d}-{item:04d}.mp3" '
                    'length="1048576" type="audio/mpeg"/>'
                )
            out.append("</entry>")
        out.append("</feed>")
        return "\n".join(out)

    def feed(self, feed):
        return self.atom(feed) if feed % 3 == 2 else self.rss(feed)

    def article(self, feed, item):
        body = "".join(f"<p>{words(feed + item + n, 40).capitalize()}.</p>" for n in range(6))
        return (
            f"<!DOCTYPE html><html><head><meta charset='utf-8'><title>{item_title(feed, item)}</title></head>"
            f"<body><h1>{item_title(feed, item)}</h1>"
            f'<p><img src="{self.base}/picture/{feed:03d}-{item:04d}-large.png" width="480" height="270"/></p>'
            f"{body}</body></html>"
        )

    def feed_list(self):
        """The reader's feed list: the feeds in categories of FEEDS_PER_CATEGORY."""
        lines = [
            '<?xml version="1.0" encoding="iso-8859-1"?>',
            '<?xml-stylesheet type="text/xsl" href="wendrel.xsl"?>',
            '<rss version="2.0">',
            "<channel>",
        ]
        for first in range(0, self.feeds, FEEDS_PER_CATEGORY):
            lines += [" <category>", f"  <title><![CDATA[Section {first // FEEDS_PER_CATEGORY + 1}]]></title>"]
            for feed in range(first, min(first + FEEDS_PER_CATEGORY, self.feeds)):
                lines += [
                    "  <item>",
                    f"   <title><![CDATA[{feed_title(feed)}]]></title>",
                    f'   <xmlurl count="(0)" stale="2" period="1"><![CDATA[{self.base}/feed/{feed:03d}.xml]]></xmlurl>',
                    "  </item>",
                ]
            lines.append(" </category>")
        lines += ["</channel>", "</rss>", ""]
        return "\r\n".join(lines)


def handler_for(site):
    class Handler(http.server.BaseHTTPRequestHandler):
        def answer(self, status, kind, body):
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            # Pictures and pages are asked for again at every visit, as a page changing on the site would be.
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)

        def do_GET(self):
            parts = self.path.split("?")[0].strip("/").split("/")
            try:
                if parts[0] == "feed" and len(parts) == 2:
                    feed = int(parts[1].removesuffix(".xml"))
                    if 0 <= feed < site.feeds:
                        self.answer(200, "application/xml; charset=utf-8", site.feed(feed).encode())
                        site.count("feeds")
                        return
                if parts[0] == "article" and len(parts) == 3:
                    page = site.article(int(parts[1]), int(parts[2].removesuffix(".html")))
                    self.answer(200, "text/html; charset=utf-8", page.encode())
                    site.count("articles")
                    return
                if parts[0] == "picture" and len(parts) == 2:
                    self.answer(200, "image/png", PICTURE)
                    site.count("pictures")
                    return
            except ValueError:
                pass
            self.answer(404, "text/plain", b"not here\n")

        do_HEAD = do_GET

        def log_message(self, *args):
            pass  # the counts file is the log

    return Handler


class SiteServer(http.server.ThreadingHTTPServer):
    # A poll connects to every feed at once; a short accept queue would drop connections, and the
    # reader would wait out its time-out as it never does on a real site.
    request_queue_size = 1024
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--feeds", type=int, default=150)
    parser.add_argument("--items", type=int, default=20, help="items in each answer")
    parser.add_argument("--fresh", type=int, default=0, help="new items in each fetch of a feed after its first")
    parser.add_argument("--list", required=True, help="the reader's feed list to write")
    parser.add_argument("--counts", required=True, help="the file that counts what was served")
    parser.add_argument("--ready", required=True, help="the file that gets the port once the site serves")
    options = parser.parse_args()

    site = Site(options.feeds, options.items, options.fresh)
    server = SiteServer(("127.0.0.1", 0), handler_for(site))
    site.base = f"http://127.0.0.1:{server.server_address[1]}"
    site.counts_file = options.counts
    with open(options.counts, "w") as out:
        out.write("0 0 0\n")
    with open(options.list, "w", encoding="iso-8859-1", newline="") as out:
        out.write(site.feed_list())
    with open(options.ready + ".part", "w") as out:
        out.write(f"{server.server_address[1]}\n")
    os.replace(options.ready + ".part", options.ready)
    server.serve_forever()


if __name__ == "__main__":
    main()
