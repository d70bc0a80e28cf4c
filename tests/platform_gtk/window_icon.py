#!/usr/bin/env python3
"""Writes the icons an X window carries in _NET_WM_ICON as PAM pictures, one per size.

    window_icon.py WINDOW_ID FOLDER

Prints the written sizes ("32x32 128x128"); prints nothing when the window has no icon. The
pictures can then be compared with the program's own icon files.
"""
import os
import subprocess
import sys


def main() -> int:
    window, folder = sys.argv[1], sys.argv[2]
    reply = subprocess.run(["xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"],
                           capture_output=True, text=True, check=False).stdout
    if "=" not in reply:
        return 0
    values = [int(v) for v in reply.split("=", 1)[1].replace(",", " ").split()]
    sizes = []
    at = 0
    while at + 2 <= len(values):
        width, height = values[at], values[at + 1]
        pixels = values[at + 2:at + 2 + width * height]
        if width <= 0 or height <= 0 or len(pixels) != width * height:
            print(f"damaged icon data at value {at}", file=sys.stderr)
            return 1
        at += 2 + width * height
        # Each pixel is one cardinal: alpha, red, green, blue from the high byte down.
        rgba = bytearray()
        for argb in pixels:
            rgba += bytes(((argb >> 16) & 255, (argb >> 8) & 255, argb & 255, (argb >> 24) & 255))
        header = f"P7\nWIDTH {width}\nHEIGHT {height}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
        with open(os.path.join(folder, f"{width}x{height}.pam"), "wb") as out:
            out.write(header.encode() + rgba)
        sizes.append(f"{width}x{height}")
    print(" ".join(sizes))
    return 0


if __name__ == "__main__":
    sys.exit(main())
