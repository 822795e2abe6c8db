"""Reading back the fonts a compared program wrote, to check that it did the
same work as tegn: how many glyphs, their cell, and their pixels.

A glyph is a set of its set pixels as (x, y), x to the right of the origin and
y up from the baseline, so that fonts that store their bitmaps cropped (BDF
bounding boxes) or whole (PSF, .set) compare alike."""
import gzip
import os
import subprocess
import tempfile


def read_bdf(path, aliases=None):
    """{code: frozenset of (x, y)} and the properties PIXEL_SIZE, CHARS.
    aliases, a dict, takes each code's further characters where a glyph
    names them in a "COMMENT unicode U+X U+Y" line (as tegn-convert writes)."""
    glyphs, props = {}, {}
    code, bbx, rows, in_bitmap = None, None, [], False
    with open(path, encoding="latin-1") as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            key = words[0]
            if in_bitmap:
                if key == "ENDCHAR":
                    w, h, xo, yo = bbx
                    pixels = set()
                    for r, hexrow in enumerate(rows):
                        bits = int(hexrow, 16) if hexrow else 0
                        nbits = len(hexrow) * 4
                        for c in range(w):
                            if bits >> (nbits - 1 - c) & 1:
                                pixels.add((xo + c, yo + h - 1 - r))
                    if code is not None and code >= 0:
                        glyphs[code] = frozenset(pixels)
                    in_bitmap, rows = False, []
                else:
                    rows.append(key)
            elif key == "ENCODING":
                code = int(words[1]) if int(words[1]) >= 0 else None  # -1 [N]: no standard code
            elif key == "COMMENT" and len(words) > 2 and words[1] == "unicode" and aliases is not None:
                if code is not None:
                    aliases[code] = [int(w[2:], 16) for w in words[2:] if w.startswith("U+")]
            elif key == "BBX":
                bbx = tuple(int(v) for v in words[1:5])
            elif key == "BITMAP":
                in_bitmap = True
            elif key in ("PIXEL_SIZE", "CHARS", "FONT_ASCENT", "FONT_DESCENT"):
                props[key] = int(words[1])
    return glyphs, props


def read_psf(path):
    """(width, height, [frozenset of (x, row)] per glyph, {character: glyph index})."""
    data = open(path, "rb").read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    table = {}
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count, width, size, header = (512 if mode & 1 else 256), 8, height, 4
        has_table = mode & 2
    elif data[:4] == b"\x72\xb5\x4a\x86":
        header = int.from_bytes(data[8:12], "little")
        flags = int.from_bytes(data[12:16], "little")
        count = int.from_bytes(data[16:20], "little")
        size = int.from_bytes(data[20:24], "little")
        height = int.from_bytes(data[24:28], "little")
        width = int.from_bytes(data[28:32], "little")
        has_table = flags & 1
    else:
        raise ValueError(f"{path}: not a PSF")
    stride = (width + 7) // 8
    glyphs = []
    for g in range(count):
        at = header + g * size
        pixels = set()
        for r in range(height):
            row = int.from_bytes(data[at + r * stride: at + (r + 1) * stride], "big")
            for c in range(width):
                if row >> (stride * 8 - 1 - c) & 1:
                    pixels.add((c, r))
        glyphs.append(frozenset(pixels))
    if has_table:
        at = header + count * size
        if data[:2] == b"\x36\x04":
            for g in range(count):
                while at + 1 < len(data):
                    u = int.from_bytes(data[at:at + 2], "little")
                    at += 2
                    if u == 0xFFFF:
                        break
                    if u != 0xFFFE:
                        table.setdefault(chr(u), g)
        else:
            rest = data[at:]
            for g, entry in enumerate(rest.split(b"\xff")[:count]):
                single = entry.split(b"\xfe")[0]
                for ch in single.decode("utf-8", errors="replace"):
                    table.setdefault(ch, g)
    return width, height, glyphs, table


def read_set(path):
    """{code: frozenset of (x, y)} of a .set font (y up from the cell's
    bottom row), and (width, height)."""
    data = open(path, "rb").read()
    size = int.from_bytes(data[0:2], "little")
    first, width, height, per = data[3], data[4], data[5], data[6]
    last = (data[2] + first) & 0xFF
    stride = (width + 7) // 8
    glyphs = {}
    for n, code in enumerate(range(first, last + 1)):
        at = 7 + n * per
        if at + per > size:
            break
        pixels = set()
        for r in range(height):
            row = int.from_bytes(data[at + r * stride: at + (r + 1) * stride], "big")
            for c in range(width):
                if row >> (stride * 8 - 1 - c) & 1:
                    pixels.add((c, height - 1 - r))
        glyphs[code] = frozenset(pixels)
    return glyphs, (width, height)


def via_bdf(tool, path):
    """The font at path read by tegn-convert and written as BDF, read back."""
    with tempfile.TemporaryDirectory(prefix="tegn-fontread-") as d:
        out = os.path.join(d, "font.bdf")
        subprocess.run([tool, "--quiet", path, out] if quiet_supported(tool) else [tool, path, out],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return read_bdf(out)


_quiet = {}


def quiet_supported(tool):
    if tool not in _quiet:
        r = subprocess.run([tool, "--help"], capture_output=True, text=True)
        _quiet[tool] = "--quiet" in r.stdout + r.stderr
    return _quiet[tool]


def same_up_to_shift(a, b):
    """True when the glyphs of a and b have the same codes and the same
    pixels, up to one shift of the whole font (the baselines that two
    programs choose for a cell may differ)."""
    if set(a) != set(b):
        return False
    shift = None
    for code in a:
        pa, pb = a[code], b[code]
        if len(pa) != len(pb):
            return False
        if not pa:
            continue
        ax, ay = min(pa)
        bx, by = min(pb)
        d = (bx - ax, by - ay)
        if shift is None:
            shift = d
        if d != shift or frozenset((x + d[0], y + d[1]) for x, y in pa) != pb:
            return False
    return True
