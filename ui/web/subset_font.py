"""Cuts a font down to the characters the window shows and gives it a name
of its own, as a font changed from the original must carry (IPA licence
article 3, the OFL's reserved names).

Usage: subset_font.py SOURCE OUT.woff FAMILY TEXT
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def main(source, out, family, text):
    options = subset.Options()
    options.flavor = "woff"
    options.name_IDs = ["*"]
    options.hinting = True
    font = subset.load_font(source, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    names = font["name"]
    original = names.getDebugName(1) or ""
    for record in list(names.names):
        if record.nameID in (1, 3, 4, 6, 16, 18, 21):
            names.removeNames(nameID=record.nameID)
    for name_id, value in ((1, family), (2, "Regular"), (3, family), (4, family), (6, family.replace(" ", ""))):
        names.setName(value, name_id, 3, 1, 0x409)
        names.setName(value, name_id, 1, 0, 0)
    names.setName(f"A subset of {original} for this program's clock and menu.", 10, 3, 1, 0x409)
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [family.replace(" ", "")]
        top = cff.topDictIndex[0]
        top.FullName = family
        top.FamilyName = family
    subset.save_font(font, out, options)


if __name__ == "__main__":
    main(*sys.argv[1:5])
