/*
 * fieldval.cpp - validation of one field occurrence: the text checks, the
 * edit checks in their fixed order, then the hooks and the application's
 * functions; the calls of field and grid functions; grid processing.
 */
#include "fieldval.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "checks.h"
#include "edcheck.h"
#include "entrycells.h"
#include "korv/bitop.h"
#include "korv/emsg.h"
#include "korv/executive/gridservices.h"
#include "korv/executive.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "maskref.h"
#include "valstate.h"

namespace {

// Validates a field occurrence or a grid row and calls the application functions belonging to
// them. A field passes through field_occ_validate to field_validate, which runs the text checks,
// then the hooks and functions, and last sets the validated bit. The text is read again between
// steps because checks and functions may rewrite it. Functions go through call_and_judge, which
// turns their answer and any cursor movement into one result. As a function may scroll or change
// the screen, the screen is compared and the field number looked up again after calls. Validation
// answers 0 for valid and -1 for not.
enum { CPROG = 7, CALC = 10, CKDIGIT = 15, FE_CPROG = 37, FLDCMASK = 42, CCMASK = 43, TABLOOK = 44,
       FX_CPROG = 50, GRE_CPROG = 94, GRX_CPROG = 95 };
enum { KIND_BITS = 0x0f, K_DIGIT = 1, K_ALPHA = 3, K_ALPHNUM = 5, K_FCMASK = 6, K_EDMASK = 7 };
enum { CTX_VALIDED = 32, CTX_MDT = 64, CTX_EXIT = 16, CTX_ENTRY = 128, CTX_SVAL = 3 };
enum { FB1_WRAP = 0x40, TEXT_MAX = 256, AMOUNT_EMPTY_FORMAT = 4 };
enum : uint32_t { SF_DESIGN = 0x8000 };

ValidationCells &cells() { return validation_state().cells; }
SCREEN_REC *current() { return model().current_screen; }

void debug(int cls, int event, void *object, int value)
{
    if (cells().debugger)
        cells().debugger(cls, event, object, value);
}

int java(int request, void *object, int value1, int value2, int context)
{
    return cells().java_event ? cells().java_event(request, object, value1, value2, context) : 0;
}

const char *edit_text(void *object, int type)
{
    edit_item *item = edit_find(obj_ext_chain(object), type);
    return item ? reinterpret_cast<const char *>(item + 2) : nullptr;
}

// Only an answer of exactly 1 counts as set, so any other answer of the bit call reads as not set.
bool bit(int field, int occurrence, int number) { return sm_o_bitop(field, occurrence, BIT_TST, number) == 1; }

FIELD_REC *grid_first_element(BOX_REC *grid)
{
    // The grid services are optional function pointers; without one, or without a first column,
    // the answer is null and the caller keeps its own element.
    auto first = grid_services().grid_first_column;
    WIDGET_REC *column = first ? first(grid) : nullptr;
    return column ? &column->elements[0] : nullptr;
}

bool grid_unvalidated(BOX_REC *grid)
{
    auto no_validation = grid_services().grid_no_validation;
    // A field outside any grid, or a missing service, counts as wanting validation.
    return grid && no_validation && no_validation(grid);
}

bool has_data(FIELD_REC *e, int field, int occurrence, const std::string &text)
{
    WIDGET_REC *w = e->widget;
    // A field with a null edit that is currently null has no data, whatever text it displays.
    if (edit_find(obj_ext_chain(w), NULLFLD) && sm_o_null(field, occurrence) == 1)
        return false;
    // A word-wrapped field is judged as a whole by its number of occurrences, so a blank line in
    // the middle of a text does not count as missing data.
    if (e->flags[1] & FB1_WRAP)
        return sm_num_occurs(widget_fldno(w)) > 0;
    auto any = [&](int (*test)(int)) {
        // The characters are taken as unsigned because the isalpha and isalnum tests are undefined
        // for negative values.
        for (unsigned char c : text)
            if (test(c))
                return true;
        return false;
    };
    // What counts as data depends on the character edit. In a digits-only field "--" is empty and
    // "-5" is not; in a field without one of these kinds any character will do, blanks included.
    switch (e->flags[0] & KIND_BITS) {
    case K_DIGIT: return any([](int c) { return c >= '0' && c <= '9' ? 1 : 0; });
    case K_ALPHA: return any([](int c) { return std::isalpha(c); });
    case K_ALPHNUM: return any([](int c) { return std::isalnum(c); });
    default: return !text.empty();
    }
}

std::string copy_text(int field, int occurrence)
{
    char buffer[TEXT_MAX] = {};
    sm_o_getfield(buffer, field, occurrence);
    return buffer;
}

/* Failure with a message: the cursor to the field, the message, -1. */
int fail(int field, int occurrence, int msgno)
{
    // The cursor moves before the message is shown. Message number 0 moves the cursor without
    // showing anything here.
    sm_o_gofield(field, occurrence);
    if (msgno)
        sm_fquiet_err(msgno, nullptr);
    return -1;
}

bool filled(int field, int occurrence)
{
    DATA_REF ref{};
    // When the reference cannot be resolved there is nothing to test, and the check passes. A
    // resolved one has to be released after use.
    if (!dataref_resolve(&ref, nullptr, field, 0, occurrence, DR_READ))
        return true;
    int answer = editmask_filled(&ref);
    dataref_release(&ref, 0);
    return answer != 0;
}

bool mask_fits(int field, int occurrence)
{
    DATA_REF ref{};
    if (!dataref_resolve(&ref, nullptr, field, 0, occurrence, DR_READ))
        return true;
    int answer = editmask_check(&ref);
    dataref_release(&ref, 0);
    // The mask check answers 0 for a fit, the opposite sense of editmask_filled above.
    return answer == 0;
}

// The single argument an installed check digit function receives, by address. Such functions
// depend on the order and width of these members, so neither can change alone.
struct CHECK_DIGIT_CALL {
    intptr_t field_number;
    char *text;
    intptr_t occurrence;
    intptr_t type;
    intptr_t minimum;
};

int check_digit(int field, std::string &text, int occurrence, const char *edit)
{
    // The edit holds the type in its first two characters and the minimum from the fourth on:
    // "10,5" gives type 10 and minimum 5, and "10" alone gives minimum 0.
    int type = std::atoi(std::string(edit, strnlen(edit, 2)).c_str());
    int minimum = std::strlen(edit) > 3 ? std::atoi(edit + 3) : 0;
    const FNC_ENTRY *hook = install_slot(SLOT_CKDIGIT);
    if (hook && cells().func_call) {
        // The function gets the caller's own string storage, so a change it makes in place is seen
        // by the later checks. It must not write past the present length.
        CHECK_DIGIT_CALL call{field, text.data(), occurrence, type, minimum};
        return static_cast<int>(cells().func_call(CALL_CKDIGIT, const_cast<FNC_ENTRY *>(hook), 0, &call));
    }
    return sm_ckdigit(field, text.c_str(), occurrence, type, minimum);
}

/* Text and edit checks; 0 or -1 (cursor moved, message shown). */
int text_checks(FIELD_REC *e, int field, int occurrence, std::string &text, bool *changed)
{
    WIDGET_REC *w = e->widget;
    // Widget types 4 to 11 and occurrences already marked validated skip the text checks. The
    // application functions in field_validate still run for them and can tell from the validated
    // bit in their context.
    bool apply = (w->widget_type < 4 || w->widget_type > 11) && !bit(field, occurrence, N_VALIDED);
    bool data = false;
    if (apply) {
        data = has_data(e, field, occurrence, text);
        // An empty required field fails at once, while the must-fill test applies only once there
        // is data, so an optional field may be left blank.
        if (!data && bit(field, occurrence, N_REQD))
            return fail(field, occurrence, SM_RENTRY);
        if (data && bit(field, occurrence, N_FILLED) && !filled(field, occurrence))
            return fail(field, occurrence, SM_MUSTFILL);
    }
    if (!edits_list_find(obj_ext_chain(w)) || !apply)
        return 0;
    // The content checks need data; an empty field gets past them all. They run in a fixed order
    // and the first failure ends the validation, so the user is told of one problem at a time.
    if (data) {
        int kind = e->flags[0] & KIND_BITS;
        auto program = [&](int type) {
            edit_item *item = edit_find(obj_ext_chain(w), type);
            return item ? static_cast<const unsigned char *>(item + 2) : nullptr;
        };
        // The character mask counts only for fields of that kind, whereas the field mask below
        // applies whatever the kind.
        if (kind == K_FCMASK && program(CCMASK) && regex_check(field, text.c_str(), program(CCMASK), 1, occurrence))
            return fail(field, occurrence, 0);
        if (program(FLDCMASK) && regex_check(field, text.c_str(), program(FLDCMASK), 1, occurrence))
            return fail(field, occurrence, 0);
        if (kind == K_EDMASK && !mask_fits(field, occurrence))
            return fail(field, occurrence, SM_RX1);
        if ((edit_text(w, RANGEL) || edit_text(w, RANGEH)) && range_check(text.c_str(), field, occurrence))
            return fail(field, occurrence, 0);
        if (const char *ck = edit_text(w, CKDIGIT); ck && check_digit(field, text, occurrence, ck))
            return fail(field, occurrence, 0);
        // The system date edit is looked for first, and the user date edit is used only if there
        // is none.
        const char *date = edit_text(w, SDATETIME);
        if (!date)
            date = edit_text(w, UDATETIME);
        if (date) {
            // A passing date check may have rewritten the field, so the caller is told to read the
            // text again.
            if (date_field_check(text.c_str(), field, occurrence, date) < 0)
                return fail(field, occurrence, 0);
            *changed = true;
        }
        if (const char *lookup_screen = edit_text(w, TABLOOK))
            if (table_lookup(field, occurrence, text.c_str(), lookup_screen, widget_data_length(w)))
                return -1;
    }
    /* The amount edit is a binary record: its empty-format byte is a flag. */
    int amount_length = 0;
    const edit_item *amount = edit_find_len(obj_ext_chain(w), CURRED, &amount_length);
    // The length is tested first, so that a record of four bytes or less is not read past its end.
    // With the flag set, even an empty field is formatted.
    bool empty_format = amount && amount_length > AMOUNT_EMPTY_FORMAT && amount[AMOUNT_EMPTY_FORMAT];
    if (amount && (data || empty_format)) {
        char work[TEXT_MAX] = {};
        std::strncpy(work, text.c_str(), TEXT_MAX - 1);
        // The amount is stripped to its plain number in a work copy and then formatted back into
        // the field, so an amount that is already formatted is not formatted on top of its own
        // symbols.
        const char *plain = sm_o_strip_amt_ptr(field, occurrence, work);
        std::string number = plain ? plain : "";
        if (sm_o_amt_format(field, occurrence, number.c_str()) < 0)
            return fail(field, occurrence, SM_AFOVRFLW);
        *changed = true;
    }
    return 0;
}

/* The field found again after a function ran: the element of the same
   widget showing the occurrence; 0 when gone. */
int found_again(SCREEN_REC *s, WIDGET_REC *w, int occurrence) { return field_elem_find(occurrence, s, w); }

/* The installed row a function name or slot stands for, or null. */
FNC_ENTRY *function_row(int list, const char *name, int slot)
{
    if (name)
        return cells().func_lookup ? cells().func_lookup(list, name) : nullptr;
    return const_cast<FNC_ENTRY *>(install_slot(slot));
}

int call_and_judge(int call_type, FNC_ENTRY *row, FIELD_CALL rec, int field, int occurrence,
                   bool (*same_place)(const void *), const void *before)
{
    SCREEN_REC *s = current();
    intptr_t answer;
    {
        // The call record is the active one only inside this block, so it is withdrawn before the
        // screen and the cursor are judged.
        ActiveFieldCall active(rec);
        answer = cells().func_call(call_type, row, 0, &rec);
    }
    if (!current() || current() != s)
        return -1;
    // Answers 0 and 1 leave the cursor where the function put it; any other returns it to the
    // field, before its place is compared.
    if (answer != 0 && answer != 1)
        sm_o_gofield(field, occurrence);
    // Answer 0 becomes 0, or 1 if the cursor moved; a nonzero answer becomes -2, or -1 if it
    // moved. So an answer of 3 with the cursor back at its old place gives -2. Callers treat any
    // negative value as failure.
    int value = answer != 0 ? -2 : 0;
    return same_place(before) ? value : value + 1;
}

struct Place {
    FIELD_REC *element;
    int occurrence;
};

Place place_now()
{
    SCREEN_REC *s = current();
    FIELD_REC *e = s ? s->cur_field : nullptr;
    return {e, e && e->widget ? elem_occurrence(e) : 0};
}

bool same_field_place(const void *before)
{
    const Place *p = static_cast<const Place *>(before);
    Place now = place_now();
    // The occurrence is compared as well, since after scrolling the same element may show another
    // one.
    return now.element == p->element && now.occurrence == p->occurrence;
}

} // namespace

int occurrence_context_bits(int field, int occurrence)
{
    SCREEN_REC *s = current();
    WIDGET_REC *w = s ? screen_widget_of(s, field) : nullptr;
    if (!w)
        return 0;
    // The state bits are read through the widget's base field number and the occurrence, not
    // through the element. For a word-wrapped field occurrence 1 stands for the whole text. Both
    // bits set give 32 | 64 = 96.
    int base = widget_fldno(w);
    bool wrap = (s->fields[field - 1]->flags[1] & FB1_WRAP) != 0;
    int occ = wrap ? 1 : occurrence;
    return (bit(base, occ, N_VALIDED) ? CTX_VALIDED : 0) | (bit(base, occ, N_MDT) ? CTX_MDT : 0);
}

int field_elem_find(int occurrence, SCREEN_REC *s, WIDGET_REC *w)
{
    // The answer 0 is how callers learn that the screen is no longer current, so code that ran a
    // function has to test for it.
    if (!s || current() != s || !w)
        return 0;
    for (int k = 0; k < w->elem_count; ++k)
        if (elem_occurrence(&w->elements[k]) == occurrence)
            return w->elements[k].field_no;
    // An occurrence scrolled out of view gives the base field instead. With occurrences 4 to 6
    // showing, 5 finds the second element and 9 falls back to the base.
    return widget_fldno(w);
}

int field_function_call(const char *name, int field, char *text, int occurrence, int context)
{
    SCREEN_REC *s = current();
    // Without a name the default function is meant, and it is not run on system screens. A name
    // that is not installed answers 0, as if the function had accepted the field.
    if (!s || (!name && (s->flags & SF_SYSTEM_SCREEN)) || !cells().func_call)
        return 0;
    FNC_ENTRY *row = function_row(CALL_FIELD, name, SLOT_FIELD_DEFAULT);
    if (!row)
        return 0;
    Place before = place_now();
    return call_and_judge(CALL_FIELD, row, {field, text, occurrence, context, 0}, field, occurrence,
                          same_field_place, &before);
}

namespace {
/* Grid and row of the current field, for the grid functions' judgement. */
struct GridPlace {
    BOX_REC *grid;
    // The row on the screen, counted from 1 by the element's position in its column, not the
    // occurrence: the third element is row 3 however far the grid is scrolled.
    int row;
    bool compare_row;
};

bool same_grid_place(const void *before)
{
    const GridPlace *p = static_cast<const GridPlace *>(before);
    Place now = place_now();
    BOX_REC *grid = now.element ? grid_holding(now.element->widget) : nullptr;
    if (grid != p->grid)
        return false;
    // The row counts only when the caller asked for it; otherwise moving to another row or column
    // of the same grid is not a move.
    return !p->compare_row || (now.element && now.element - &now.element->widget->elements[0] + 1 == p->row);
}
} // namespace

int grid_function_call(const char *name, int field, int row, int context, int compare_row)
{
    SCREEN_REC *s = current();
    // Grids have no default function, so a missing name means there is nothing to call.
    if (!s || !name || !cells().func_call || !cells().func_lookup)
        return 0;
    FNC_ENTRY *entry = cells().func_lookup(CALL_GRID, name);
    if (!entry)
        return 0;
    Place now = place_now();
    GridPlace before{now.element ? grid_holding(now.element->widget) : nullptr,
                     now.element ? static_cast<int>(now.element - &now.element->widget->elements[0]) + 1 : 0,
                     compare_row != 0};
    return call_and_judge(CALL_GRID, entry, {field, nullptr, row, context, 0}, field, row, same_grid_place, &before);
}

/* The core: 0 valid, -1 not. */
static int field_validate(int field, int occurrence, int context)
{
    SCREEN_REC *s = current();
    if (!s || field < 1 || field > s->field_count)
        return -1;
    FIELD_REC *e = s->fields[field - 1];
    WIDGET_REC *w = e->widget;
    // A field in a grid that wants no validation passes here without any check and without the
    // validated bit being set.
    if (grid_unvalidated(grid_holding(w)))
        return 0;
    if (cells().debugger) {
        debug(DBG_FIELD, DBG_VALIDATE, e, occurrence);
        // The debugger may itself have changed the screen, which would make e and w stale.
        if (current() != s)
            return -1;
    }
    std::string text = copy_text(field, occurrence);
    bool changed = false;
    if (text_checks(e, field, occurrence, text, &changed) < 0)
        return -1;
    if (changed)
        text = copy_text(field, occurrence);
    // Computed after the text checks and used for every call below, so all the functions of one
    // validation see the same state bits.
    int ctx = occurrence_context_bits(field, occurrence) | context;
    char buffer[TEXT_MAX] = {};
    auto refresh = [&] {
        // The buffer is filled again after the hook and after each function, so the next one sees
        // what the field holds now. strncpy pads with zeros, so nothing of a longer earlier text
        // remains.
        std::strncpy(buffer, copy_text(field, occurrence).c_str(), TEXT_MAX - 1);
    };
    refresh();
    int result = 0;
    if (cells().java_event) {
        int r = java(JV_FIELD_VALIDATE, e, field, occurrence, ctx);
        if (r < 0)
            return -1;
        result = r;
        refresh();
    }
    auto run = [&](const char *name) {
        int r = field_function_call(name, field, buffer, occurrence, ctx);
        // A failing answer and a changed screen both end the validation. A 1, accepted but with
        // the cursor moved, is kept in result.
        if (r < 0 || current() != s)
            return false;
        result |= r;
        refresh();
        return true;
    };
    // The function named by the field's edit runs before the default one, and its failure keeps
    // the default from running.
    if (const char *name = edit_text(w, CPROG); name && !run(name))
        return -1;
    if (install_slot(SLOT_FIELD_DEFAULT) && !run(nullptr))
        return -1;
    if (const char *qpl = edit_text(w, QPLTEXT); qpl && cells().qpl_text_run) {
        int r;
        {
            /* the text asks sm_inquire for the field it runs for */
            ActiveFieldCall active({field, buffer, occurrence, ctx, 0});
            r = cells().qpl_text_run(w, field, buffer, occurrence, ctx);
        }
        if (current() != s)
            return -1;
        if (r != 0) {
            // Any nonzero answer fails the field, but 1 leaves the cursor where the text put it,
            // while others bring it back to the field.
            if (r != 1)
                sm_o_gofield(field, occurrence);
            return -1;
        }
        // The text may have scrolled the array, so the occurrence can now be shown by another
        // element; the steps below need its number.
        if (!(field = found_again(s, w, occurrence)))
            return -1;
    }
    if (const char *calc = edit_text(w, CALC); calc && cells().calc_assign) {
        debug(DBG_FIELD, DBG_CALC, e, occurrence);
        // The calculation answers with a message number, 0 meaning success, and fail shows that
        // message.
        int msgno = cells().calc_assign(field, occurrence, calc);
        if (msgno)
            return fail(field, occurrence, msgno);
        if (!(field = found_again(s, w, occurrence)))
            return -1;
    }
    if (current() != s)
        return -1;
    if (cells().tm_field_event) {
        int r = cells().tm_field_event(TM_FIELD_VALIDATE, ctx, field, occurrence, buffer);
        if (r < 0)
            return -1;
        result |= r;
    }
    // With a result of exactly 1, as when a function accepted the field but moved the cursor, the
    // field passes without being marked validated, so its text checks will run again next time.
    if (result == 1)
        return 0;
    sm_o_bitop(widget_fldno(w), occurrence ? occurrence : elem_occurrence(e), BIT_SET, N_VALIDED);
    return 0;
}

int field_occ_validate(int field, int occurrence, int context)
{
    SCREEN_REC *s = current();
    if (!s || field < 1 || field > s->field_count)
        return -1;
    FIELD_REC *e = s->fields[field - 1];
    // Occurrence 0 stands for the one the element shows now.
    int occ = occurrence ? occurrence : elem_occurrence(e);
    // An occurrence protected from validation counts as valid, and no check or function runs for
    // it.
    if (bit(widget_fldno(e->widget), occ, N_VPROTECT))
        return 0;
    /* The field number the functions see: the element showing the occurrence. */
    int shown = occurrence ? field_elem_find(occ, s, e->widget) : field;
    return field_validate(shown ? shown : field, occ, context);
}

int grid_validate(FIELD_REC *e, int context)
{
    BOX_REC *grid = e ? grid_holding(e->widget) : nullptr;
    if (!grid || grid_unvalidated(grid))
        return 0;
    int row = elem_occurrence(e);
    // In this context the grid is validated as a whole: row 0 is reported and the first column's
    // element stands for the grid, wherever the cursor is.
    if (context == CTX_SVAL) {
        row = 0;
        if (FIELD_REC *first = grid_first_element(grid))
            e = first;
    }
    debug(DBG_GRID, DBG_GRID_VALIDATE, grid, row);
    if (java(JV_GRID_VALIDATE, grid, e->field_no, row, context) < 0)
        return -1;
    // Only negative results fail the grid. A function that accepts it but moves the cursor gives
    // 1, and the remaining steps still run.
    if (grid_function_call(edit_text(grid, CPROG), e->field_no, row, context, 0) < 0)
        return -1;
    if (edit_text(grid, QPLTEXT) && cells().qpl_text_run) {
        ActiveFieldCall active({e->field_no, nullptr, row, context, 0});
        // Here any nonzero answer fails the grid, and the cursor is left where the text put it.
        if (cells().qpl_text_run(grid, e->field_no, nullptr, row, context))
            return -1;
    }
    if (const char *calc = edit_text(grid, CALC); calc && cells().calc_assign) {
        debug(DBG_GRID, DBG_GRID_CALC, grid, row);
        if (int msgno = cells().calc_assign(e->field_no, row, calc)) {
            // The message is shown without moving the cursor, unlike a failed calculation of a
            // field.
            sm_fquiet_err(msgno, nullptr);
            return -1;
        }
    }
    return 0;
}

int current_field_validate()
{
    SCREEN_REC *s = current();
    // The -2 means there was no current field to validate, which differs from the -1 of a field
    // that failed.
    if (!s || !s->cur_field)
        return -2;
    return sm_o_fval(s->cur_field->field_no, 0);
}
