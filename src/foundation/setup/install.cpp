/*
 * install.cpp - sm_install: numbered function lists that grow by appending
 * and single-hook slots holding a private copy of one row.
 */
#include "installint.h"

#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "korv/emsg.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/smmem.h"

namespace {
// Keeps installed functions in one static state, with sm_install as the way in: it sends a number
// either to a growing list or to a slot for one hook. A list is rebuilt into a new array and a
// slot gets a fresh copy of the row, so callers may discard the rows they passed. The names inside
// are not copied on that path and must outlive their rows; sm_slib_install and builtins_install
// keep copies for this. The lookup functions read the same storage, and install_list_take with
// install_list_put_back moves a whole list out and in.
constexpr int LIST_COUNT = LIST_LAST - LIST_FIRST + 1;
constexpr int SLOT_LOW_LAST = 14, SLOT_HIGH_FIRST = 100, SLOT_HIGH_LAST = 106;

// The list owns its array. Rows before count are live, and the spare row at index count is blank
// but for call_flags, which carries the changed mark. At start, or after install_list_take, there
// is no array at all.
struct FuncList {
    FNC_ENTRY *rows = nullptr; /* count rows plus the spare row */
    int count = 0;
};

// low_slots is indexed by the slot number itself, so entries 0, 10 and 11 stay null. previous is
// one row shared by all slots: a returned previous row is overwritten by the next call that finds
// its slot occupied.
struct InstallState {
    FuncList lists[LIST_COUNT];
    FNC_ENTRY *low_slots[SLOT_LOW_LAST + 1] = {};
    FNC_ENTRY *high_slots[SLOT_HIGH_LAST - SLOT_HIGH_FIRST + 1] = {};
    FNC_ENTRY previous{};
    std::vector<char *> owned_names; /* prototype copies of sm_slib_install */
    InstallCells cells;
};

InstallState &state()
{
    static InstallState s;
    return s;
}

// Rows obtained here are released with sm_ffree, so an allocator placed in the cell must return
// memory that sm_ffree can take.
void *take(size_t size)
{
    void *(*alloc)(size_t) = state().cells.alloc;
    return alloc ? alloc(size) : sm_fmalloc(size);
}

// Gives the address of the slot's pointer so that callers can replace the row, or null for a
// number that is no slot. Slot 103, for example, is high_slots[3].
FNC_ENTRY **slot_place(int slot)
{
    InstallState &s = state();
    if (slot >= 1 && slot <= SLOT_LOW_LAST && slot != 10 && slot != 11)
        return &s.low_slots[slot];
    if (slot >= SLOT_HIGH_FIRST && slot <= SLOT_HIGH_LAST)
        return &s.high_slots[slot - SLOT_HIGH_FIRST];
    return nullptr;
}

/* Shows message msgno formatted with a row's name in the quiet form. */
void refusal_message(int msgno, const char *name)
{
    const char *format = msg_text_or(msgno, nullptr);
    if (!format)
        return;
    /* The text comes from a message file: it is never handed to printf.
     * Its first %s takes the name, %% is one percent sign, and every other
     * percent sign stays as written (display options among them). */
    char *out = scratch_buffer();
    size_t n = 0;
    bool named = false;
    // Drops what does not fit and leaves one byte free for the closing NUL.
    auto put = [&](char c) {
        if (n < SCRATCH_SIZE - 1)
            out[n++] = c;
    };
    // With the name f, the text "%s: 50%% %s" comes out as "f: 50% %s".
    for (const char *p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            put('%');
            ++p;
        } else if (p[0] == '%' && p[1] == 's' && !named) {
            for (const char *q = name ? name : ""; *q; ++q)
                put(*q);
            named = true;
            ++p;
        } else {
            put(*p);
        }
    }
    out[n] = '\0';
    sm_qui_msg(out);
}

/* A scrolling function that answers 0 to its start is disabled. */
void scroll_start(FNC_ENTRY *row, int msgno)
{
    if (!row->func)
        return;
    auto start = reinterpret_cast<scroll_start_fn>(row->func);
    if (start(nullptr, 0) == 0) {
        refusal_message(msgno, row->name);
        // The row stays in the list or slot without a function, so a later pass neither starts it
        // nor repeats the message.
        row->func = nullptr;
    }
}

// Returns the list's own array, not a copy; the pointer holds until the next call that changes the
// list. A count of -1 only asks, a positive count with rows appends, and anything else, a null
// count included, compacts the list.
FNC_ENTRY *install_into_list(int number, FNC_ENTRY *rows, int *count)
{
    InstallState &s = state();
    FuncList &list = s.lists[number - LIST_FIRST];
    bool query = count && *count == -1;
    if (!query) {
        int added = count && rows && *count > 0 ? *count : 0;
        // The extra one is the spare row: 3 old rows and 2 new ones need 6, with the spare at
        // index 5.
        size_t total = static_cast<size_t>(list.count) + static_cast<size_t>(added) + 1;
        auto *fresh = static_cast<FNC_ENTRY *>(take(total * sizeof(FNC_ENTRY)));
        if (!fresh) {
            /* The old list stays as it was; the caller learns of the failure. */
            if (count)
                *count = -1;
            return nullptr;
        }
        int kept = 0;
        if (added > 0) {
            for (int i = 0; i < list.count; ++i)
                fresh[kept++] = list.rows[i];
            for (int i = 0; i < added; ++i) {
                // Works on a copy, so the caller's row keeps its own arg_kinds. Timer rows keep
                // the value they came with.
                FNC_ENTRY row = rows[i];
                if (number != LIST_TIMER)
                    row.arg_kinds = arg_kinds_of(row.name);
                fresh[kept++] = row;
            }
        } else {
            // Without new rows the list is compacted: a row is removed by setting its call_flags
            // to 0 beforehand and then calling with nothing to add.
            for (int i = 0; i < list.count; ++i)
                if (list.rows[i].call_flags != 0)
                    fresh[kept++] = list.rows[i];
        }
        fresh[kept] = FNC_ENTRY{};
        fresh[kept].call_flags = 1; /* changed: sort before the next lookup */
        // Only now may the old array go, since its rows have been copied. Pointers returned by
        // earlier calls end here.
        sm_ffree(list.rows);
        list.rows = fresh;
        list.count = kept;
    }
    if (count)
        *count = list.count;
    // This part runs for a query too, so each call on the scroll list starts again all functions
    // still present in it.
    if (number == LIST_SCROLL)
        for (int i = 0; i < list.count; ++i)
            scroll_start(&list.rows[i], SM_INSTSCROLL);
    else if (number == LIST_TIMER && s.cells.timer_table_rebuild)
        s.cells.timer_table_rebuild();
    else if (number == LIST_MOUSE && s.cells.mouse_driver_notify)
        s.cells.mouse_driver_notify();
    return list.rows;
}

// Returns a copy of the row the slot held before the call, or null if it was empty. The copy is
// needed because the row itself may be freed below.
FNC_ENTRY *install_into_slot(int slot, FNC_ENTRY **place, FNC_ENTRY *rows, int *count)
{
    InstallState &s = state();
    FNC_ENTRY *result = nullptr;
    bool query = count && *count == -1;
    if (*place) {
        s.previous = **place;
        result = &s.previous;
    }
    // Reports the former content, 1 or 0, and so overwrites the request; query had to be read
    // first.
    if (count)
        *count = result ? 1 : 0;
    if (query)
        return result;
    // A row with neither name nor function counts as no row and empties the slot.
    if (!rows || (!rows->name && !rows->func)) {
        sm_ffree(*place);
        *place = nullptr;
    } else {
        auto *row = static_cast<FNC_ENTRY *>(take(sizeof(FNC_ENTRY)));
        if (!row) {
            if (count)
                *count = -1;
            return nullptr;
        }
        *row = *rows;
        // The old row is freed only once the new one exists, so a failed allocation leaves the
        // slot unchanged.
        sm_ffree(*place);
        *place = row;
        if (slot == SLOT_DEFAULT_SCROLL || slot == SLOT_SECOND_SCROLL)
            scroll_start(row, SM_INSTDEFSCRL);
    }
    // Reached after emptying as well as filling, but not by a query, which has returned above.
    if (slot >= SLOT_PLAYBACK && slot <= SLOT_AVAIL && s.cells.key_filter_reread)
        s.cells.key_filter_reread();
    return result;
}
} // namespace

InstallCells &install_cells() { return state().cells; }

// Sets bit n when argument n is s or c, leaves it clear for i, and puts a marker bit above the
// last one to record the number of arguments. "f(s,i)" gives 1 + 4 = 5 and "f()" gives 1. Text
// after the closing parenthesis is not looked at.
unsigned char arg_kinds_of(const char *name)
{
    const char *open = name ? std::strchr(name, '(') : nullptr;
    if (!open)
        return 0;
    const char *p = skip_blanks(open + 1);
    unsigned bits = 0;
    int n = 0;
    if (*p != ')') {
        for (;;) {
            // Six arguments put the marker at bit 6, so a valid result is at most 127 and cannot
            // be mistaken for ARG_KINDS_BAD.
            if (n == ARG_KINDS_MAX)
                return ARG_KINDS_BAD;
            if (*p == 's' || *p == 'c')
                bits |= 1u << n;
            else if (*p != 'i')
                return ARG_KINDS_BAD;
            ++n;
            p = skip_blanks(p + 1);
            if (*p == ')')
                break;
            if (*p != ',')
                return ARG_KINDS_BAD;
            p = skip_blanks(p + 1);
        }
    }
    return static_cast<unsigned char>(bits | (1u << n));
}

extern "C" FNC_ENTRY *sm_install(int number, FNC_ENTRY *rows, int *count)
{
    if (number >= LIST_FIRST && number <= LIST_RANGE_LAST) {
        if (number > LIST_LAST)
            return nullptr; /* accepted numbers without storage */
        return install_into_list(number, rows, count);
    }
    FNC_ENTRY **place = slot_place(number);
    if (!place)
        return nullptr;
    /* A count that points to 0 empties the slot; remember it before the
     * previous-row report overwrites it. */
    bool zero = count && *count == 0;
    // With no rows, install_into_slot takes its emptying branch.
    FNC_ENTRY *use_rows = zero ? nullptr : rows;
    return install_into_slot(number, place, use_rows, count);
}

FNC_ENTRY *install_list(int number, int *count)
{
    if (number < LIST_FIRST || number > LIST_LAST)
        return nullptr;
    FuncList &list = state().lists[number - LIST_FIRST];
    if (count)
        *count = list.count;
    return list.rows;
}

namespace {

void list_changed(int number)
{
    InstallState &s = state();
    if (number == LIST_TIMER && s.cells.timer_table_rebuild)
        s.cells.timer_table_rebuild();
    else if (number == LIST_MOUSE && s.cells.mouse_driver_notify)
        s.cells.mouse_driver_notify();
}

} // namespace

// Hands the array over to the caller and leaves the list empty without calling any function in it.
// For a bad number the saved record is simply blank.
void install_list_take(int number, INSTALL_SAVED *saved)
{
    *saved = INSTALL_SAVED{};
    if (number < LIST_FIRST || number > LIST_LAST)
        return;
    FuncList &list = state().lists[number - LIST_FIRST];
    saved->rows = list.rows;
    saved->count = list.count;
    list = FuncList{};
    list_changed(number);
}

// Frees whatever the list gathered meanwhile and takes the saved array back. The record is const
// and keeps its pointer, so it may be put back only once.
void install_list_put_back(int number, const INSTALL_SAVED *saved)
{
    if (number < LIST_FIRST || number > LIST_LAST)
        return;
    FuncList &list = state().lists[number - LIST_FIRST];
    sm_ffree(list.rows);
    list.rows = saved->rows;
    list.count = saved->count;
    list_changed(number);
}

// Gives the live row, which is valid only until the slot is next changed.
const FNC_ENTRY *install_slot(int slot)
{
    FNC_ENTRY **place = slot_place(slot);
    return place ? *place : nullptr;
}

// Answers -1 if fn replaced an earlier row. A null fn makes the row blank and so empties the slot.
int install_single_hook(int slot, sm_func_t fn)
{
    FNC_ENTRY row{};
    row.func = fn;
    int count = 1;
    FNC_ENTRY *old = sm_install(slot, &row, &count);
    return old ? -1 : 0;
}

sm_func_t cfunc_address_lookup(const char *name)
{
    if (!name)
        return nullptr;
    size_t len = std::strlen(name);
    FuncList &list = state().lists[LIST_PROTO - LIST_FIRST];
    for (int i = 0; i < list.count; ++i) {
        const FNC_ENTRY &row = list.rows[i];
        if (!row.name || std::strncmp(row.name, name, len) != 0)
            continue;
        // The name must end here or go on with its argument list: "ab" finds "ab(i)" but not
        // "abc(i)".
        if (row.name[len] != '\0' && row.name[len] != '(')
            continue;
        // The value 2 stands for exactly one argument of kind i. The first row with the right name
        // decides; a later one of the same name is not tried.
        if (row.kind != 0 || !row.func || (row.call_flags & (CALL_TEXT | CALL_DOUBLE)) || row.arg_kinds != 2)
            return nullptr;
        return row.func;
    }
    return nullptr;
}

// Answers 0 when installed, -1 when the function is not found, and -2 for bad arguments or lack of
// memory.
extern "C" int sm_slib_install(const char *prototype, int calling, int result_type)
{
    static constexpr unsigned char result_flags[] = {0x08, 0x0c, 0x18, 0x28};
    if (!prototype || !std::strchr(prototype, '('))
        return -2;
    if (result_type < 0 || result_type > 3 || (calling != 0 && calling != 1))
        return -2;
    unsigned char flags = result_flags[result_type];
    if (calling == 0)
        flags |= CALL_REVERSED;
    char *copy = sm_strdup(prototype);
    if (!copy)
        return -2;
    // Cuts "f(i)" to "f" for the lookup; the full prototype is written back afterwards and fits,
    // as the copy was made at its length.
    copy[std::strcspn(copy, "(")] = '\0';
    sm_func_t fn = reinterpret_cast<sm_func_t>(sm_slib_proc(copy));
    if (!fn) {
        sm_ffree(copy);
        return -1;
    }
    std::strcpy(copy, prototype);
    InstallState &s = state();
    // Ownership is recorded before installing, so a failure here leaves no list row pointing at a
    // freed name.
    try {
        s.owned_names.push_back(copy);
    } catch (const std::bad_alloc &) {
        sm_ffree(copy);
        return -2;
    }
    FNC_ENTRY row{copy, fn, 0, flags, 0, 0};
    int count = 1;
    if (!sm_install(LIST_PROTO, &row, &count)) {
        s.owned_names.pop_back();
        sm_ffree(copy);
        return -2;
    }
    return 0;
}

// Frees rows before the names they point to, then nulls each pointer so that the state can be used
// again. Clearing the cells also returns take to sm_fmalloc.
void install_reset()
{
    InstallState &s = state();
    for (FuncList &list : s.lists)
        sm_ffree(list.rows);
    for (FNC_ENTRY *&row : s.low_slots)
        sm_ffree(row);
    for (FNC_ENTRY *&row : s.high_slots)
        sm_ffree(row);
    for (char *name : s.owned_names)
        sm_ffree(name);
    s.owned_names.clear();
    for (FuncList &list : s.lists)
        list = FuncList{};
    for (FNC_ENTRY *&row : s.low_slots)
        row = nullptr;
    for (FNC_ENTRY *&row : s.high_slots)
        row = nullptr;
    s.previous = FNC_ENTRY{};
    s.cells = InstallCells{};
}

void builtins_install(const BuiltinRow *rows, int count)
{
    /* Never freed: installed rows point into it for the program's life, and
     * a deque keeps each name where it is as more come. */
    static auto *names = new std::deque<std::string>;
    // Only a carrier for the call: sm_install copies the rows, while the names stay in the deque.
    std::vector<FNC_ENTRY> entries;
    entries.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string &name = names->emplace_back(rows[i].prototype);
        entries.push_back(FNC_ENTRY{name.data(), rows[i].function, 0, rows[i].flags, 0, 0});
    }
    int n = count;
    sm_install(LIST_PROTO, entries.data(), &n);
}
