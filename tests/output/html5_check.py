"""Parses HTML pages as browsers do (html5lib's HTML5 tree building) and checks what a reader would see.

Usage: html5_check.py PAGE WORD...
The words of the page's text that are among WORD must come in the order given, and every link must hold
the word LINK alone. Prints what is wrong and exits 1 when anything is.
"""
import sys

import html5lib


def main():
    page, expected = sys.argv[1], sys.argv[2:]
    with open(page, "rb") as stream:
        document = html5lib.parse(stream, treebuilder="etree", namespaceHTMLElements=False)
    problems = []
    # Text pieces are joined as they stand, so a word glued to the next piece shows.
    words = [word for word in "".join(document.itertext()).split() if word in expected]
    if words != expected:
        problems.append("text order %s, expected %s" % (words, expected))
    for link in document.iter("a"):
        if link.get("href") is None:
            continue
        text = " ".join("".join(link.itertext()).split())
        if text != "LINK":
            problems.append("link holds %r" % text)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
