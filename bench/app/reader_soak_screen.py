#!/usr/bin/env python3
"""Tells whether a rectangle of the X display ($DISPLAY) is one plain colour.

Usage: reader_soak_screen.py X Y WIDTH HEIGHT; exits 0 when every pixel of the rectangle has the same
colour, 1 when not, 2 when the display cannot be read. The reader soak uses it to see that an article tab
has gone from the tab bar, or the poll's progress bar from the status bar, which leaves that stretch of
the bar bare. It reads the screen through Xlib itself, so that it needs nothing beyond what the X server
and xdotool already bring.
"""

import ctypes
import ctypes.util
import sys

Z_PIXMAP = 2
ALL_PLANES = ctypes.c_ulong(-1).value


def xlib():
    library = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    library.XOpenDisplay.restype = ctypes.c_void_p
    library.XOpenDisplay.argtypes = [ctypes.c_char_p]
    library.XDefaultRootWindow.restype = ctypes.c_ulong
    library.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    library.XGetImage.restype = ctypes.c_void_p
    library.XGetImage.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
    ]
    library.XGetPixel.restype = ctypes.c_ulong
    library.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    library.XDestroyImage.argtypes = [ctypes.c_void_p]
    library.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return library


def main():
    x, y, width, height = (int(value) for value in sys.argv[1:5])
    library = xlib()
    display = library.XOpenDisplay(None)
    if not display:
        print("reader_soak_screen: cannot open the display", file=sys.stderr)
        return 2
    try:
        image = library.XGetImage(
            display, library.XDefaultRootWindow(display), x, y, width, height, ALL_PLANES, Z_PIXMAP
        )
        if not image:
            print("reader_soak_screen: cannot read the rectangle", file=sys.stderr)
            return 2
        try:
            colours = {library.XGetPixel(image, column, row) for column in range(width) for row in range(height)}
        finally:
            library.XDestroyImage(image)
    finally:
        library.XCloseDisplay(display)
    return 0 if len(colours) == 1 else 1


if __name__ == "__main__":
    sys.exit(main())
