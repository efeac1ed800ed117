/*
 * optkey.cpp - the keys of an option menu or combo box: stepping through
 * the items in place, and the list popup opened under the field, where
 * the user picks an item with the arrows and Enter.
 */
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cmimage.h"
#include "optkey.h"

#include "korv/display/display_install.h"
#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/executive/optmenu.h"
#include "korv/display.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/installed.h"
#include "korv/wsrequests.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"

namespace {

enum { WT_OPTION_MENU = 8, FB1_NOTAB = 0x20, MIN_ROWS = 5, SMALL_DISPLAY = 6, PAGE_WHEN_UNSET = 10 };
enum { EXT_EDITS_INHERITED = 0x4000, ATTR_UNDERLINE = 0x20 };
enum { LIST_FIELD_FUNCS = 15, FE_CPROG = 37, EDIT_EXTERNAL_HELP = 71 };
const char POPUP_ENTRY[] = "fentry";

void bell() { sm_bel(); }

ws_hook_fn platform() { return foundation_cells().ws_hook; }

FIELD_REC *cursor_field()
{
    SCREEN_REC *s = model().current_screen;
    return s ? s->cur_field : nullptr;
}

/* Shows item n in the field: a list of the widget's own occurrences
   scrolls to it, any other list puts its text into the field. */
void item_show(FIELD_REC *field, const OPTMENU_LIST *list, int n)
{
    if (list->kind == OPT_SOURCE_OCCURRENCES) {
        sm_ascroll(field->field_no, n);
        return;
    }
    const char *text = optmenu_item_text(list, n);
    sm_putfield(field->field_no, text ? text : "");
}

int letter_step(const OPTMENU_LIST *list, int position, int key)
{
    for (int k = 1; k <= list->count; ++k) {
        int n = (position + k - 1) % list->count + 1;
        const char *text = optmenu_item_text(list, n);
        while (text && *text == ' ')
            ++text;
        if (text && *text && std::tolower(static_cast<unsigned char>(*text)) == std::tolower(key))
            return n;
    }
    return 0;
}

/* One step from position; the new position, 0 when the step failed. */
int step_target(const OPTMENU_LIST *list, int position, int key)
{
    int count = list->count;
    int page = list->rows == 0 ? PAGE_WHEN_UNSET : std::max(list->rows - 1, 1);
    int target;
    switch (key) {
    case DARR: target = position >= count ? 1 : position + 1; break;
    case UARR: target = position <= 1 ? count : position - 1; break;
    case SPGU: target = std::min(position + page, count); break;
    case SPGD: target = std::max(position - page, 1); break;
    default:
        if (key >= 1 && key <= 255)
            return letter_step(list, position, key);
        return 0;
    }
    return std::clamp(target, 1, count);
}

/* The platform's list takes its own keys: the blank and RARR step down,
   BKSP and LARR up; 0 for a key that does not step. */
int platform_step_key(int key)
{
    switch (key) {
    case ' ':
    case RARR: return DARR;
    case BKSP:
    case LARR: return UARR;
    case SPGU:
    case SPGD:
    case DARR:
    case UARR: return key;
    default: return key >= 1 && key <= 256 ? key : 0;
    }
}

int optmenu_step(FIELD_REC *field, OPTMENU_LIST *list, int key, int position)
{
    ws_hook_fn ws = platform();
    if (ws && (key = platform_step_key(key)) == 0)
        return KH_HANDLED;
    int target = step_target(list, position, key);
    if (target == 0) {
        bell();
        return KH_REFUSE;
    }
    item_show(field, list, target);
    if (ws)
        ws(WSR_LIST_TOP, target, field);
    return KH_HANDLED;
}

/* The list popup: a bordered column of the items just below the field. */
struct Popup {
    SCREEN_REC *screen = nullptr;
    int rows = 0;  /* items shown at a time */
    int width = 0; /* of an item's text */
};

Popup popup_open(FIELD_REC *field, const OPTMENU_LIST *list)
{
    Popup p;
    SCREEN_REC *owner = model().current_screen;
    if (!owner)
        return p;
    int lines = 0, columns = 0;
    display_size_get(&lines, &columns);
    if (columns <= 0) /* the display has not started */
        lines = 0;
    int status_line = lines > 0 ? lines - 1 : 24;
    int line = owner->origin_line + field->row + 1;
    int column = std::max(owner->origin_column + field->column - 1, 0);
    int rows = list->rows == 0 || list->rows > list->count ? list->count : list->rows;
    int below = status_line - line - 2;
    if (rows > below) {
        if (lines <= SMALL_DISPLAY)
            rows = std::max(lines - 2, 1);
        else
            rows = std::max(below, std::min(rows, static_cast<int>(MIN_ROWS)));
    }
    rows = std::max(rows, 1);
    int width = field->widget->elem_length;
    for (const OPTMENU_ITEM *i = list->items; i; i = i->next)
        width = std::max(width, static_cast<int>(std::strlen(i->text)));
    width = std::min(width, widget_data_length(field->widget));
    if (columns > 0)
        width = std::min(width, columns - column - 2);
    width = std::max(width, 1);

    /* The field's online help topic goes with its items: help asked in
       the popup is the field's. */
    const edit_item *help = edit_find(obj_ext_chain(field->widget), EDIT_EXTERNAL_HELP);
    std::string help_topic = help ? reinterpret_cast<const char *>(help + 2) : "";
    std::vector<CmItem> items;
    for (int n = 1; n <= std::min(rows, list->count); ++n) {
        CmItem c;
        c.type = 3;
        c.label = optmenu_item_text(list, n);
        c.flags = 0x100;
        c.ext_help_tag = help_topic;
        items.push_back(c);
    }
    CmLook look;
    look.gap = 0;
    look.display_width = columns > 0 ? columns : 80;
    look.menu_attr = static_cast<int>(owner->attribute & ~uint32_t{EXT_EDITS_INHERITED}) & 0xFFFF;
    look.item_attr = static_cast<int>(field->attribute & ~uint32_t{EXT_EDITS_INHERITED | ATTR_UNDERLINE}) & 0xFFFF;
    for (CmItem &c : items)
        c.label.resize(static_cast<size_t>(width), ' ');
    std::vector<unsigned char> image = cm_image_build(items, true, look, CmMenuEdits{});
    if (sm_d_window(reinterpret_cast<const char *>(image.data()), line, column) != 0 ||
        model().current_screen == owner)
        return p;
    p.screen = model().current_screen;
    p.screen->flags |= uint32_t{SF_MENU_MODE};
    p.rows = static_cast<int>(items.size());
    p.width = width;
    return p;
}

struct RouteSaved {
    int key, routing;
};

/* The popup being run, for its items' entry function. */
struct PopupState {
    FIELD_REC *field = nullptr;   /* the option field served */
    OPTMENU_LIST *list = nullptr; /* its items */
    SCREEN_REC *owner = nullptr;  /* the option field's screen */
    bool building = false;        /* just opened: the first entry takes nothing */
    int offset = 0;               /* items above the popup's first row */
};

PopupState &popup_state()
{
    static PopupState s;
    return s;
}

/* Item n shown in the option field, its screen current for the time. */
void popup_item_take(int n)
{
    PopupState &p = popup_state();
    if (!p.field || n < 1 || n > p.list->count)
        return;
    SCREEN_REC *popup = model().current_screen;
    model().current_screen = p.owner;
    item_show(p.field, p.list, n);
    model().current_screen = popup;
}

/* Entry into an item of the popup: the option field follows the cursor.
   The first entry is the cursor put on the current item at opening. */
int popup_item_entry(int field, char *, int, int context)
{
    PopupState &p = popup_state();
    if ((context & K_EXPOSE) || !p.field)
        return 0;
    if (p.building) {
        p.building = false;
        return 0;
    }
    popup_item_take(p.offset + field);
    return 0;
}

/* The value the option field had when the popup opened, put back when
   the popup is cancelled. */
struct ValueSaved {
    std::string text;
    int occurrence = 1;
};

ValueSaved value_save(FIELD_REC *field)
{
    const char *text = sm_fptr(field->field_no);
    return {text ? text : "", elem_occurrence(field)};
}

void value_restore(FIELD_REC *field, const OPTMENU_LIST *list, const ValueSaved &v)
{
    if (list->kind == OPT_SOURCE_OCCURRENCES) {
        sm_ascroll(field->field_no, v.occurrence);
        return;
    }
    const char *now = sm_fptr(field->field_no);
    if (v.text != (now ? now : ""))
        sm_putfield(field->field_no, v.text.c_str());
}

/* The popup's rows show the items from offset + 1. */
void popup_rows_fill(const Popup &p, const OPTMENU_LIST *list, int offset)
{
    for (int row = 1; row <= p.rows; ++row) {
        const char *item = optmenu_item_text(list, offset + row);
        std::string text = item ? item : "";
        text.resize(static_cast<size_t>(p.width), ' ');
        sm_putfield(row, text.c_str());
    }
}

/* The arrows and page keys over more items than rows: the cursor moves
   within the rows, and at their ends the items scroll under it. */
void popup_move(const Popup &p, const OPTMENU_LIST *list, int key)
{
    PopupState &s = popup_state();
    FIELD_REC *at = cursor_field();
    int row = at ? at->field_no : 1;
    int offset = s.offset;
    if (key == DARR && row < p.rows) {
        sm_gofield(row + 1);
        return;
    }
    if (key == UARR && row > 1) {
        sm_gofield(row - 1);
        return;
    }
    offset += key == DARR ? 1 : key == UARR ? -1 : key == SPGU ? p.rows : -p.rows;
    offset = std::clamp(offset, 0, list->count - p.rows);
    if (offset == s.offset) {
        bell();
        return;
    }
    s.offset = offset;
    popup_rows_fill(p, list, offset);
    popup_item_take(offset + row);
}

/* For the popup's time its items' entry function is the only field
   function, so no application function runs in it. */
struct FieldFunctionsReplaced {
    INSTALL_SAVED saved{};
    FieldFunctionsReplaced()
    {
        install_list_take(LIST_FIELD_FUNCS, &saved);
        FNC_ENTRY row{};
        row.name = const_cast<char *>(POPUP_ENTRY);
        row.func = reinterpret_cast<sm_func_t>(&popup_item_entry);
        int count = 1;
        sm_install(LIST_FIELD_FUNCS, &row, &count);
    }
    ~FieldFunctionsReplaced() { install_list_put_back(LIST_FIELD_FUNCS, &saved); }
    FieldFunctionsReplaced(const FieldFunctionsReplaced &) = delete;
    FieldFunctionsReplaced &operator=(const FieldFunctionsReplaced &) = delete;
};

/* An item taken moves the cursor on, unless the field is NOTAB. */
int after_choice(const FIELD_REC *field, int answer, KEY_EVENT *ev)
{
    if (answer == KH_HANDLED && ev->key == 0 && !(field->flags[1] & FB1_NOTAB)) {
        ev->key = TAB;
        return KH_NOT_HANDLED;
    }
    return answer;
}

/* Runs the popup; the answer, and the key the event keeps. */
int popup_run(FIELD_REC *field, OPTMENU_LIST *list, int position, KEY_EVENT *ev)
{
    SCREEN_REC *owner = model().current_screen;
    ValueSaved opened_with = value_save(field);
    Popup p = popup_open(field, list);
    if (!p.screen)
        return KH_NOT_HANDLED;
    for (int k = 0; k < p.screen->field_count; ++k)
        edit_put(obj_ext_chain(p.screen->fields[k]->widget), FE_CPROG, POPUP_ENTRY, sizeof POPUP_ENTRY);
    PopupState &state = popup_state();
    bool scrolls = list->count > p.rows;
    int offset = scrolls ? std::clamp(position - p.rows, 0, list->count - p.rows) : 0;
    state = PopupState{field, list, owner, true, offset};
    if (offset > 0)
        popup_rows_fill(p, list, offset);
    std::optional<FieldFunctionsReplaced> replaced(std::in_place);
    sm_gofield(std::clamp(position - offset, 1, p.rows));
    std::vector<RouteSaved> routes;
    for (int key : {TAB, BACK, NL, XMIT})
        routes.push_back({key, sm_keyoption(key, KEY_ROUTING, RETURN)});
    if (scrolls)
        for (int key : {DARR, UARR, SPGU, SPGD})
            routes.push_back({key, sm_keyoption(key, KEY_ROUTING, RETURN)});
    int answer = KH_HANDLED, chosen = 0;
    for (;;) {
        int key = sm_input(IN_AUTO);
        if (model().current_screen != p.screen) {
            answer = KH_DROP;
            break;
        }
        if (key > 324 && key != ACTIVATE && key != KEY_QUIT) {
            sm_ungetkey(key);
            break;
        }
        if (key == CLWIN || key == EXIT) {
            answer = KH_DROP;
            break;
        }
        if (key == CLAPP || key == KEY_QUIT) {
            answer = KH_RETURN;
            ev->key = key;
            break;
        }
        if (key == XMIT || key == NL || key == ACTIVATE || (key >= 1 && key <= 255)) {
            FIELD_REC *at = cursor_field();
            chosen = at ? state.offset + at->field_no : 0;
            ev->key = 0;
            break;
        }
        if (key == TAB || key == BACK) {
            answer = KH_NOT_HANDLED;
            ev->key = key;
            break;
        }
        if (scrolls && (key == DARR || key == UARR || key == SPGU || key == SPGD))
            popup_move(p, list, key);
    }
    for (const RouteSaved &r : routes)
        sm_keyoption(r.key, KEY_ROUTING, r.routing);
    state = PopupState{};
    replaced.reset();
    if (model().current_screen == p.screen)
        sm_close_window();
    if (model().current_screen == owner && chosen >= 1 && chosen <= list->count)
        item_show(field, list, chosen);
    if (model().current_screen == owner && answer == KH_DROP)
        value_restore(field, list, opened_with);
    return after_choice(field, answer, ev);
}

/* The platform's own drop-down: the keys it passes on step through the
   items until one is taken, the popup is left or its screen goes. */
int platform_popup_run(FIELD_REC *field, OPTMENU_LIST *list, int position, KEY_EVENT *ev)
{
    ws_hook_fn ws = platform();
    if (ws(WSR_OPTION_DROP, 1, field) == 0)
        return KH_HANDLED;
    ws(WSR_LIST_TOP, position, field);
    SCREEN_REC *owner = model().current_screen;
    int owner_id = owner ? owner->screen_id : 0;
    int answer = KH_HANDLED;
    for (;;) {
        int key = ws(WSR_KEY, key_read(1), nullptr);
        if (!model().current_screen || model().current_screen->screen_id != owner_id)
            key = CLWIN;
        if (key > 324 && key != ACTIVATE && key != KEY_QUIT) {
            sm_ungetkey(key);
            break;
        }
        if (key == CLWIN || key == EXIT) {
            answer = KH_DROP;
            break;
        }
        if (key == CLAPP || key == KEY_QUIT) {
            answer = KH_RETURN;
            ev->key = key;
            break;
        }
        if (key == XMIT || key == NL || key == ACTIVATE) {
            ev->key = 0;
            ws(WSR_ACTIVATION_QUEUED, 0, field);
            break;
        }
        if (key == TAB || key == BACK) {
            answer = KH_NOT_HANDLED;
            ev->key = key;
            ws(WSR_ACTIVATION_QUEUED, 0, field);
            break;
        }
        int now = optmenu_value_index(field);
        optmenu_step(field, list, key, now > 0 ? now : position);
    }
    ws(WSR_OPTION_DROP, 0, field);
    return after_choice(field, answer, ev);
}

} // namespace

int optmenu_key(KEY_EVENT *ev, int whole_selected)
{
    (void)whole_selected;
    FIELD_REC *field = cursor_field();
    if (!field)
        return KH_NOT_HANDLED;
    WIDGET_REC *w = field->widget;
    bool option = w->widget_type == WT_OPTION_MENU;
    int key = ev->key;
    if (key == ACTIVATE)
        return KH_HANDLED;
    if (key == DELE && option) {
        bell();
        return KH_DROP;
    }
    bool popup = key == ZOOM || key == OPTDN;
    bool step = option && (key == DARR || key == UARR || (key >= 1 && key <= 255));
    if (!popup && !step)
        return KH_NOT_HANDLED;
    OPTMENU_LIST *list = optmenu_build_list(w, 0);
    if (!list || list->count == 0)
        return KH_NOT_HANDLED;
    int position = optmenu_value_index(field);
    if (position == 0 && key > 255 && key != DARR)
        position = 1;
    int answer = step               ? optmenu_step(field, list, key, position)
                 : platform()       ? platform_popup_run(field, list, std::max(position, 1), ev)
                                    : popup_run(field, list, std::max(position, 1), ev);
    optmenu_list_reset(w, 0);
    return answer;
}
