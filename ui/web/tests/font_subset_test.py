"""The cut-down clock faces hold every character the window shows in them,
under names of their own.

Usage: font_subset_test.py DATE_FACE.woff TIME_FACE.woff
"""
import sys
import unittest

from fontTools.ttLib import TTFont

# Every date text and the menu bar's captions; every time text.
DATE_CHARACTERS = "0123456789月日火水木金土()" + "【ｼﾞｬﾝﾌﾟ(J)】【ｷｬﾉﾝ(K)】【落下(L)】－(N)＋(M)" + "メッコロ"
TIME_CHARACTERS = "0123456789: "
ORIGINAL_NAMES = ("IPA", "Bebas")


class FontSubsetTest(unittest.TestCase):
    def check(self, path, characters, family):
        font = TTFont(path)
        cmap = font.getBestCmap()
        missing = sorted({c for c in characters if ord(c) not in cmap})
        self.assertEqual(missing, [], f"{path} lacks {''.join(missing)}")
        # Cut down to what is shown, not the whole face.
        self.assertLess(len(cmap), 3 * len(set(characters)))
        names = {record.toUnicode() for record in font["name"].names if record.nameID in (1, 4, 6)}
        self.assertIn(family, names)
        for name in names:
            for original in ORIGINAL_NAMES:
                self.assertNotIn(original, name)

    def test_date_face(self):
        self.check(sys.argv[1], DATE_CHARACTERS, "Mekkoro Date")

    def test_time_face(self):
        self.check(sys.argv[2], TIME_CHARACTERS, "Mekkoro Time")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
