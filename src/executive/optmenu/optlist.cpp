/*
 * optlist.cpp - the item list of an option menu or combo box: built from
 * its drop-down source (a source screen, its item edits, or its own
 * occurrences), kept in the widget's extension block, marked stale and
 * freed, and the position of the field's value in it.
 */
#include <cstring>
#include <string>

#include "navigate.h"

#include "korv/display/display.h"
#include "korv/executive/optmenu.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/inquiry.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"

namespace {

// Turns the drop-down source of an option menu or combo box into a linked list of item texts and
// answers questions about it. optmenu_build_list hands back a list that is still fresh; otherwise
// it fills one from a source screen, the widget's item edits or its own occurrences. The list sits
// in an extension block of the widget, but its items are separate allocations and must be freed
// before the block goes. A stale list keeps its items until the next build, and the text and value
// lookups read it as it stands. While a source screen is being opened, resets are ignored.
enum { WT_OPTION_MENU = 8, WT_COMBO_BOX = 12, ED_ITEMS = 26, ED_DROP_DOWN = 87 };
enum { SEARCH_FLAGS = 0xc11, SEARCH_FORWARD = 1 };
/* I_INXFORM bits under which a source screen is read in batch mode. */
enum { INXFORM_BIT_04 = 0x04, INXFORM_BIT_08 = 0x08 };

struct OptState {
    // A counter rather than a flag, so an open nested inside another leaves it nonzero until the
    // outer one is done.
    int building = 0;     /* a source screen is open for its items */
    int serving_id = 0;   /* sm_optmnu_id's answer */
};

OptState &opt_state()
{
    static OptState state;
    return state;
}

bool option_widget(const WIDGET_REC *w) { return w && (w->widget_type == WT_OPTION_MENU || w->widget_type == WT_COMBO_BOX); }

OPTMENU_LIST *list_of(WIDGET_REC *w)
{
    EXT_BLOCK *b = w ? ext_block_find(w->h.extensions, EXT_OPTMENU_LIST) : nullptr;
    return b ? ext_data<OPTMENU_LIST>(b) : nullptr;
}

// Frees the items but not the list record, which lives in the extension block and can be filled
// again.
void items_free(OPTMENU_LIST *l)
{
    for (OPTMENU_ITEM *i = l->items; i;) {
        OPTMENU_ITEM *next = i->next;
        sm_ffree(i->text);
        sm_ffree(i);
        i = next;
    }
    l->items = nullptr;
    l->count = 0;
}

/* Appends a copy of text (cut at length when length >= 0). */
bool item_add(OPTMENU_LIST *l, OPTMENU_ITEM **&tail, const char *text, int length = -1)
{
    size_t n = text ? std::strlen(text) : 0;
    if (length >= 0 && n > static_cast<size_t>(length))
        n = static_cast<size_t>(length);
    auto *item = static_cast<OPTMENU_ITEM *>(sm_fmalloc(sizeof(OPTMENU_ITEM)));
    char *copy = static_cast<char *>(sm_fmalloc(n + 1));
    // Either allocation may have succeeded alone, so both are released and the list stays as it
    // was.
    if (!item || !copy) {
        sm_ffree(item);
        sm_ffree(copy);
        return false;
    }
    if (n)
        std::memcpy(copy, text, n);
    copy[n] = '\0';
    item->next = nullptr;
    item->text = copy;
    *tail = item;
    // The tail is passed by reference and moves to the new item's link, so appending needs no walk
    // and keeps the source order.
    tail = &item->next;
    ++l->count;
    return true;
}

/* The drop-down source edit: kind, rows and the source screen's name. */
bool source_of(WIDGET_REC *w, int *kind, int *rows, std::string *screen)
{
    int length = 0;
    const edit_item *p = edit_find_len(obj_ext_chain(w), ED_DROP_DOWN, &length);
    // The edit must hold at least the kind and rows bytes. On failure the outputs keep the
    // caller's values, which optmenu_build_list relies on for its defaults.
    if (!p || length < 2)
        return false;
    *kind = p[0];
    *rows = p[1];
    const char *name = reinterpret_cast<const char *>(p + 2);
    // The name is bounded by the edit's length less the two leading bytes, so it need not end in a
    // null.
    screen->assign(name, strnlen(name, static_cast<size_t>(length - 2)));
    return true;
}

/* Runs with the widget's screen current. */
struct ScreenCurrent {
    SCREEN_REC *saved;
    explicit ScreenCurrent(SCREEN_REC *s) : saved(model().current_screen)
    {
        if (s)
            model().current_screen = s;
    }
    // Restores the screen on every way out of the scope, also when the constructor was given null
    // and changed nothing.
    ~ScreenCurrent() { model().current_screen = saved; }
};

SCREEN_REC *screen_of(WIDGET_REC *w) { return w ? w->h.owner : nullptr; }

/* Items read from a source screen: its enterable field occurrences once
   around, in the order the cursor would visit them. */
bool read_source_screen(WIDGET_REC *w, OPTMENU_LIST *l, const std::string &name)
{
    OptState &st = opt_state();
    // Saved because opening the source screen may lead to another build, which sets its own id.
    int saved_id = st.serving_id;
    st.serving_id = optmenu_cells().object_id ? optmenu_cells().object_id(w) : 0;
    /* The source is read unseen: in batch mode (no display held), what it
       would show goes to the error output, not over the screen. */
    bool platform = foundation_cells().ws_hook != nullptr;
    bool unseen_bits = (sm_inquire(I_INXFORM) & (INXFORM_BIT_04 | INXFORM_BIT_08)) != 0;
    int was_active = display_is_active();
    if (!was_active || platform || unseen_bits)
        display_active_set(0);
    // The count covers just the open: meanwhile sm_optmnu_id answers with this widget's id and
    // optmenu_list_reset does nothing, so the list being filled is not reset.
    ++st.building;
    int rc = sm_r_window(name.c_str(), 0, 0);
    --st.building;
    if (rc != 0) {
        // The display state is put back before the error is reported, so the message is not
        // subject to the batch mode set above.
        display_active_set(was_active);
        st.serving_id = saved_id;
        if (platform && !unseen_bits)
            screen_open_error_named(rc, name.c_str());
        return false;
    }
    SCREEN_REC *source = model().current_screen;
    OPTMENU_ITEM **tail = &l->items;
    int first_field = -1, first_occ = 0, index = -1, occ = 0;
    bool ok = true;
    // The search wraps round, so the loop ends on coming back to the first field and occurrence
    // found. The guard bounds it should that pair never recur.
    for (int guard = 0; guard < 100000 && ok; ++guard) {
        int found = field_search_enterable(index, &occ, SEARCH_FLAGS, SEARCH_FORWARD);
        if (found < 0 || (found == first_field && occ == first_occ))
            break;
        if (first_field < 0) {
            first_field = found;
            first_occ = occ;
        }
        // The search counts fields from 0 and sm_o_fptr from 1. An occurrence of 0, found outside
        // arrays, is read as the first.
        const char *text = sm_o_fptr(found + 1, occ > 0 ? occ : 1);
        ok = item_add(l, tail, text);
        index = found;
    }
    // Closes the window just when the source is still current, so that no other screen is closed
    // in its place.
    if (model().current_screen == source)
        sm_close_window();
    display_active_set(was_active);
    st.serving_id = saved_id;
    return true;
}

} // namespace

OptmenuCells &optmenu_cells()
{
    static OptmenuCells cells;
    return cells;
}

// Answers 0 except while a source screen is being opened.
extern "C" int sm_optmnu_id(void) { return opt_state().building ? opt_state().serving_id : 0; }

// Returns the widget's list, or null when it is no option widget, memory runs out, the source
// screen does not open, or at_open is set and the source is not of the kind read at open. A fresh
// list is returned before the at_open test.
OPTMENU_LIST *optmenu_build_list(WIDGET_REC *w, int at_open)
{
    if (!option_widget(w))
        return nullptr;
    OPTMENU_LIST *l = list_of(w);
    if (l && !l->stale)
        return l;
    int kind = OPT_SOURCE_OCCURRENCES, rows = 0;
    std::string source;
    bool has_source = source_of(w, &kind, &rows, &source);
    if (at_open && (!has_source || kind != OPT_SOURCE_SCREEN_AT_OPEN))
        return nullptr;
    // A stale list keeps its block and loses just its items, so the widget never gets a second
    // block.
    if (l) {
        items_free(l);
    } else {
        EXT_BLOCK *b = ext_block_attach(w, ext_block_new(EXT_OPTMENU_LIST, EXT_HEAD + sizeof(OPTMENU_LIST)));
        if (!b)
            return nullptr;
        l = ext_data<OPTMENU_LIST>(b);
    }
    l->count = 0;
    l->items = nullptr;
    l->stale = 0;
    l->kind = has_source ? kind : OPT_SOURCE_OCCURRENCES;
    l->rows = has_source ? rows : 0;
    OPTMENU_ITEM **tail = &l->items;
    bool ok = true;
    if (has_source && kind == OPT_SOURCE_ITEMS) {
        int length = 0;
        for (int n = 1; ok; ++n) {
            auto *text = reinterpret_cast<const char *>(edit_find_nth(obj_ext_chain(w), ED_ITEMS, n, &length));
            if (!text)
                break;
            ok = item_add(l, tail, text, length);
        }
    } else if (has_source) {
        ok = read_source_screen(w, l, source);
        // read_source_screen appends through a tail of its own, so this one must be moved to the
        // end before anything more is added.
        tail = &l->items;
        while (*tail)
            tail = &(*tail)->next;
    } else {
        ScreenCurrent current(screen_of(w));
        int field = widget_fldno(w);
        int occurrences = sm_num_occurs(field);
        for (int n = 1; ok && n <= occurrences; ++n)
            ok = item_add(l, tail, sm_o_fptr(field, n));
    }
    // A source without items yields one empty item, so a list built with success has a count of at
    // least 1.
    if (ok && l->count == 0)
        ok = item_add(l, tail, "");
    // The block stays attached but empty and stale, so the next call tries again instead of
    // returning it as fresh.
    if (!ok) {
        items_free(l);
        l->stale = 1;
        return nullptr;
    }
    return l;
}

void optmenu_lists_build_at_open(SCREEN_REC *screen)
{
    for (int f = 0; screen && f < screen->field_count; ++f) {
        FIELD_REC *e = screen->fields[f];
        // The elements of an array share one widget; taking just the first builds its list once.
        if (e && e == &e->widget->elements[0])
            optmenu_build_list(e->widget, 1);
    }
}

void optmenu_list_reset(WIDGET_REC *w, int free_it)
{
    OPTMENU_LIST *l = list_of(w);
    if (opt_state().building || !l)
        return;
    if (free_it) {
        items_free(l);
        ext_block_detach(w, EXT_OPTMENU_LIST, 1);
    } else if (l->count) {
        // Items are kept for now, so texts already handed out stay valid until the next build
        // frees them. A list with no items comes from a failed build and is stale already.
        l->stale = 1;
    }
}

void optmenu_lists_free(SCREEN_REC *screen)
{
    for (int f = 0; screen && f < screen->field_count; ++f) {
        FIELD_REC *e = screen->fields[f];
        if (e && e == &e->widget->elements[0] && list_of(e->widget)) {
            OPTMENU_LIST *l = list_of(e->widget);
            items_free(l);
            ext_block_detach(e->widget, EXT_OPTMENU_LIST, 1);
        }
    }
}

// Items count from 1. Null comes back for a missing list, a number below 1 or one past the end.
const char *optmenu_item_text(const OPTMENU_LIST *l, int n)
{
    if (!l || n < 1)
        return nullptr;
    const OPTMENU_ITEM *i = l->items;
    for (int k = 1; i && k < n; ++k)
        i = i->next;
    return i ? i->text : nullptr;
}

namespace {
std::string trimmed(const char *text, size_t length)
{
    std::string s = text ? std::string(text, strnlen(text, length)) : std::string();
    // For a text of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}
} // namespace

// Gives the position from 1 of the first item equal to the field's value, or 0 when there is no
// match or no list yet. Both sides are cut to the widget's data length and lose trailing blanks:
// with length 3, the item "Monday" matches the value "Mon". Among duplicates the first wins.
int optmenu_value_index(FIELD_REC *field)
{
    if (!field)
        return 0;
    WIDGET_REC *w = field->widget;
    OPTMENU_LIST *l = list_of(w);
    if (!l)
        return 0;
    size_t length = static_cast<size_t>(widget_data_length(w));
    std::string value;
    {
        ScreenCurrent current(screen_of(w));
        // The value is copied into a string while the widget's own screen is current, so nothing
        // depends on that screen afterwards.
        value = trimmed(sm_fptr(field->field_no), length);
    }
    int n = 1;
    for (OPTMENU_ITEM *i = l->items; i; i = i->next, ++n)
        if (trimmed(i->text, length) == value)
            return n;
    return 0;
}

// Plain means an option widget without a drop-down source edit, whose items are therefore its own
// occurrences.
int optmenu_is_plain(WIDGET_REC *w)
{
    int kind = 0, rows = 0;
    std::string source;
    return option_widget(w) && !source_of(w, &kind, &rows, &source) ? 1 : 0;
}

// Builds the list if it is missing or stale, so this call may open a source screen. -1 means no
// list could be had.
int optmenu_list_count(WIDGET_REC *w)
{
    OPTMENU_LIST *l = optmenu_build_list(w, 0);
    return l ? l->count : -1;
}

const char *optmenu_item_of(WIDGET_REC *w, int n) { return optmenu_item_text(list_of(w), n); }

int optmenu_widget_value_index(WIDGET_REC *w) { return w ? optmenu_value_index(&w->elements[0]) : 0; }

void optmenu_list_stale(WIDGET_REC *w) { optmenu_list_reset(w, 0); }
