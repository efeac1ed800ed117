/*
 * ctrltable.cpp - key-to-control-string tables: a screen's (record 32 of
 * the screen file) and the application-wide one (SMINICTRL or the built-in
 * defaults). A row's string and label share one block of at most 254
 * bytes.
 *
 * Record 32, after the record header (count = rows):
 *   offset 0, 2 * count bytes: each row's logical key, big-endian 16-bit
 *   then per row: 1 byte L (L >= 2, the row ends within the record), L - 1
 *   bytes: the control string, NUL, and when bytes remain the label and
 *   its NUL (the label's NUL must lie within the row).
 */
#include <cstring>
#include <new>
#include <vector>

#include "korv/emsg.h"

#include "execstate.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation.h"
#include "korv/executive/keys.h"
#include "korv/executive/menus.h"
#include "korv/foundation/records.h"
#include "korv/foundation/vofile.h"
#include "korv/model/modelstate.h"
#include "korv/model/screen.h"

namespace {

// Keeps the tables that bind keys to control strings, one per screen and one for the application,
// and reads and writes a screen's table as a record. A table is an array ended by a row with key
// 0, and each row owns one block holding the string and its label. Changes pass through
// ctrl_string_store, which edits a row or replaces the array; lookups try the screen first, then
// the application. While app_default is set, the application table is the constant default one,
// copied to the heap before its first change.
enum { BLOCK_MAX = 254, CTRL_NO_MEMORY = -5, CTRL_BAD = -1 };

/* The built-in application-wide bindings, used until the table changes. */
CTRL_ENTRY DEFAULT_TABLE[] = {
    {SPF(1), const_cast<char *>("&Top Form"), const_cast<char *>("^qm_gotop")},
    {SPF(2), const_cast<char *>("System &Command"), const_cast<char *>("^qm_system")},
    {SPF(3), const_cast<char *>("&Goto Form"), const_cast<char *>("^qm_goform")},
    {SPF(9), const_cast<char *>("&Resize window"), const_cast<char *>("^qm_winsize")},
    {0, nullptr, nullptr},
};

bool menus_installed() { return menus_reachable(); }

int rows_of(const CTRL_ENTRY *table)
{
    int n = 0;
    while (table && table[n].key)
        ++n;
    return n;
}

// One zeroed row more than asked for serves as the end mark. The zeroes also let a partly filled
// table be freed row by row.
CTRL_ENTRY *new_table(int rows)
{
    auto *t = static_cast<CTRL_ENTRY *>(sm_fmalloc(static_cast<size_t>(rows + 1) * sizeof(CTRL_ENTRY)));
    if (t)
        std::memset(t, 0, static_cast<size_t>(rows + 1) * sizeof(CTRL_ENTRY));
    return t;
}

/* One block: string, NUL, label, NUL; null when too long or no memory. */
char *make_block(const char *string, const char *label, char **label_out)
{
    size_t s = std::strlen(string), l = label ? std::strlen(label) : 0;
    // "^f" with label "Go" needs 3 + 3 = 6 bytes. The limit of 254 leaves room for the length byte
    // in the record, which counts itself and must fit in 255.
    size_t need = s + 1 + (label ? l + 1 : 0);
    if (need > BLOCK_MAX)
        return nullptr;
    auto *block = static_cast<char *>(sm_fmalloc(need));
    if (!block)
        return nullptr;
    std::memcpy(block, string, s + 1);
    *label_out = nullptr;
    if (label) {
        std::memcpy(block + s + 1, label, l + 1);
        *label_out = block + s + 1;
    }
    return block;
}

const char *table_find(const CTRL_ENTRY *table, int key)
{
    for (int i = 0; table && table[i].key; ++i)
        if (table[i].key == key)
            return table[i].string;
    return nullptr;
}

// Gives the address of the table pointer, so the caller can put a grown array in its place. A
// screen table without a screen has no place and gives null.
CTRL_ENTRY **table_place(SCREEN_REC *screen, int which)
{
    if (which)
        return &exec_state().app_table;
    return screen ? reinterpret_cast<CTRL_ENTRY **>(&screen->ctrl_table) : nullptr;
}

} // namespace

void exec_status_message(int msgno) { sm_fqui_msg(msgno, nullptr); }

void ctrl_table_free(CTRL_ENTRY *table)
{
    if (!table)
        return;
    // Also stops at a row without a string, as in a table still being filled. The rows must own
    // their blocks, so DEFAULT_TABLE, which holds literals, must not be passed in.
    for (int i = 0; table[i].key && table[i].string; ++i)
        sm_ffree(table[i].string);
    sm_ffree(table);
}

const CTRL_ENTRY *app_ctrl_table()
{
    const ExecState &s = exec_state();
    return s.app_default ? DEFAULT_TABLE : s.app_table;
}

int ctrl_defaults_install()
{
    ExecState &s = exec_state();
    ctrl_table_free(s.app_table);
    s.app_table = new_table(0);
    if (!s.app_table)
        return CTRL_NO_MEMORY;
    // Must be cleared before the rows are stored. ctrl_string_store calls back into this function
    // while it is set, and the two would recurse without end.
    s.app_default = false;
    // With menus reachable the application table starts out empty instead of taking the default
    // rows.
    if (menus_installed())
        return 0;
    for (const CTRL_ENTRY *d = DEFAULT_TABLE; d->key; ++d)
        if (ctrl_string_store(nullptr, d->key, d->label, d->string, 1) != 0)
            return CTRL_NO_MEMORY;
    return 0;
}

int ctrl_string_store(SCREEN_REC *screen, int key, const char *label, const char *string, int which)
{
    ExecState &s = exec_state();
    // The first change to the application table turns the defaults into an owned copy, so the
    // other default bindings survive it.
    if (which && s.app_default && ctrl_defaults_install() != 0)
        return CTRL_NO_MEMORY;
    CTRL_ENTRY **place = table_place(screen, which);
    if (!place)
        return CTRL_NO_MEMORY;
    bool empty = !string || !*string;
    char *block = nullptr, *block_label = nullptr;
    if (!empty) {
        // Built before the table is touched, so a failure leaves the old binding in place. It also
        // comes before the old block is freed, so the string passed in may point into the row it
        // replaces.
        block = make_block(string, label, &block_label);
        if (!block) {
            exec_status_message(SM_MALLOC);
            return CTRL_NO_MEMORY;
        }
    }
    CTRL_ENTRY *table = *place;
    int n = rows_of(table);
    for (int i = 0; i < n; ++i) {
        if (table[i].key != key)
            continue;
        sm_ffree(table[i].string);
        if (!empty) {
            table[i].string = block;
            table[i].label = block_label;
        } else {
            // An empty string removes the row. n - i rows move up, which includes the end mark:
            // with n = 4 and i = 1, rows 2 to 4 move to 1 to 3.
            std::memmove(&table[i], &table[i + 1], static_cast<size_t>(n - i) * sizeof(CTRL_ENTRY));
        }
        return 0;
    }
    // Removing a key that has no row is not an error.
    if (empty)
        return 0;
    CTRL_ENTRY *grown = new_table(n + 1);
    if (!grown) {
        sm_ffree(block);
        exec_status_message(SM_MALLOC);
        return CTRL_NO_MEMORY;
    }
    // The copied rows take over the string blocks, so afterwards only the old array is freed, not
    // its strings.
    if (n)
        std::memcpy(grown, table, static_cast<size_t>(n) * sizeof(CTRL_ENTRY));
    grown[n] = CTRL_ENTRY{key, block_label, block};
    sm_ffree(table);
    *place = grown;
    return 0;
}

int screen_ctrl_string_put(SCREEN_REC *screen, int key, const char *string)
{
    return ctrl_string_store(screen, key, nullptr, string, 0);
}

const char *screen_ctrl_table_find(SCREEN_REC *screen, int key)
{
    return screen ? table_find(static_cast<const CTRL_ENTRY *>(screen->ctrl_table), key) : nullptr;
}

const char *ctrl_string_for_key(int key)
{
    // A screen's binding hides the application's binding for the same key.
    if (const char *s = screen_ctrl_table_find(model().current_screen, key))
        return s;
    return table_find(app_ctrl_table(), key);
}

extern "C" char *sm_getjctrl(int key, int which)
{
    const char *s = which ? table_find(app_ctrl_table(), key) : screen_ctrl_table_find(model().current_screen, key);
    return const_cast<char *>(s);
}

extern "C" int sm_putjctrl(int key, const char *string, int which)
{
    try {
        // Passes no label, so replacing a row this way also drops the label it had. The catch
        // keeps C++ exceptions from reaching C callers.
        return ctrl_string_store(model().current_screen, key, nullptr, string, which);
    } catch (const std::bad_alloc &) {
        return CTRL_NO_MEMORY;
    }
}

void exec_ctrl_reset(const char *list)
{
    ExecState &s = exec_state();
    ctrl_table_free(s.app_table);
    s.app_table = nullptr;
    if (list) {
        // Cleared first so that storing the list does not pull in the defaults. A list with no
        // entries therefore leaves no application bindings.
        s.app_default = false;
        for (const char *p = list; *p;) {
            // An entry is a string, its NUL and a two-byte key, high byte first; an empty string
            // ends the list. For "^f" followed by bytes 1 and 2 the key is 256 + 2 = 258 and the
            // step is 2 + 3 = 5 bytes.
            size_t n = std::strlen(p);
            const auto *k = reinterpret_cast<const unsigned char *>(p + n + 1);
            int key = (k[0] << 8) | k[1];
            sm_putjctrl(key, p, 1);
            p += n + 3;
        }
    } else {
        s.app_default = !menus_installed();
    }
    formstack_clear();
    s.return_level = -1;
}

int screen_ctrl_strings_read(QFILE *stream, const REC_HEADER *record, SCREEN_REC *screen)
{
    size_t head = record->short_form ? REC_SHORT_SIZE : REC_LONG_SIZE;
    if (!screen || record->length < head)
        return CTRL_BAD;
    size_t size = record->length - head;
    int count = record->count;
    std::vector<unsigned char> bytes;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc &) {
        return CTRL_NO_MEMORY;
    }
    if (size && vofile_read(stream, bytes.data(), static_cast<int32_t>(size)) != static_cast<int32_t>(size))
        return CTRL_BAD;
    if (size < 2u * static_cast<size_t>(count))
        return CTRL_BAD;
    CTRL_ENTRY *table = new_table(count);
    if (!table)
        return CTRL_NO_MEMORY;
    size_t at = 2u * static_cast<size_t>(count);
    for (int i = 0; i < count; ++i) {
        int key = be_get16(bytes.data(), 2 * i);
        // The length byte counts itself: "^f" without a label has length 4 and a body of 3 bytes.
        // An offset past the data reads as length 0 and is rejected.
        size_t length = at < size ? bytes[at] : 0;
        bool bad = length < 2 || at + length > size || key == 0;
        const char *row = bad ? nullptr : reinterpret_cast<const char *>(bytes.data() + at + 1);
        // For length 0 this wraps to a huge value, but bad is already set then and body is not
        // used.
        size_t body = length - 1, string_len = 0;
        if (!bad) {
            string_len = strnlen(row, body);
            // strnlen stopping at the limit means no NUL was found inside the row. The label gets
            // the same check when bytes remain behind the string.
            bad = string_len == body;
        }
        if (!bad && string_len + 1 < body)
            bad = string_len + 1 + strnlen(row + string_len + 1, body - string_len - 1) == body;
        if (bad) {
            // The rows filled so far are freed with the array; the zeroed rows behind them stop
            // the walk.
            ctrl_table_free(table);
            return CTRL_BAD;
        }
        auto *block = static_cast<char *>(sm_fmalloc(body));
        if (!block) {
            ctrl_table_free(table);
            return CTRL_NO_MEMORY;
        }
        std::memcpy(block, row, body);
        table[i] = CTRL_ENTRY{key, string_len + 1 < body ? block + string_len + 1 : nullptr, block};
        at += length;
    }
    // The old table goes only after each row has been accepted, so a failed read leaves the
    // screen's bindings as they were.
    ctrl_table_free(static_cast<CTRL_ENTRY *>(screen->ctrl_table));
    screen->ctrl_table = table;
    return 0;
}

int screen_ctrl_strings_write(QFILE *stream, SCREEN_REC *screen)
{
    const auto *table = static_cast<const CTRL_ENTRY *>(screen ? screen->ctrl_table : nullptr);
    int n = rows_of(table);
    // A screen without bindings writes no record and counts as success.
    if (!n)
        return 0;
    std::vector<unsigned char> bytes;
    try {
        bytes.resize(2u * static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            be_put16(bytes.data(), 2 * i, table[i].key);
        for (int i = 0; i < n; ++i) {
            size_t s = std::strlen(table[i].string);
            size_t l = table[i].label ? std::strlen(table[i].label) + 1 : 0;
            // The sum is the length byte, the string, its NUL and the label with its NUL. "^f"
            // with label "Go" gives 1 + 2 + 1 + 3 = 7; blocks of at most 254 bytes keep it within
            // one byte.
            bytes.push_back(static_cast<unsigned char>(1 + s + 1 + l));
            bytes.insert(bytes.end(), table[i].string, table[i].string + s + 1);
            if (l)
                bytes.insert(bytes.end(), table[i].label, table[i].label + l);
        }
    } catch (const std::bad_alloc &) {
        return CTRL_NO_MEMORY;
    }
    REC_HEADER h{};
    h.type = 32;
    // The short header is used only when the data and that header together fit within
    // REC_SHORT_MAX.
    h.short_form = bytes.size() + REC_SHORT_SIZE <= REC_SHORT_MAX ? 1 : 0;
    h.count = static_cast<uint16_t>(n);
    if (record_begin(stream, &h) != 0)
        return CTRL_BAD;
    if (vofile_write(stream, bytes.data(), static_cast<int32_t>(bytes.size())) != static_cast<int32_t>(bytes.size()))
        return CTRL_BAD;
    return record_end(stream, &h) == 0 ? 0 : CTRL_BAD;
}
