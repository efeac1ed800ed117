/*
 * keymaps.cpp - the default key map and the word-wrap key map: the queue
 * words of a key (a character, or 0, the virtual key and the modifier
 * bits plus 1) and the logical key each gives, with its label.
 */
#include "keymaps.h"

#include <cstdlib>
#include <cstring>

#include "korv/executive/keycodes.h"

namespace {

// A one-word row is a plain character: control letters are their place in the alphabet, so Ctrl E
// is 0x05. In a row starting with 0, F1 is virtual key 0x70 with 0x01, no modifiers; 0x03 adds
// Shift (2), 0x05 Ctrl (4) and 0x07 both. Words left out of a row are zero. F1 gives HELP instead
// of PF(1), and Shift F8 gives ADDM, which is why SPF(8) has no row. Keep MW_KEYMAP_ROWS in step:
// with too small a number this does not compile, with too large a one empty rows with null labels
// follow at the end.
const KEY_TRANS KEYMAP[MW_KEYMAP_ROWS] = {
    {{0x00, 0x05, 0x05}, CLAPP, const_cast<char *>("Alt F4")},
    {{0x1b}, EXIT, const_cast<char *>("Esc")},
    {{0x05}, EXIT, const_cast<char *>("Ctrl E")},
    {{0x14}, XMIT, const_cast<char *>("Ctrl T")},
    {{0x00, 0x70, 0x01}, HELP, const_cast<char *>("F1")},
    {{0x00, 0x70, 0x05}, FHLP, const_cast<char *>("Ctrl F1")},
    {{0x08}, BKSP, const_cast<char *>("Ctrl H")},
    {{0x09}, TAB, const_cast<char *>("Tab")},
    {{0x0d}, NL, const_cast<char *>("Enter")},
    {{0x00, 0x09, 0x03}, BACK, const_cast<char *>("Shift Tab")},
    {{0x00, 0x2e, 0x01}, DELE, const_cast<char *>("Del")},
    {{0x00, 0x2d, 0x01}, INS, const_cast<char *>("Ins")},
    {{0x10}, LP, const_cast<char *>("Ctrl P")},
    {{0x00, 0x2e, 0x05}, FERA, const_cast<char *>("Ctrl Del")},
    {{0x00, 0x22, 0x05}, CLR, const_cast<char *>("Ctrl PgDn")},
    {{0x00, 0x22, 0x01}, SPGU, const_cast<char *>("PgDn")},
    {{0x00, 0x21, 0x01}, SPGD, const_cast<char *>("PgUp")},
    {{0x00, 0x27, 0x0d}, LSHF, const_cast<char *>("ShAlt RtArrow")},
    {{0x00, 0x25, 0x0d}, RSHF, const_cast<char *>("ShAlt LfArrow")},
    {{0x00, 0x25, 0x01}, LARR, const_cast<char *>("LfArrow")},
    {{0x00, 0x27, 0x01}, RARR, const_cast<char *>("RtArrow")},
    {{0x00, 0x26, 0x01}, UARR, const_cast<char *>("UpArrow")},
    {{0x00, 0x28, 0x01}, DARR, const_cast<char *>("DnArrow")},
    {{0x00, 0x25, 0x05}, LWRD, const_cast<char *>("Ctrl LfArrow")},
    {{0x00, 0x27, 0x05}, RWRD, const_cast<char *>("Ctrl RtArrow")},
    {{0x00, 0x21, 0x05}, REFR, const_cast<char *>("Ctrl PgUP")},
    {{0x0c}, EMOH, const_cast<char *>("Ctrl L")},
    {{0x00, 0x2d, 0x07}, INSL, const_cast<char *>("ShCtrl Ins")},
    {{0x00, 0x2e, 0x07}, DELL, const_cast<char *>("ShCtrl Del")},
    {{0x1a}, ZOOM, const_cast<char *>("Ctrl Z")},
    {{0x13}, SFTS, const_cast<char *>("Ctrl S")},
    {{0x00, 0x4d, 0x07}, MTGL, const_cast<char *>("ShCtrl M")},
    {{0x07}, DBUG, const_cast<char *>("Ctrl G")},
    {{0x00, 0x24, 0x01}, BOLN, const_cast<char *>("Home")},
    {{0x00, 0x23, 0x01}, EOLN, const_cast<char *>("End")},
    {{0x00, 0x24, 0x05}, BOFD, const_cast<char *>("Ctrl Home")},
    {{0x00, 0x23, 0x05}, EOFD, const_cast<char *>("Ctrl End")},
    {{0x00, 0x09, 0x05}, NCARD, const_cast<char *>("Ctrl Tab")},
    {{0x00, 0x09, 0x07}, PCARD, const_cast<char *>("ShCtrl Tab")},
    {{0x00, 0x77, 0x03}, ADDM, const_cast<char *>("ShF8")},
    {{0x00, 0x20, 0x05}, EXT, const_cast<char *>("Ctrl Space")},
    {{0x00, 0x26, 0x03}, EXTU, const_cast<char *>("Shift UpArrow")},
    {{0x00, 0x28, 0x03}, EXTD, const_cast<char *>("Shift DnArrow")},
    {{0x00, 0x25, 0x03}, EXTL, const_cast<char *>("Shift LfArrow")},
    {{0x00, 0x27, 0x03}, EXTR, const_cast<char *>("Shift RtArrow")},
    {{0x00, 0x25, 0x07}, EXTWL, const_cast<char *>("ShCtrl LfArrow")},
    {{0x00, 0x27, 0x07}, EXTWR, const_cast<char *>("ShCtrl RtArrow")},
    {{0x00, 0x24, 0x03}, EXTLB, const_cast<char *>("Shift Home")},
    {{0x00, 0x23, 0x03}, EXTLE, const_cast<char *>("Shift End")},
    {{0x00, 0x21, 0x03}, EXTPU, const_cast<char *>("Shift PgUp")},
    {{0x00, 0x22, 0x03}, EXTPD, const_cast<char *>("Shift PgDn")},
    {{0x00, 0x24, 0x07}, EXTFB, const_cast<char *>("ShCtrl Home")},
    {{0x00, 0x23, 0x07}, EXTFE, const_cast<char *>("ShCtrl End")},
    {{0x17}, SLWRD, const_cast<char *>("Ctrl W")},
    {{0x01}, SLALL, const_cast<char *>("Ctrl A")},
    {{0x00, 0x71, 0x01}, PF(2), const_cast<char *>("F2")},
    {{0x00, 0x72, 0x01}, PF(3), const_cast<char *>("F3")},
    {{0x00, 0x73, 0x01}, PF(4), const_cast<char *>("F4")},
    {{0x00, 0x74, 0x01}, PF(5), const_cast<char *>("F5")},
    {{0x00, 0x75, 0x01}, PF(6), const_cast<char *>("F6")},
    {{0x00, 0x76, 0x01}, PF(7), const_cast<char *>("F7")},
    {{0x00, 0x77, 0x01}, PF(8), const_cast<char *>("F8")},
    {{0x00, 0x78, 0x01}, PF(9), const_cast<char *>("F9")},
    {{0x00, 0x79, 0x01}, PF(10), const_cast<char *>("F10")},
    {{0x00, 0x7a, 0x01}, PF(11), const_cast<char *>("F11")},
    {{0x00, 0x7b, 0x01}, PF(12), const_cast<char *>("F12")},
    {{0x00, 0x70, 0x03}, SPF(1), const_cast<char *>("ShF1")},
    {{0x00, 0x71, 0x03}, SPF(2), const_cast<char *>("ShF2")},
    {{0x00, 0x72, 0x03}, SPF(3), const_cast<char *>("ShF3")},
    {{0x00, 0x73, 0x03}, SPF(4), const_cast<char *>("ShF4")},
    {{0x00, 0x74, 0x03}, SPF(5), const_cast<char *>("ShF5")},
    {{0x00, 0x75, 0x03}, SPF(6), const_cast<char *>("ShF6")},
    {{0x00, 0x76, 0x03}, SPF(7), const_cast<char *>("ShF7")},
    {{0x00, 0x78, 0x03}, SPF(9), const_cast<char *>("ShF9")},
    {{0x00, 0x79, 0x03}, SPF(10), const_cast<char *>("ShF10")},
    {{0x00, 0x7a, 0x03}, SPF(11), const_cast<char *>("ShF11")},
    {{0x00, 0x7b, 0x03}, SPF(12), const_cast<char *>("ShF12")},
};

// Tab and Enter give WTAB and WNL here, where the default map gives TAB and NL. The two plain keys
// stay within reach on other strokes: Shift Tab, which is BACK in the default map, gives TAB, and
// Ctrl Enter, the character 0x0a, gives NL.
const KEY_TRANS WORDWRAP[MW_WORDWRAP_ROWS] = {
    {{0x09}, WTAB, const_cast<char *>("Tab")},
    {{0x0d}, WNL, const_cast<char *>("Enter")},
    {{0x00, 0x09, 0x03}, TAB, const_cast<char *>("Shift Tab")},
    {{0x0a}, NL, const_cast<char *>("Ctrl Enter")},
};

// The caller gets a block of its own, so sorting or changing it leaves the constant rows as they
// are. On failure the result is -1 and the caller's pointer is not touched.
int hand_out(const KEY_TRANS *rows, int count, KEY_TRANS **table)
{
    if (!table)
        return -1;
    // One block holds all the rows, so a single free releases the table.
    auto *copy = static_cast<KEY_TRANS *>(std::malloc(sizeof(KEY_TRANS) * static_cast<size_t>(count)));
    if (!copy)
        return -1;
    // The bytes are copied as they are, label pointers included: the labels of the copy are still
    // the string literals above, and must be neither written to nor freed.
    std::memcpy(copy, rows, sizeof(KEY_TRANS) * static_cast<size_t>(count));
    *table = copy;
    // The count is the table's length for the caller, as the block carries no end marker.
    return count;
}

} // namespace

// This is the constant table itself, not a copy: it is for reading and must not be freed. The
// pointer says nothing of the length, so loops over it are bounded by MW_KEYMAP_ROWS.
const KEY_TRANS *mw_keymap_rows() { return KEYMAP; }
// As above, with MW_WORDWRAP_ROWS as the bound.
const KEY_TRANS *mw_wordwrap_rows() { return WORDWRAP; }

extern "C" {
// Gives 77 on success; the block comes from malloc and belongs to the caller from then on.
int sm_mw_keymap_default(KEY_TRANS **table) { return hand_out(KEYMAP, MW_KEYMAP_ROWS, table); }
// Gives 4 on success, under the same ownership as the default map.
int sm_mw_keymap_default2(KEY_TRANS **table) { return hand_out(WORDWRAP, MW_WORDWRAP_ROWS, table); }
}
