"""Prints what the TrueType and OpenType fonts named on the command line
say about themselves, read with fontTools: for each font one line a field,
"FILE<TAB>FIELD<TAB>VALUE", the Windows English names as "name N", then
"weight", "width", "fsSelection", "macStyle" and "isFixedPitch"."""
import sys

from fontTools.ttLib import TTFont


def clean(text):
    return str(text).replace("\t", " ").replace("\n", " ")


def main():
    for path in sys.argv[1:]:
        font = TTFont(path, lazy=True)
        for record in font["name"].names:
            if record.platformID == 3 and record.langID == 0x409:
                print("%s\tname %d\t%s" % (path, record.nameID, clean(record.toUnicode())))
        os2 = font["OS/2"]
        print("%s\tweight\t%d" % (path, os2.usWeightClass))
        print("%s\twidth\t%d" % (path, os2.usWidthClass))
        print("%s\tfsSelection\t%d" % (path, os2.fsSelection))
        print("%s\tmacStyle\t%d" % (path, font["head"].macStyle))
        print("%s\tisFixedPitch\t%d" % (path, font["post"].isFixedPitch))


if __name__ == "__main__":
    main()
