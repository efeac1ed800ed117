/*
 * textlayout.cpp - text layout with look-ahead. Bytes read from the source
 * wait in a ring of 256 bytes shared by all layouts, so a word cut back at
 * the line's end, or an escape that did not fit, is read again by the next
 * call.
 */
#include "korv/display/layout.h"

#include <cstring>

#include "korv/display/dispcells.h"
#include "korv/foundation/options.h"
#include "korv/foundation/smmem.h"

namespace {
enum { RING = 256, WWTAB_OPTION = 71, KEY_NAME_MAX = 6, HEX_MAX = 4 };

// head and tail count up freely and are reduced modulo 256 only when indexing; 256 divides the
// range of unsigned, so the index stays continuous when they wrap. Setting head back makes bytes
// readable again, as long as they lie within the last 256 read.
struct LookAhead {
    unsigned char ring[RING]; /* bytes read from the source */
    unsigned head;            /* next byte to lay out (counts up, wraps by mask) */
    unsigned tail;            /* bytes read so far */
    bool ended;               /* the source gave its 0 */
};

LookAhead &la()
{
    static LookAhead s{};
    return s;
}

/* Next byte of the text; 0 at its end (the source is not asked again). */
int next_byte(LAYOUT_CTX *ctx)
{
    LookAhead &b = la();
    // Bytes given back by an earlier rewind are served before the source is asked.
    if (b.head != b.tail)
        return b.ring[b.head++ % RING];
    if (b.ended || b.tail - b.head >= RING)
        return 0;
    int c = ctx->next_char ? ctx->next_char(ctx) : 0;
    if (c == 0) {
        b.ended = true;
        return 0;
    }
    // The byte is stored even though it is consumed at once; that is what lets callers rewind over
    // it.
    b.ring[b.tail++ % RING] = static_cast<unsigned char>(c);
    b.head = b.tail;
    return c;
}

enum TokenKind { T_END, T_CHAR, T_SPACE, T_TAB, T_BREAK, T_ATTR, T_KEY };
struct Token {
    TokenKind kind;
    int ch;      /* T_CHAR */
    int value;   /* T_ATTR: the attribute; T_KEY: the logical key */
    char label[64]; /* T_KEY */
};

bool is_key_char(int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/* Reads an escape after "%"; false (position restored) when it is none. */
bool escape(LAYOUT_CTX *ctx, Token &t)
{
    LookAhead &b = la();
    unsigned at = b.head;
    int c = next_byte(ctx);
    if (c == '%') {
        t.kind = T_CHAR;
        t.ch = '%';
        return true;
    }
    if (c == 'N') {
        t.kind = T_BREAK;
        return true;
    }
    if (c == 'A') {
        int value = 0, digits = 0;
        // before marks the place after the last accepted digit, so the byte that ended the loop is
        // given back. "%A1F;x" gives 0x1F and goes on with x; "%A12345" gives 0x1234 and leaves 5
        // as text.
        unsigned before = b.head;
        for (int d; digits < HEX_MAX && (d = hex_digit_value(next_byte(ctx))) >= 0; before = b.head) {
            value = value * 16 + d;
            ++digits;
        }
        b.head = before;
        if (digits > 0) {
            unsigned semi = b.head;
            // The closing semicolon is optional: it is swallowed when present, and another byte is
            // given back.
            if (next_byte(ctx) != ';')
                b.head = semi;
            t.kind = T_ATTR;
            // An attribute of 0 is replaced by 7.
            t.value = value ? value : 7;
            return true;
        }
    } else if (c == 'K') {
        char name[KEY_NAME_MAX + 1] = {};
        int n = 0;
        unsigned before = b.head;
        // Takes at most six ASCII letters or digits; the byte that ends a shorter name is given
        // back as in the %A case.
        for (int k; n < KEY_NAME_MAX && is_key_char(k = next_byte(ctx)); before = b.head)
            name[n++] = static_cast<char>(k);
        b.head = before;
        if (n > 0) {
            unsigned semi = b.head;
            if (next_byte(ctx) != ';')
                b.head = semi;
            t.kind = T_KEY;
            t.value = 0;
            const char *label = nullptr;
            if (auto f = display_cells().key_label)
                label = f(name, &t.value);
            // Without a label from the cell, the key's name is shown itself. The label is cut to
            // 63 bytes to leave room for the terminating 0.
            std::strncpy(t.label, label ? label : name, sizeof t.label - 1);
            t.label[sizeof t.label - 1] = '\0';
            return true;
        }
    }
    // Reached by an unknown letter, by %A without a digit and by %K without a name. The bytes
    // after the percent sign are read again as text, and next_token lays out the sign itself.
    b.head = at;
    return false;
}

// Tabs, line feeds and returns act as controls only when their flag is set; otherwise they fall
// through and become ordinary characters.
Token next_token(LAYOUT_CTX *ctx)
{
    Token t{};
    int c = next_byte(ctx);
    int mode = ctx->flags & LF_ESCAPE_MASK;
    if (c == 0)
        t.kind = T_END;
    else if (c == '\t' && (ctx->flags & LF_TABS))
        t.kind = T_TAB;
    else if ((c == '\n' && (ctx->flags & LF_LINE_FEED)) || (c == '\r' && (ctx->flags & LF_RETURN)))
        t.kind = T_BREAK;
    else if (c == ' ')
        t.kind = T_SPACE;
    else if (c == '%' && mode != LE_NONE && escape(ctx, t))
        return t;
    else {
        t.kind = T_CHAR;
        t.ch = c;
    }
    return t;
}

struct Writer {
    LAYOUT_CTX *ctx;
    int col;
    // Does not check col against ctx->end, so callers test it first. consumed is the number of
    // source bytes the cell stands for; src_count and cell_flags may be null.
    void cell(int ch, int attr, int flag, int consumed)
    {
        ctx->chars[col] = static_cast<unsigned char>(ch);
        ctx->attrs[col] = static_cast<uint32_t>(attr);
        if (ctx->src_count)
            ctx->src_count[col] = static_cast<unsigned char>(consumed);
        if (ctx->cell_flags)
            ctx->cell_flags[col] = static_cast<unsigned char>(flag);
        ++col;
    }
};

// Called with column and logical key for each key label in LE_STATUS mode; while null, no key
// areas are reported.
key_area_fn key_area_cell = nullptr;
} // namespace

key_area_fn &layout_key_area_cell() { return key_area_cell; }

void layout_reset() { la() = LookAhead{}; }

// Fills the cells from ctx->column up to but not including ctx->end, then stores column, attr and
// pending back for the caller. The result is LAYOUT_DONE when the text is used up, LAYOUT_BREAK
// after a forced break, and LAYOUT_MORE when text remains.
int text_layout(LAYOUT_CTX *ctx)
{
    LookAhead &b = la();
    // A fresh layout drops the waiting bytes. A continued one must therefore come before any other
    // text is laid out, or its look-ahead is lost.
    if (!(ctx->flags & LF_CONTINUE)) {
        b.head = b.tail = 0;
        b.ended = false;
    }
    int mode = ctx->flags & LF_ESCAPE_MASK;
    int mask = ctx->attr_mask;
    int attr = ctx->attr & mask;
    int default_attr = ctx->default_attr & mask;
    int first = ctx->column;
    Writer w{ctx, first};
    bool attr_cell = false;
    // An attribute carried into the line that differs from the default needs its own blank cell,
    // which stands for no source bytes.
    if (mode != LE_NONE && attr != default_attr && (ctx->flags & LF_ATTR_CELLS) && w.col < ctx->end) {
        w.cell(' ', attr, 0, 0);
        attr_cell = true;
    }
    int wwtab = option_value(WWTAB_OPTION);
    struct Break {
        bool set = false;
        int col = 0;
        unsigned pos = 0;
        int attr = 0;
    } brk;
    bool last_ordinary = false;
    int result = LAYOUT_MORE;
    bool stopped = false;
    while (w.col < ctx->end) {
        unsigned before = b.head;
        Token t = next_token(ctx);
        int used = static_cast<int>(b.head - before);
        bool after_attr_cell = attr_cell;
        attr_cell = false;
        last_ordinary = false;
        if (t.kind == T_END) {
            result = LAYOUT_DONE;
            stopped = true;
            break;
        }
        if (t.kind == T_CHAR) {
            w.cell(t.ch, attr, LC_TEXT, used);
            last_ordinary = true;
        } else if (t.kind == T_SPACE) {
            // The blank of an attribute cell already separates the words, so a space right after
            // it adds no second one. It still counts as a place to wrap.
            if (!after_attr_cell)
                w.cell(' ', attr, LC_TEXT, used);
            brk = {true, w.col, b.head, attr};
        } else if (t.kind == T_TAB) {
            if (wwtab > 0) {
                // Tab stops count from the line's first column. With first 0 and a width of 8, a
                // tab at column 10 goes to (10 / 8 + 1) * 8 = 16, or to 15 right after an
                // attribute cell.
                int target = first + ((w.col - first) / wwtab + 1) * wwtab;
                if (after_attr_cell)
                    --target;
                // The first cell carries all the source bytes of the tab and the rest carry 0, so
                // the counts still add up; key labels do the same.
                for (bool one = true; w.col < target && w.col < ctx->end; one = false)
                    w.cell(' ', attr, LC_TAB, one ? used : 0);
            }
            brk = {true, w.col, b.head, attr};
        } else if (t.kind == T_KEY) {
            if (mode == LE_STATUS && key_area_cell)
                key_area_cell(w.col, t.value);
            for (const char *p = t.label; *p && w.col < ctx->end; ++p)
                w.cell(static_cast<unsigned char>(*p), attr, LC_TEXT, p == t.label ? used : 0);
        } else if (t.kind == T_ATTR) {
            int value = t.value & mask;
            if (value == attr)
                continue;
            if (ctx->flags & LF_ATTR_CELLS) {
                // An attribute cell in the last column would have no text after it, so the escape
                // is given back for the next call. stopped also keeps the wrap and end checks
                // below from running.
                if (w.col == ctx->end - 1) {
                    b.head = before;
                    stopped = true;
                    break;
                }
                w.cell(' ', value, 0, used);
                attr_cell = true;
            }
            attr = value;
        } else { /* T_BREAK */
            w.cell(' ', attr, LC_BREAK, used);
            result = LAYOUT_BREAK;
            stopped = true;
            break;
        }
    }
    // Wraps only when the line filled up in the middle of a word and the bytes since the last
    // break are still in the ring. "ab cde" in five cells holds "ab cd"; in LE_PLAIN the next
    // token is the character e, so the line returns to column 3 and the next call starts with
    // "cde".
    if (!stopped && last_ordinary && brk.set && mode != LE_STATUS && b.tail - brk.pos <= RING) {
        bool wrap = mode == LE_NONE;
        if (mode == LE_PLAIN) {
            unsigned at = b.head;
            wrap = next_token(ctx).kind == T_CHAR;
            b.head = at;
        }
        if (wrap) {
            w.col = brk.col;
            b.head = brk.pos;
            attr = brk.attr;
        }
    }
    if (!stopped) {
        // Peeks so that a text ending exactly at the edge reports LAYOUT_DONE now instead of
        // costing the caller an empty line; the peeked bytes are given back.
        unsigned at = b.head;
        if (next_token(ctx).kind == T_END)
            result = LAYOUT_DONE;
        b.head = at;
    }
    // A break with nothing behind it counts as the end of the text.
    if (result == LAYOUT_BREAK) {
        unsigned at = b.head;
        if (next_token(ctx).kind == T_END)
            result = LAYOUT_DONE;
        b.head = at;
    }
    ctx->column = w.col;
    // The rest of the line takes the default attribute, or the current one when the masked default
    // is 0. This also blanks the cells of a word that was cut back.
    int fill = default_attr ? default_attr : attr;
    for (int c = w.col; c < ctx->end; ++c) {
        ctx->chars[c] = ' ';
        ctx->attrs[c] = static_cast<uint32_t>(fill);
        if (ctx->src_count)
            ctx->src_count[c] = 0;
        if (ctx->cell_flags)
            ctx->cell_flags[c] = 0;
    }
    ctx->attr = attr;
    // Bytes already taken from the source but not yet laid out, including those given back by a
    // wrap.
    ctx->pending = static_cast<int>(b.tail - b.head);
    return result;
}
