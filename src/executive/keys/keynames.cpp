/*
 * keynames.cpp - key names to codes and back: the name table, the parser
 * behind sm_key_integer and qm_keys, the canonical and separate forms of
 * modified keys, and labels (the key file's first, else a made-up one).
 */
#include "keynames.h"

#include <cstdio>
#include <cstring>

#include "korv/executive/keycodes.h"
#include "korv/foundation/keyfile.h"
#include "korv/foundation/smmem.h"

namespace {

// Turns key names such as "Ctrl-a" or "PF3" into key codes and codes back into text. Parsing peels
// off modifier prefixes, looks up the rest in the tables, then joins modifiers into the key so
// that equal keys get one code. Labelling runs the other way: it joins, splits the modifiers out
// again and writes them before the name. Character and named codes hold modifiers in the _1 bits,
// function keys four bits lower in the _2 bits. A label from an enabled key list takes precedence
// over a generated one.
struct KeyName {
    const char *name;
    int code;
};

/* Names of 256-324 in code order; 304 has none. */
constexpr const char *NAMED[KEY_NAMED_COUNT] = {
    "CLWIN", "SYSMN", "CLAPP", "EXIT",  "XMIT",  "HELP",  "FHLP",  "CSHLP", "BKSP",  "TAB",
    "NL",    "BACK",  "HOME",  "NCARD", "DELE",  "INS",   "LP",    "FERA",  "CLR",   "SPGU",
    "SPGD",  "PCARD", "LSHF",  "RSHF",  "LARR",  "RARR",  "DARR",  "UARR",  "LWRD",  "RWRD",
    "REFR",  "EMOH",  "INSL",  "DELL",  "ZOOM",  "SFTS",  "MTGL",  "VWPT",  "MOUS",  "MNBR",
    "CYCL",  "DBUG",  "WMODE", "WTAB",  "WNL",   "ITSEL", "BOLN",  "EOLN",  nullptr, "MDBL",
    "OPTDN", "BOFD",  "EOFD",  "ADDM",  "EXT",   "EXTD",  "EXTU",  "EXTL",  "EXTR",  "EXTWL",
    "EXTWR", "EXTLB", "EXTLE", "EXTPU", "EXTPD", "EXTFB", "EXTFE", "SLWRD", "SLALL",
};

// Names whose codes are listed outright, not derived from an index as in NAMED.
constexpr KeyName OTHER_NAMES[] = {
    {"ABORT", ABORT}, {"SFTN", SFTN}, {"SFTP", SFTP}, {"ALSYS", ALSYS}, {"AUTO", AUTO},
};

/* Numbered keys: prefix, code of number 0, highest number. */
struct KeyPrefix {
    const char *prefix;
    int base;
    int limit;
};
// The whole prefix word is compared, so "SPF" cannot match the "PF" row. Each number adds 256 to
// the base, except for APP keys, which numbered_key handles apart.
constexpr KeyPrefix PREFIXES[] = {
    {"PF", PF(0), FK_NUMBER_MAX},
    {"SPF", SPF(0), FK_NUMBER_MAX},
    {"SFT", SFT(0), FK_NUMBER_MAX},
    {"APP", APP(0), FK_APP_NUMBER_MAX},
};

// Both limits exceed the longest word known, SHIFT or a five-letter key name, so an overlong word
// fails to match instead of being cut down to a valid one.
enum { PREFIX_WORD_MAX = 6, KEY_WORD_MAX = 9 };

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
int lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

/* Code of a name in the table, -1 when none. ALTA to ALTZ are in it too. */
int name_to_code(const char *word)
{
    // The index gives the code: "TAB" is entry 9, so 256 + 9 = 265. The null entry for 304 must be
    // skipped before strcmp. Matching is case-sensitive, so callers pass upper case.
    for (int i = 0; i < KEY_NAMED_COUNT; ++i)
        if (NAMED[i] && std::strcmp(NAMED[i], word) == 0)
            return KEY_NAMED_FIRST + i;
    for (const KeyName &k : OTHER_NAMES)
        if (std::strcmp(k.name, word) == 0)
            return k.code;
    if (std::strlen(word) == 4 && std::strncmp(word, "ALT", 3) == 0 && word[3] >= 'A' && word[3] <= 'Z')
        return ALT_LETTER(word[3]);
    return -1;
}

/* Name of a code in the table, null when none. */
const char *code_to_name(int code)
{
    if (code >= KEY_NAMED_FIRST && code <= KEY_NAMED_LAST)
        return NAMED[code - KEY_NAMED_FIRST];
    for (const KeyName &k : OTHER_NAMES)
        if (k.code == code)
            return k.name;
    return nullptr;
}

// The top three bits of the low byte are ignored, so an Alt letter is still recognised when those
// bits are set.
bool is_alt_letter(int key) { return (key & QK_FKEY) && (key & 0xff & ~0xe0) == 3 && is_letter((key >> 8) & 0x7f); }

/* Modifier prefix at p: its bit (in the character form) and the length
   through its separator, 0 when there is none. */
int modifier_prefix(const char *p, int *bit)
{
    char word[PREFIX_WORD_MAX + 1];
    int n = 0;
    while (n < PREFIX_WORD_MAX && p[n] && p[n] != '-' && p[n] != '+' && p[n] != '&') {
        word[n] = static_cast<char>(upper(static_cast<unsigned char>(p[n])));
        ++n;
    }
    word[n] = '\0';
    // Without a separator the word is the key itself, not a modifier. That is why "SHIFT" alone
    // gives 0 here.
    if (p[n] != '-' && p[n] != '+' && p[n] != '&')
        return 0;
    if (std::strcmp(word, "ALT") == 0)
        *bit = QK_ALT_1;
    else if (std::strcmp(word, "CTRL") == 0)
        *bit = QK_CTRL_1;
    else if (std::strcmp(word, "SHIFT") == 0)
        *bit = QK_SHFT_1;
    else
        return 0;
    // The count includes the separator: "Ctrl-a" gives 5, which leaves the caller at "a".
    return n + 1;
}

/* A numbered key after its prefix word: the digits at p, bounded. */
int numbered_key(const KeyPrefix &k, const char **p)
{
    const char *s = *p;
    if (*s < '0' || *s > '9')
        return -1;
    int n = 0;
    while (*s >= '0' && *s <= '9') {
        n = n * 10 + (*s - '0');
        // Testing after each digit stops a long run of digits before n can overflow. On failure
        // the caller's cursor stays at the first digit.
        if (n > k.limit)
            return -1;
        ++s;
    }
    *p = s;
    // APP numbers are stored with bit 32 flipped: APP5 holds 5 ^ 32 = 37. key_label_generate flips
    // it back.
    if (k.base == APP(0))
        return FK_APP + (n ^ 32) * 256;
    return k.base + n * 256;
}

void append(char *out, size_t size, const char *text)
{
    size_t used = std::strlen(out);
    std::snprintf(out + used, size - used, "%s", text);
}

} // namespace

int key_modifier_join(int key)
{
    // A negative code has high bits set that would read as modifiers, so -1 must pass through
    // untouched.
    if (key == AUTO || key < 0)
        return key;
    if (key & QK_FKEY) {
        // An Alt letter with Shift or Ctrl goes back to character form and is joined again.
        // Alt+Shift+a ends as 'A' with the Alt bit, which is distinct from the plain Alt letter.
        if (is_alt_letter(key) && (key & (QK_SHFT_2 | QK_CTRL_2))) {
            int c = lower((key >> 8) & 0x7f) | QK_ALT_1;
            if (key & QK_SHFT_2)
                c |= QK_SHFT_1;
            if (key & QK_CTRL_2)
                c |= QK_CTRL_1;
            return key_modifier_join(c);
        }
        // Modifier bits are masked out of the kind so that a Ctrl or Alt variant is still
        // recognised. Shifted PF keys and SPF keys both lose 0x2000 and the Shift bit;
        // key_modifier_split sets these two again for SPF.
        int kind = key & FK_KIND_MASK & ~(QK_SHFT_2 | QK_CTRL_2 | QK_ALT_2);
        if ((kind == FK_PF && (key & QK_SHFT_2)) || kind == FK_SPF)
            return (key & ~0x2000 & ~QK_SHFT_2);
        return key;
    }
    int mods = key & (QK_SHFT_1 | QK_CTRL_1 | QK_ALT_1);
    int c = key & ~(QK_SHFT_1 | QK_CTRL_1 | QK_ALT_1);
    if (c > 255)
        return key;
    // Only Alt alone on a lower-case letter becomes an Alt letter code. An upper-case letter
    // stands for Shift and keeps its Alt bit.
    if (mods == QK_ALT_1 && c >= 'a' && c <= 'z')
        return ALT_LETTER(upper(c));
    // Shift is absorbed by a letter's case, but stays as a bit on other characters, since the
    // shifted character is not known here. This comes before Ctrl, which would otherwise remove
    // the letter.
    if (mods & QK_SHFT_1) {
        if (c >= 'a' && c <= 'z') {
            c = upper(c);
            mods &= ~QK_SHFT_1;
        } else if (c >= 'A' && c <= 'Z') {
            mods &= ~QK_SHFT_1;
        }
    }
    if (mods & QK_CTRL_1) {
        // Clearing 0x60 gives the control character: 'c' (99) becomes 3. Case is lost, so
        // Ctrl+Shift+c is also 3. Characters 32 to 63 have no such form and keep the Ctrl bit.
        if (c >= 64 && c <= 126) {
            c &= ~0x60;
            mods &= ~QK_CTRL_1;
        } else if (c < 32 || c == 127) {
            mods &= ~QK_CTRL_1;
        }
    }
    return c | mods;
}

int key_modifier_split(int key)
{
    if (key == AUTO || key < 0)
        return key;
    if (key & QK_FKEY) {
        if (is_alt_letter(key)) {
            int c = lower((key >> 8) & 0x7f) | QK_ALT_1;
            if (key & QK_SHFT_2)
                c |= QK_SHFT_1;
            if (key & QK_CTRL_2)
                c |= QK_CTRL_1;
            return c;
        }
        if ((key & FK_KIND_MASK & ~(QK_SHFT_2 | QK_CTRL_2 | QK_ALT_2)) == FK_SPF)
            return key | 0x2000 | QK_SHFT_2;
        return key;
    }
    int mods = key & (QK_SHFT_1 | QK_CTRL_1 | QK_ALT_1);
    int c = key & ~(QK_SHFT_1 | QK_CTRL_1 | QK_ALT_1);
    // 'A' becomes 'a' with the Shift bit, and in the next test 3 becomes 'c' with the Ctrl bit.
    if (c >= 'A' && c <= 'Z')
        return lower(c) | mods | QK_SHFT_1;
    if (c < 32)
        return lower(c + 64) | mods | QK_CTRL_1;
    return key;
}

int key_name_parse(const char **cursor)
{
    const char *p = *cursor;
    int mods = 0;
    // Prefixes may come in any order and may repeat, since their bits are only ORed together.
    for (int bit = 0, n; (n = modifier_prefix(p, &bit)) > 0;) {
        mods |= bit;
        p += n;
    }
    if (!*p) {
        *cursor = p;
        return -1;
    }
    int key = -1;
    // A single character before a space or the end is the key itself, with its case kept. This
    // also lets "-" or "+" be named as keys.
    if (!p[1] || p[1] == ' ') {
        key = static_cast<unsigned char>(*p++);
    } else {
        char word[KEY_WORD_MAX + 1];
        int n = 0;
        // Digits end the word, so "PF12" leaves "PF" here and "12" for numbered_key.
        while (n < KEY_WORD_MAX && is_letter(static_cast<unsigned char>(p[n]))) {
            word[n] = static_cast<char>(upper(static_cast<unsigned char>(p[n])));
            ++n;
        }
        word[n] = '\0';
        p += n;
        key = n ? name_to_code(word) : -1;
        if (key < 0 && std::strcmp(word, "ALT") == 0 && *p) {
            key = ALT_LETTER(upper(static_cast<unsigned char>(*p) & ~0x80) & ~0x20 & 0x7f);
            ++p;
        } else if (key < 0) {
            for (const KeyPrefix &k : PREFIXES)
                if (std::strcmp(word, k.prefix) == 0)
                    key = numbered_key(k, &p);
        }
    }
    *cursor = p;
    if (key < 0)
        return -1;
    // The prefixes were collected in character form; function keys hold the same bits four places
    // lower.
    key |= (key & QK_FKEY) ? mods >> 4 : mods;
    return key_modifier_join(key);
}

// Text after the first key is ignored. A null or unknown name gives -1.
extern "C" int sm_key_integer(const char *name)
{
    if (!name)
        return -1;
    const char *p = name;
    return key_name_parse(&p);
}

// The first enabled list with a label for exactly this code wins. The pointer returned is the
// list's own string, not a copy.
const char *key_label_lookup(int key)
{
    for (KEY_LIST *l = key_lists(); l; l = l->next) {
        if (!(l->flags & KL_ENABLED))
            continue;
        for (int i = 0; i < l->count; ++i)
            if (l->trans[i].key == key && l->trans[i].label)
                return l->trans[i].label;
    }
    return nullptr;
}

// Null when no enabled list contains the key. A row without a label still counts, and sm_keylabel
// then makes one up.
const char *key_accelerator_label(int key)
{
    for (KEY_LIST *l = key_lists(); l; l = l->next) {
        if (!(l->flags & KL_ENABLED))
            continue;
        for (int i = 0; i < l->count; ++i)
            if (l->trans[i].key == key)
                return sm_keylabel(key);
    }
    return nullptr;
}

char *key_label_generate(int key)
{
    char *out = scratch_buffer();
    out[0] = '\0';
    const size_t size = SCRATCH_SIZE;
    if (key == AUTO) {
        append(out, size, "AUTO");
        return out;
    }
    // Joining first and then splitting gives every form of a key the same label: both 3 and 'c'
    // with Ctrl come out as "Ctrl-c".
    int k = key_modifier_split(key_modifier_join(key));
    int mods = 0;
    if (k >= 0 && (k & QK_FKEY) && !is_alt_letter(k)) {
        // Function key modifiers are moved up to the character form so that the tests below serve
        // both kinds.
        mods = (k & (QK_SHFT_2 | QK_CTRL_2 | QK_ALT_2)) << 4;
        k &= ~(QK_SHFT_2 | QK_CTRL_2 | QK_ALT_2);
    } else if (k >= 0 && !(k & QK_FKEY)) {
        mods = k & (QK_SHFT_1 | QK_CTRL_1 | QK_ALT_1);
        k &= ~(QK_SHFT_1 | QK_CTRL_1 | QK_ALT_1);
    }
    if (k >= 0 && k < 32) {
        mods |= QK_CTRL_1;
        k += 64;
    }
    if (mods & QK_ALT_1)
        append(out, size, "Alt-");
    if (mods & QK_CTRL_1)
        append(out, size, "Ctrl-");
    if (mods & QK_SHFT_1)
        append(out, size, "Shift-");
    char text[16] = "";
    if (k >= 0 && k < 256) {
        text[0] = static_cast<char>(k);
        text[1] = '\0';
    } else if (const char *name = k >= 0 ? code_to_name(k) : nullptr) {
        std::snprintf(text, sizeof text, "%s", name);
    } else if (k >= 0 && (k & QK_FKEY)) {
        int number = (k >> 8) & 0x1f;
        switch (k & FK_KIND_MASK) {
        case FK_SPF: std::snprintf(text, sizeof text, "SPF%d", number); break;
        case FK_PF: std::snprintf(text, sizeof text, "PF%d", number); break;
        case FK_SFT: std::snprintf(text, sizeof text, "SFT%d", number); break;
        default:
            if ((k & FK_APP_MASK) == FK_APP)
                std::snprintf(text, sizeof text, "APP%d", ((k >> 8) & 0x3f) ^ 32);
            else if (is_alt_letter(k))
                std::snprintf(text, sizeof text, "ALT%c", lower((k >> 8) & 0x7f));
        }
    }
    // A code without a name gives an empty string, so modifiers already written are wiped instead
    // of leaving a bare "Ctrl-".
    if (!text[0] && !(k >= 0 && k < 256)) {
        out[0] = '\0';
        return out;
    }
    append(out, size, text);
    return out;
}

// A key list's label is copied to the scratch buffer, so the caller never gets a pointer into the
// list itself.
extern "C" char *sm_keylabel(int key)
{
    if (const char *label = key_label_lookup(key)) {
        char *out = scratch_buffer();
        std::snprintf(out, SCRATCH_SIZE, "%s", label);
        return out;
    }
    return key_label_generate(key);
}
