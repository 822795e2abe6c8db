"""Loads every font file named on the command line with fontTools, every
table decompiled and every glyph drawn, and prints one line per file that
made fontTools log a warning or fail, with what it said. Exit status 1 when
any did."""
import logging
import sys

from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont


class Collect(logging.Handler):
    def __init__(self):
        super().__init__(logging.WARNING)
        self.messages = []

    def emit(self, record):
        self.messages.append(record.getMessage())


def check(path, collect):
    font = TTFont(path, lazy=False, checkChecksums=2)
    for tag in font.keys():
        font[tag]
    glyphs = font.getGlyphSet()
    for name in font.getGlyphOrder():
        glyphs[name].draw(RecordingPen())
    font.getBestCmap()


def main():
    collect = Collect()
    logging.getLogger().addHandler(collect)
    logging.getLogger().setLevel(logging.WARNING)
    bad = 0
    for path in sys.argv[1:]:
        collect.messages = []
        try:
            check(path, collect)
        except Exception as e:  # any failure of the reader is the finding
            collect.messages.append(type(e).__name__ + ": " + str(e))
        if collect.messages:
            bad += 1
            print(path + ": " + "; ".join(collect.messages))
    print("checked %d fonts, %d with warnings" % (len(sys.argv) - 1, bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
