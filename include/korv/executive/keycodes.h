/*
 * keycodes.h - the engine's logical keys: characters 0-255, the named keys
 * 256-324, the control keys from 4097, the modifier bits and the
 * function-key group.
 */
#ifndef KORV_EXECUTIVE_KEYCODES_H
#define KORV_EXECUTIVE_KEYCODES_H

enum {
    CLWIN = 256, SYSMN, CLAPP, EXIT, XMIT, HELP, FHLP, CSHLP, BKSP, TAB, NL, BACK, HOME, NCARD,
    DELE, INS, LP, FERA, CLR, SPGU, SPGD, PCARD, LSHF, RSHF, LARR, RARR, DARR, UARR, LWRD, RWRD,
    REFR, EMOH, INSL, DELL, ZOOM, SFTS, MTGL, VWPT, MOUS, MNBR, CYCL, DBUG, WMODE, WTAB, WNL,
    ITSEL, BOLN, EOLN, KEY_UNNAMED_304, MDBL, OPTDN, BOFD, EOFD, ADDM, EXT, EXTD, EXTU, EXTL,
    EXTR, EXTWL, EXTWR, EXTLB, EXTLE, EXTPU, EXTPD, EXTFB, EXTFE, SLWRD, SLALL,
};
enum { KEY_NAMED_FIRST = CLWIN, KEY_NAMED_LAST = SLALL, KEY_NAMED_COUNT = SLALL - CLWIN + 1 };
static_assert(SLALL == 324, "named keys end at 324");

/* Keys of the executive and the key input beyond the named ones. */
enum {
    ABORT = 4097,
    SFTN = 4098,
    SFTP = 4099,
    FORM_GONE = 4100,
    QCTL = 4101,
    HARD_HELP = 4102,
    HARD_ITSEL = 4103,
    POPUP_MENU = 4104,
    MOUSE_CLICK = 4105,
    ACTIVATE = 4106,
    KEY_QUIT = 32766,
    AUTO = 0x7fff,
    ALSYS = 2109,
};

/* Modifier bits of characters and named keys, and of the function-key group. */
enum {
    QK_SHFT_1 = 0x200,
    QK_CTRL_1 = 0x400,
    QK_ALT_1 = 0x800,
    QK_FKEY = 0x4000,
    QK_SHFT_2 = 0x20,
    QK_CTRL_2 = 0x40,
    QK_ALT_2 = 0x80,
};

/* Kinds of the function-key group, under the masks below. */
enum {
    FK_KIND_MASK = 0xe0ff,
    FK_APP_MASK = 0xc0ff,
    FK_PF = 0x6001,
    FK_SPF = 0x4001,
    FK_PF_SHIFTED = 0x6021,
    FK_SFT = 0x6005,
    FK_APP = 0x4002,
    FK_ALT = 0x4003,
    FK_NUMBER_MAX = 31,
    FK_APP_NUMBER_MAX = 63,
};

inline constexpr int PF(int n) { return FK_PF + n * 256; }
inline constexpr int SPF(int n) { return FK_SPF + n * 256; }
inline constexpr int SFT(int n) { return FK_SFT + n * 256; }
inline constexpr int APP(int n) { return FK_APP + (n ^ 32) * 256; }
inline constexpr int ALT_LETTER(int upper) { return upper * 256 + 3; }

#endif
