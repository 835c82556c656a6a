#!/usr/bin/env python3
"""Writes host/disguising.cpp, the table of the characters that can disguise a name on a
screen (every host that shows names shows them as U+FFFD), from Unicode's own data files: every code point of the general categories Cf, Zl and Zp
(UnicodeData.txt) and every default-ignorable one (DerivedCoreProperties.txt), as ranges in order.

The files come with Debian's package unicode-data (in /usr/share/unicode); --data names another
folder that holds them. Run it again for a new Unicode version and commit what it writes."""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CATEGORIES = {"Cf", "Zl", "Zp"}
PROPERTY = "Default_Ignorable_Code_Point"


def categorised(path):
    """The code points of CATEGORIES in UnicodeData.txt, where a range is given as its First and
    Last lines."""
    points, first = set(), None
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            point, name, category = int(fields[0], 16), fields[1], fields[2]
            if name.endswith(", First>"):
                first = point
                continue
            start = first if name.endswith(", Last>") else point
            first = None
            if category in CATEGORIES:
                points.update(range(start, point + 1))
    return points


def ignorable(path):
    """The default-ignorable code points and the Unicode version that DerivedCoreProperties.txt
    gives in its first line."""
    points = set()
    with open(path, encoding="utf-8") as f:
        header = f.readline()
        version = re.match(r"# DerivedCoreProperties-(\d+\.\d+\.\d+)\.txt", header)
        if not version:
            sys.exit(f"{path}: no version in its first line")
        for line in f:
            data = line.split("#", 1)[0].split(";")
            if len(data) == 2 and data[1].strip() == PROPERTY:
                first, _, last = data[0].strip().partition("..")
                points.update(range(int(first, 16), int(last or first, 16) + 1))
    return points, version.group(1)


def ranges(points):
    """The points as (first, last) ranges in order, adjacent ones joined."""
    out = []
    for p in sorted(points):
        if out and out[-1][1] + 1 == p:
            out[-1][1] = p
        else:
            out.append([p, p])
    return out


def source(table, version):
    cells = ["{0x%04X, 0x%04X}," % (first, last) for first, last in table]
    lines, line = [], "   "
    for cell in cells:
        if len(line) + 1 + len(cell) > 100:
            lines.append(line)
            line = "   "
        line += " " + cell
    lines.append(line)
    return f"""\
// The characters that can disguise a name on a screen, by Unicode {version}: written by
// tools/disguising.py from UnicodeData.txt and DerivedCoreProperties.txt; run it, do not edit.
#include "host/disguising.h"

namespace {{

struct Range {{
    unsigned long first, last;
}};

// General categories Cf, Zl and Zp, and Default_Ignorable_Code_Point: {len(table)} ranges in order.
const Range kDisguising[] = {{
{chr(10).join(lines)}
}};

}}  // namespace

bool IsDisguising(unsigned long codePoint)
{{
    // The first range that does not end before the code point holds it, or none does.
    const unsigned int count = sizeof kDisguising / sizeof kDisguising[0];
    unsigned int low = 0, high = count;
    while (low < high) {{
        unsigned int middle = (low + high) / 2;
        if (kDisguising[middle].last < codePoint)
            low = middle + 1;
        else
            high = middle;
    }}
    return low < count && kDisguising[low].first <= codePoint;
}}
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--data", default="/usr/share/unicode",
                        help="the folder of UnicodeData.txt and DerivedCoreProperties.txt")
    parser.add_argument("--out", default=os.path.join(ROOT, "host", "disguising.cpp"))
    args = parser.parse_args()
    for name in ("UnicodeData.txt", "DerivedCoreProperties.txt"):
        if not os.path.isfile(os.path.join(args.data, name)):
            sys.exit(f"{args.data} has no {name}: install Debian's unicode-data, or give --data")
    points, version = ignorable(os.path.join(args.data, "DerivedCoreProperties.txt"))
    points |= categorised(os.path.join(args.data, "UnicodeData.txt"))
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(source(ranges(points), version))


if __name__ == "__main__":
    main()
