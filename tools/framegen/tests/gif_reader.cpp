/*
 * Parses a GIF held in memory into a GifFile and unpacks its LZW pixels, reporting trouble in
 * fields instead of throwing. parseGif moves a single Cursor through header, global table and
 * blocks. The cursor's ok flag turns false at the first read past the end and stays false, which
 * stops the loops and lets one check at the end report the truncation. An image's sub-blocks are
 * joined first and then handed to decodeLzw. Its verdict goes to lzwOk and neither stops the walk
 * nor sets error, so a caller has to look at both.
 */
#include "gif_reader.h"

#include <fstream>
#include <iterator>

namespace gifcheck {

// A file that cannot be opened gives an empty vector, not an error, so callers must test for
// emptiness where that matters.
std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

// Holds a reference, so the byte vector must outlive the cursor. A failed read returns 0 and
// leaves pos alone. pos therefore stays at or below b.size(), and the bytesAfterTrailer
// subtraction cannot wrap.
struct Cursor {
    const std::vector<std::uint8_t>& b;
    std::size_t pos = 0;
    bool ok = true;
    std::uint8_t u8() {
        if (pos >= b.size()) {
            ok = false;
            return 0;
        }
        return b[pos++];
    }
    int u16() {
        // The low byte is read in its own statement because the two operands of | have no fixed
        // order. Bytes 0x2C 0x01 give 300.
        int lo = u8();
        return lo | (u8() << 8);
    }
    // Concatenated data sub-blocks up to the terminator.
    std::vector<std::uint8_t> subBlocks() {
        std::vector<std::uint8_t> out;
        for (;;) {
            std::uint8_t n = u8();
            if (!ok || n == 0) return out;
            for (int i = 0; i < n && ok; ++i) out.push_back(u8());
        }
    }
};

bool decodeLzw(const std::vector<std::uint8_t>& data, int minCode, std::size_t expected, std::vector<std::uint8_t>& out) {
    if (minCode < 2 || minCode > 8) return false;
    // With minCode 8, clear is 256, end is 257 and the first free table entry is 258.
    const int clear = 1 << minCode, end = clear + 1;
    std::vector<int> prefix(4096, -1);
    std::vector<std::uint8_t> suffix(4096), first(4096);
    for (int i = 0; i < clear; ++i) {
        suffix[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        first[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    int codeSize = minCode + 1, next = end + 1, prev = -1;
    std::size_t bitPos = 0;
    std::vector<std::uint8_t> stack;
    for (;;) {
        if (bitPos + static_cast<std::size_t>(codeSize) > data.size() * 8) return false;  // no end code
        int code = 0;
        // Codes are packed from the lowest bit up: a first 9-bit code takes all of byte 0 and bit
        // 0 of byte 1 as its top bit.
        for (int i = 0; i < codeSize; ++i, ++bitPos)
            code |= ((data[bitPos / 8] >> (bitPos % 8)) & 1) << i;
        // The tables need no wiping here: with next set back, the code > next test keeps old
        // entries out of reach.
        if (code == clear) {
            codeSize = minCode + 1;
            next = end + 1;
            prev = -1;
            continue;
        }
        if (code == end) break;
        // The first code after a clear has no predecessor, so it must be a plain index and adds no
        // table entry.
        if (prev < 0) {
            if (code >= clear) return false;
            out.push_back(static_cast<std::uint8_t>(code));
            prev = code;
            continue;
        }
        int cur = code;
        if (code > next) return false;
        stack.clear();
        // The code may name the entry about to be added. Its string is the previous one followed
        // by that string's own first index: after A, code next means AA.
        if (code == next) {
            stack.push_back(first[static_cast<std::size_t>(prev)]);
            cur = prev;
        }
        // Walking the prefixes yields the string last index first, hence the reversed insert. cur
        // ends as the string's first index, which is the suffix of the new entry.
        while (cur >= clear) {
            stack.push_back(suffix[static_cast<std::size_t>(cur)]);
            cur = prefix[static_cast<std::size_t>(cur)];
        }
        stack.push_back(static_cast<std::uint8_t>(cur));
        out.insert(out.end(), stack.rbegin(), stack.rend());
        if (next < 4096) {
            prefix[static_cast<std::size_t>(next)] = prev;
            suffix[static_cast<std::size_t>(next)] = static_cast<std::uint8_t>(cur);
            first[static_cast<std::size_t>(next)] = first[static_cast<std::size_t>(prev)];
            ++next;
            // Width grows as soon as next no longer fits: at 512 codes go from 9 to 10 bits. At 12
            // bits it stays, and a full table is used unchanged until a clear.
            if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
        }
        prev = code;
        if (out.size() > expected) return false;
    }
    return out.size() == expected;
}

}  // namespace

GifFile parseGif(const std::vector<std::uint8_t>& bytes) {
    GifFile g;
    Cursor c{bytes};
    for (int i = 0; i < 6; ++i) g.signature.push_back(static_cast<char>(c.u8()));
    g.width = c.u16();
    g.height = c.u16();
    g.flags = c.u8();
    g.background = c.u8();
    g.aspect = c.u8();
    if (g.flags & 0x80) {
        // The low three bits give the table size: 7 means 3 << 8, or 768 bytes for 256 colours.
        std::size_t n = std::size_t{3} << ((g.flags & 7) + 1);
        for (std::size_t i = 0; i < n; ++i) g.globalTable.push_back(c.u8());
    }
    while (c.ok && !g.trailerSeen) {
        std::uint8_t type = c.u8();
        if (!c.ok) break;
        g.blockTypes.push_back(type);
        if (type == 0x3B) {
            g.trailerSeen = true;
        } else if (type == 0x21) {
            g.extensionLabels.push_back(c.u8());
            c.subBlocks();
        } else if (type == 0x2C) {
            ImageBlock im;
            im.left = c.u16();
            im.top = c.u16();
            im.width = c.u16();
            im.height = c.u16();
            im.flags = c.u8();
            if (im.flags & 0x80) {
                std::size_t n = std::size_t{3} << ((im.flags & 7) + 1);
                // A local colour table is skipped, just to bring the cursor to the LZW data.
                for (std::size_t i = 0; i < n; ++i) c.u8();
            }
            im.minCodeSize = c.u8();
            std::vector<std::uint8_t> data = c.subBlocks();
            im.lzwOk = c.ok && decodeLzw(data, im.minCodeSize,
                                         static_cast<std::size_t>(im.width) * static_cast<std::size_t>(im.height),
                                         im.pixels);
            g.images.push_back(std::move(im));
        } else {
            // This early return leaves bytesAfterTrailer at 0.
            g.error = "unknown block introducer";
            return g;
        }
    }
    // Truncation is tested first, since a file cut short usually lacks its trailer too.
    if (!c.ok) g.error = "file ends inside a block";
    else if (!g.trailerSeen) g.error = "no trailer";
    g.bytesAfterTrailer = bytes.size() - c.pos;
    return g;
}

}  // namespace gifcheck
