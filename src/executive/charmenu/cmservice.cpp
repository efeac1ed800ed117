/*
 * cmservice.cpp - the character menu service: the bar and its pull-downs
 * turned into screen images, cached per level, opened as windows and run
 * by the data-entry loop in menu mode.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmbarkeys.h"
#include "cmimage.h"
#include "cminput.h"
#include "menustate.h"

#include "korv/display/display.h"
#include "korv/display/status.h"
#include "korv/display/window.h"
#include "korv/executive.h"
#include "korv/executive/charmenu.h"
#include "korv/executive/exec.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/executive/menus.h"
#include "korv/executive/mouse.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/messages.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"

namespace {

// Turns the shown menu record into screen images, opens them as windows and runs them through
// sm_input. One static state holds the open level and, for both levels, a cache of images and a
// table of menus that submenu items name by index. bar_changed builds the bar, opens it once and
// takes it off the window stack; run_bar links it on top for a run and unlinks it afterwards.
// While a level is open, char_menu_image hands out images by name and makes missing ones. A run
// starts from LEVEL_NONE and returns there.
enum { LEVEL_NONE = -1, LEVEL_BAR = 0, LEVEL_POPUP = 1, LEVELS = 2 };
enum { EDIT_SUBMENU_REF = 35, EDIT_TITLE = 36, EDIT_MNEMONIC = 56, MNEMONIC_UNSET = 127 };
enum : uint32_t { SF_BAR_HIDDEN_BIT = 0x400, SF_FORM_BIT = 0x40000 };
enum { SM_KSMORE = 32814, QUIT_KEY = 32766 };

// An entry is found by name and menu together, so two menus of the same name keep separate images.
struct CacheEntry {
    std::vector<unsigned char> image;
    MENU_NODE *menu = nullptr; /* null for the more menu */
    int layout = 0;
    std::string name;
};

struct CharMenuState {
    bool installed = false;             /* installed at start-up: no window-system hook */
    // char_menu_image answers null while this is LEVEL_NONE, so it has to be set before a menu
    // window is opened by name.
    int level = LEVEL_NONE;             /* the open level */
    int layout[LEVELS] = {0, 1};        /* 0 horizontal, 1 vertical */
    std::vector<CacheEntry> cache[LEVELS];
    // The images hold positions in this table, so menus are appended and not reordered, and
    // cache_clear empties the table together with the images.
    std::vector<MENU_NODE *> refs[LEVELS]; /* menus the items' edit 35 name, by index */
    MENU_INSTALLED *record[LEVELS] = {};
    SCREEN_REC *bar = nullptr;          /* the bar screen, off the stack unless it runs */
    int bar_columns = 0;                /* the display width the bar was made for */
    int reserved = 0;                   /* lines kept above all windows */
    bool running = false;               /* the bar or a popup runs */
    bool off_for_call = false;          /* taken off while an installed function runs */
    int popup_line = 0, popup_column = 0;
    std::vector<MENU_NODE *> window_list_menus; /* menus that hold the window list */
};

CharMenuState &cm() {
    static CharMenuState state;
    return state;
}

/* The built-in records: never freed, never in a script. */
char k_sys_name[] = "==", k_sys_sub[] = "sm_viewport_menu", k_sys_stat[] = "System menu";
char k_more_sub[] = "More_Menu", k_more_stat[] = "Additional items for the Menu Bar";
char k_null_menu[] = "_null_menu", k_null_item[] = "_null_item", k_null_label[] = "     ",
     k_null_stat[] = "Desired submenu is not available or empty";

// The one blank item that stands in for a missing or empty menu; its status text tells the user
// why nothing is there.
MENU_ITEM &null_item()
{
    static MENU_ITEM item = [] {
        MENU_ITEM i{};
        i.type = MI_ACTION_BTTN;
        i.label = k_null_label;
        i.name = k_null_item;
        i.stat_text = k_null_stat;
        i.mnemonic = -1;
        i.flags = MNF_ACTIVE;
        return i;
    }();
    return item;
}

// A menu holding just the null item, so that opening an unresolved submenu still gives a window
// instead of a failure.
MENU_NODE &null_menu()
{
    static MENU_NODE menu = [] {
        MENU_NODE m{};
        m.items = &null_item();
        m.item_count = 1;
        m.name = k_null_menu;
        m.flags = MNF_ACTIVE;
        return m;
    }();
    return menu;
}

/* The display's width, 80 before it has started. */
int display_width()
{
    int columns = display_columns();
    return columns > 0 ? columns : 80;
}

CmLook look()
{
    CmLook l;
    // The floor of 8 columns keeps the layout arithmetic meaningful on a very narrow display.
    l.display_width = std::max(display_width(), 8);
    return l;
}

std::string text_of(const char *t) { return t ? t : ""; }

// The item's own link is tried first, then its submenu name in the scope of the shown menu; null
// when neither finds a menu.
MENU_NODE *submenu_of(MENU_ITEM *item, MENU_INSTALLED *record)
{
    MENU_NODE *sub = menu_item_submenu(item, record);
    if (!sub && item->submenu_name && *item->submenu_name)
        sub = menu_search_by_scope(menu_shown_scope(), item->submenu_name);
    return sub;
}

// Decides whether a submenu item is worth showing. Inactive items and submenus that can't be found
// count as having content, so they stay visible; a found menu holding nothing but separators does
// not.
bool has_content(MENU_ITEM *item, MENU_INSTALLED *record)
{
    if (!(item->flags & MNF_ACTIVE) || (item->state & MNS_HAS_CONTENT))
        return true;
    MENU_NODE *sub = submenu_of(item, record);
    if (!sub)
        return true;
    for (MENU_ITEM *i = sub->items; i; i = i->next)
        if (i->type == MI_SUBMENU || i->type == MI_ACTION_BTTN || i->type == MI_TOGGLE_BTTN ||
            i->type == MT_WINDOWS_LIST)
            return true;
    return false;
}

// Gives the menu's position in the level's table, appending it on first use. Asking twice for the
// same menu gives the same number, which menu_for_image later turns back into the menu.
int ref_of(int level, MENU_NODE *menu)
{
    std::vector<MENU_NODE *> &refs = cm().refs[level];
    auto at = std::find(refs.begin(), refs.end(), menu);
    if (at != refs.end())
        return static_cast<int>(at - refs.begin());
    refs.push_back(menu);
    return static_cast<int>(refs.size()) - 1;
}

CmItem item_of(MENU_ITEM *item, MENU_INSTALLED *record, int level)
{
    CmItem c;
    c.type = item->type;
    c.label = text_of(item->label);
    c.mnemonic = item->mnemonic;
    c.flags = item->flags;
    // A separator needs no texts, control string or submenu, so the rest of the fields keep their
    // defaults.
    if (item->type == MI_SEPARATOR)
        return c;
    if ((item->flags & MNF_SHOW_ACCEL) && item->accel)
        if (const char *label = key_accelerator_label(item->accel))
            c.accel_label = label;
    c.control = text_of(item->control);
    c.stat_text = text_of(item->stat_text);
    c.help_tag = text_of(item->help_tag);
    c.ext_help_tag = text_of(item->ext_help_tag);
    if (item->type == MI_SUBMENU) {
        MENU_NODE *sub = submenu_of(item, record);
        // An unresolved submenu gets the null menu's name and reference together, so that both
        // ways of looking up the image lead to the same place.
        c.submenu_name = sub ? text_of(sub->name) : k_null_menu;
        c.submenu_ref = ref_of(level, sub ? sub : &null_menu());
    }
    return c;
}

/* The window list: from the top window down through its siblings. */
void window_list_items(std::vector<CmItem> &out)
{
    int count = sm_wcount();
    int listed = 0;
    for (SCREEN_REC *s = window_state().display_top; s; s = s->below) {
        CmItem c;
        c.type = MI_ACTION_BTTN;
        int length = 0;
        auto *title = reinterpret_cast<const char *>(edit_find_len(obj_ext_chain(s), EDIT_TITLE, &length));
        // The edit's data need not end in a null byte, so the copy stops at the first null or at
        // the edit's length, whichever comes first.
        if (title && length > 0)
            c.label.assign(title, strnlen(title, static_cast<size_t>(length)));
        if (c.label.empty() && s->name)
            c.label = s->name;
        if (c.label.empty())
            c.label = " <?> ";
        const edit_item *mn = edit_find(obj_ext_chain(s), EDIT_MNEMONIC);
        // The mnemonic is the third byte of the edit, read only when the edit's length byte says
        // it is there. Without it the value 127 is used, which the next test turns into -1 for
        // labels of up to 127 characters.
        c.mnemonic = mn && mn[0] >= 3 ? static_cast<int>(mn[2]) : static_cast<int>(MNEMONIC_UNSET);
        if (c.mnemonic >= static_cast<int>(c.label.size()))
            c.mnemonic = -1;
        // Windows are numbered from the bottom while the walk starts at the top. With a count of 3
        // the top window gets "^wselect 3" and the next one "^wselect 2".
        c.control = "^wselect " + std::to_string(count - listed);
        c.flags = MNF_ACTIVE;
        out.push_back(c);
        ++listed;
        // A window without the sibling flag is still listed, but ends the list; what lies below it
        // is left out.
        if (!(s->flags & SF_SIBLING))
            break;
    }
}

/* The items a menu shows, in a layout. */
std::vector<CmItem> shown_items(MENU_NODE *menu, const std::vector<MENU_ITEM *> &items, MENU_INSTALLED *record,
                                int level)
{
    std::vector<CmItem> out;
    for (MENU_ITEM *item : items) {
        switch (item->type) {
        case MI_SEPARATOR: out.push_back(item_of(item, record, level)); break;
        case MI_SUBMENU:
            if (has_content(item, record))
                out.push_back(item_of(item, record, level));
            break;
        case MI_ACTION_BTTN:
        case MI_TOGGLE_BTTN:
            if (!(item->flags & MNF_NOT_IN_MENU))
                out.push_back(item_of(item, record, level));
            break;
        case MT_WINDOWS_LIST:
            window_list_items(out);
            if (menu) {
                // The mark goes on the menu whose own items held the list, so code that sees the
                // menu later can tell that its image depends on the open windows.
                menu->state |= MNS_WINDOW_LIST;
                cm().window_list_menus.push_back(menu);
            }
            break;
        default: break;
        }
    }
    // Trimming waits until the hidden items are gone, because leaving them out can bring two
    // separators together or put one at an end.
    cm_separators_trim(out);
    return out;
}

// Flattens the linked list so that bar_build can insert and remove items without touching the menu
// itself; a null menu gives an empty list.
std::vector<MENU_ITEM *> items_of(MENU_NODE *menu)
{
    std::vector<MENU_ITEM *> v;
    for (MENU_ITEM *i = menu ? menu->items : nullptr; i; i = i->next)
        v.push_back(i);
    return v;
}

CmMenuEdits edits_of(MENU_NODE *menu)
{
    CmMenuEdits e;
    if (menu) {
        e.title = text_of(menu->title);
        e.help = text_of(menu->help_tag);
        e.ext_help = text_of(menu->ext_help_tag);
        e.entry_fnc = text_of(menu->entry_fnc);
        e.exit_fnc = text_of(menu->exit_fnc);
    }
    return e;
}

// Replaces the entry with the same name and menu. Erasing and appending can move the other
// entries, so a CacheEntry pointer obtained earlier must not be used after this call.
void cache_put(int level, const std::string &name, MENU_NODE *menu, int layout, std::vector<unsigned char> image)
{
    std::vector<CacheEntry> &c = cm().cache[level];
    c.erase(std::remove_if(c.begin(), c.end(), [&](const CacheEntry &e) { return e.name == name && e.menu == menu; }),
            c.end());
    c.push_back(CacheEntry{std::move(image), menu, layout, name});
}

// Lays a menu out as a pull-down ahead of its first use and stores it under its own name.
void cache_vertical(int level, MENU_NODE *menu, MENU_INSTALLED *record)
{
    std::vector<CmItem> items = shown_items(menu, items_of(menu), record, level);
    cache_put(level, text_of(menu->name), menu, 1, cm_image_build(items, true, look(), edits_of(menu)));
}

std::string more_label()
{
    const char *m = sm_msg_get(SM_KSMORE);
    std::string s = m ? m : "";
    // For a text of blanks alone the search gives npos, the erase empties the string and the
    // default label takes over. "  More" becomes "More".
    s.erase(0, s.find_first_not_of(' '));
    return s.empty() ? "More" : s;
}

/* The bar image of a menu, with the system item in front, the help item
   at the right edge, and what does not fit in the more menu. */
void bar_build(MENU_NODE *menu, MENU_INSTALLED *record)
{
    CmLook l = look();
    static MENU_ITEM system_item = [] {
        // Static because the item is built once and its address goes into the item list on every
        // build; it belongs to no menu.
        MENU_ITEM i{};
        i.type = MI_SUBMENU;
        i.label = k_sys_name;
        i.name = k_sys_name;
        i.mnemonic = 0;
        i.submenu_name = k_sys_sub;
        i.stat_text = k_sys_stat;
        i.flags = MNF_ACTIVE;
        return i;
    }();
    std::vector<MENU_ITEM *> items = items_of(menu);
    items.insert(items.begin(), &system_item);
    // The system item is not part of the installed menu, so its mnemonic '=', the first character
    // of "==", is entered here.
    menu_state().mnemonics[static_cast<unsigned char>('=')] = 1;
    // Made first so that the pull-down of the system item is already in the bar's cache; without
    // such a menu the item leads to the null menu.
    if (MENU_NODE *viewport = menu_search_by_scope(menu_shown_scope(), k_sys_sub))
        cache_vertical(LEVEL_BAR, viewport, record);

    /* The first help item goes to the end; later ones are ordinary. */
    MENU_ITEM *help = nullptr;
    for (auto it = items.begin(); it != items.end(); ++it)
        if ((*it)->flags & MNF_HELP) {
            help = *it;
            // The erase invalidates the iterator, so the loop must be left at once.
            items.erase(it);
            break;
        }

    std::vector<CmItem> shown = shown_items(menu, items, record, LEVEL_BAR);
    // The flag is cleared on the items left in the list, so a second help item is laid out like
    // its neighbours and help_right marks the single one at the edge.
    for (CmItem &c : shown)
        c.flags &= ~static_cast<uint32_t>(MNF_HELP);
    CmItem help_item;
    bool has_help = false;
    // The help item bypasses shown_items, so the test for an empty submenu is made here as well.
    if (help && (help->type != MI_SUBMENU || has_content(help, record))) {
        help_item = item_of(help, record, LEVEL_BAR);
        help_item.help_right = true;
        has_help = true;
    }
    auto width = [&](const CmItem &c) { return cm_item_width(c, false, false, l); };
    int total = 0;
    // The gap is added before an item once something precedes it. Widths 4, 6 and 8 with a gap of
    // 2 give 4 + 8 + 10 = 22.
    for (const CmItem &c : shown)
        total += width(c) + (total ? l.gap : 0);
    if (has_help)
        total += width(help_item) + (total ? l.gap : 0);

    // A bar that fits exactly is left whole; one column too many brings in the more item.
    if (total > l.display_width) {
        CmItem more;
        more.type = MI_SUBMENU;
        more.label = more_label();
        more.submenu_name = k_more_sub;
        more.stat_text = k_more_stat;
        more.flags = MNF_ACTIVE;
        // Room for the more item and the help item is taken first. If both are 6 wide and the gap
        // is 2, the sum starts at 14; items 10 wide then add 12 apiece, five reach 74 on an
        // 80-column display, and the sixth would make 86 and goes to the more menu.
        int sum = width(more) + (has_help ? width(help_item) + l.gap : 0);
        size_t fit = 0;
        while (fit < shown.size() && sum + l.gap + width(shown[fit]) < l.display_width) {
            sum += l.gap + width(shown[fit]);
            ++fit;
        }
        // The tail must be copied before the resize cuts it from the bar.
        std::vector<CmItem> overflow(shown.begin() + static_cast<long>(fit), shown.end());
        shown.resize(fit);
        cm_separators_trim(overflow);
        // Stored with a null menu, since no MENU_NODE stands behind it; char_menu_image finds it
        // by its second lookup, which asks by name with a null menu.
        cache_put(LEVEL_BAR, k_more_sub, nullptr, 1, cm_image_build(overflow, true, l, CmMenuEdits{}));
        // No table entry exists for this menu, and menu_for_image answers null for a negative
        // reference, which leads to that second lookup.
        more.submenu_ref = -1;
        shown.push_back(more);
    }
    // Added after the more item so that it stays last on the bar.
    if (has_help)
        shown.push_back(help_item);
    // Remembered for fit_display, which compares it with the same clamped width.
    cm().bar_columns = l.display_width;
    cache_put(LEVEL_BAR, text_of(menu->name), menu, 0, cm_image_build(shown, false, l, edits_of(menu)));
}

/* The menu whose image a name asks for. */
MENU_NODE *menu_for_image(int level)
{
    CharMenuState &st = cm();
    SCREEN_REC *s = model().current_screen;
    // In a running menu the item under the cursor says which submenu is wanted; in other cases the
    // level's installed record decides.
    if (st.bar && s && (s->flags & SF_MENU_MODE) && s->cur_field) {
        const edit_item *ref = edit_find(obj_ext_chain(s->cur_field->widget), EDIT_SUBMENU_REF);
        // Bytes 2 to 5 hold the reference, highest byte first, so the edit must be at least 6
        // bytes long. The bytes 0, 0, 0, 3 name the fourth menu in the table.
        if (ref && ref[0] >= 6) {
            int32_t index = static_cast<int32_t>(static_cast<uint32_t>(ref[2]) << 24 | ref[3] << 16 | ref[4] << 8 | ref[5]);
            const std::vector<MENU_NODE *> &refs = st.refs[level];
            if (index >= 0 && static_cast<size_t>(index) < refs.size())
                return refs[static_cast<size_t>(index)];
            return nullptr;
        }
    }
    MENU_INSTALLED *r = st.record[level];
    return r ? r->menu : nullptr;
}

// Gives the matching entry, or null when the caller has to build it. The pointer holds until the
// level's cache is next changed.
const CacheEntry *cache_find(int level, const std::string &name, MENU_NODE *menu)
{
    std::vector<CacheEntry> &c = cm().cache[level];
    for (auto it = c.begin(); it != c.end(); ++it)
        if (it->name == name && it->menu == menu) {
            // A changed menu makes the stored image stale. Entries of that name go whatever their
            // menu, and the return follows directly because the erase has invalidated the
            // iterator.
            if (menu && (menu->state & MNS_CHANGED)) {
                c.erase(std::remove_if(c.begin(), c.end(), [&](const CacheEntry &e) { return e.name == name; }),
                        c.end());
                return nullptr;
            }
            return &*it;
        }
    return nullptr;
}

/* The bar screen taken off the window stack, or put on top of it. */
void bar_unlink()
{
    CharMenuState &st = cm();
    SCREEN_REC *bar = st.bar;
    WindowState &w = window_state();
    if (!bar)
        return;
    SCREEN_REC *below = bar->below;
    // The screen below becomes current again, so code running after the bar sees the form it
    // started from.
    if (model().current_screen == bar)
        model().current_screen = below;
    if (w.display_top == bar)
        w.display_top = below;
    if (below && below->above == bar)
        below->above = nullptr;
    // The base must be cleared before it is read for the bar's above link, or a bar that was alone
    // on the stack would point to itself.
    if (w.stack_base == bar)
        w.stack_base = nullptr;
    bar->below = nullptr;
    bar->above = w.stack_base;
    display_stack_changed();
}

// The counterpart of bar_unlink. It makes the bar both the displayed top and the current screen,
// and also the base when the stack was empty.
void bar_link_on_top(SCREEN_REC *bar)
{
    WindowState &w = window_state();
    SCREEN_REC *top = model().current_screen;
    bar->below = top;
    bar->above = nullptr;
    if (top)
        top->above = bar;
    else
        w.stack_base = bar;
    w.display_top = bar;
    model().current_screen = bar;
    display_stack_changed();
}

/* A window opened from an image, the options of the next open kept. */
int menu_window_open(const char *name, int line, int column)
{
    PENDING_OPEN &pending = window_state().pending;
    // A copy of the caller's pending options is kept because the menu window must open as neither
    // a sibling nor a viewport; it is put back whether or not the open succeeds.
    PENDING_OPEN saved = pending;
    pending.sibling = 0;
    pending.viewport_pending = 0;
    int rc = sm_r_window(name, line, column);
    window_state().pending = saved;
    return rc;
}

// Closes the bar when the level is the bar or lower, then records the level as open. For the popup
// level the bar stays and just the level changes.
void close_to(int level)
{
    CharMenuState &st = cm();
    if (level <= LEVEL_BAR && st.bar) {
        SCREEN_REC *bar = st.bar;
        // The pointer is cleared before the screen is closed, so anything that asks for the bar
        // during the close finds none.
        st.bar = nullptr;
        // screen_close_one works on the current screen, so the detached bar has to be put back on
        // the stack first.
        bar_link_on_top(bar);
        /* The bar screen is current again only to be closed. */
        bar->flags &= ~SF_FORM_BIT;
        screen_close_one(1);
    }
    st.level = level;
}

// Images and references go together: an index in an old image would otherwise point into a newly
// filled table.
void cache_clear(int level)
{
    cm().cache[level].clear();
    cm().refs[level].clear();
}

int bar_changed(int level)
{
    CharMenuState &st = cm();
    // Closing the bar during a run would free the screen that the run's loop is working on, so the
    // request is ignored then.
    if (st.running || !st.installed)
        return 0;
    close_to(level);
    cache_clear(level);
    // With no active display the old bar and images are gone and no window is opened.
    if (!display_is_active()) {
        st.level = LEVEL_NONE;
        return 0;
    }
    MENU_INSTALLED *record = level == LEVEL_POPUP ? st.record[LEVEL_POPUP] : menu_shown_record();
    st.record[level] = record;
    if (record)
        record->flags &= ~static_cast<uint32_t>(MENU_INST_CHANGED);
    // Without an installed menu the null menu is used, so the code below has a name and items to
    // work with.
    MENU_NODE *menu = record && record->menu ? record->menu : &null_menu();
    if (level == LEVEL_BAR) {
        /* A bar the running code puts up is meant to be seen. */
        st.off_for_call = false;
        st.layout[LEVEL_BAR] = 0;
        bar_build(menu, record);
        int reserved = st.reserved;
        st.reserved = 0;
        CmInputSaved saved = cm_input_save();
        int rc = menu_window_open(menu->name, 0, 0);
        cm_input_restore(saved);
        st.reserved = reserved;
        st.layout[LEVEL_BAR] = 1;
        // On a failed open st.bar stays null from close_to, and the functions that need a bar then
        // do nothing.
        if (rc == 0 && model().current_screen) {
            st.bar = model().current_screen;
            st.bar->flags &= ~(SF_BAR_HIDDEN_BIT | SF_FORM_BIT);
            st.bar->flags |= SF_MENU_MODE;
            // The bar was opened through the normal path and so lies on the stack; it is taken off
            // here and waits for run_bar.
            bar_unlink();
            sm_inval_window(st.bar);
        }
        st.level = LEVEL_NONE;
        display_stack_changed();
        return 0;
    }
    return 0;
}

/* The bar made again when the display's width is no longer the one it was
   made for; not while it runs. */
int fit_display()
{
    CharMenuState &st = cm();
    // A rebuild closes the bar screen, so it is put off while a level is open.
    if (!st.bar || st.running || st.level != LEVEL_NONE || st.bar_columns == look().display_width)
        return 0;
    return bar_changed(LEVEL_BAR);
}

/* What the run changes of the data-entry loop. */
struct RunSaved {
    CmInputSaved input;
    // The routing MNBR had before the run, as given back by sm_keyoption.
    int mnbr_route;
};

RunSaved run_begin()
{
    // The initialisers run from left to right, so the input state is saved before the routing
    // changes. MNBR is routed to return from sm_input so that the run itself can act on it.
    RunSaved saved{cm_input_save(), sm_keyoption(MNBR, KEY_ROUTING, RETURN)};
    cm().running = true;
    return saved;
}

// Undoes run_begin and marks the level closed; without it no later run would start.
void run_end(const RunSaved &saved)
{
    cm_input_restore(saved.input);
    sm_keyoption(MNBR, KEY_ROUTING, saved.mnbr_route);
    cm().running = false;
    cm().level = LEVEL_NONE;
}

void repaint_all()
{
    display_stack_changed();
    for (SCREEN_REC *s = window_state().display_top; s; s = s->below)
        sm_inval_window(s);
    // A detached bar is not reached by the walk down the stack, so it is invalidated separately.
    if (cm().bar)
        sm_inval_window(cm().bar);
}

int run_bar()
{
    CharMenuState &st = cm();
    // Starting twice would link the bar onto the stack a second time, so an open level or a
    // running menu ends the call.
    if (!st.bar || st.level != LEVEL_NONE || st.running)
        return 0;
    RunSaved saved = run_begin();
    st.level = LEVEL_BAR;
    SCREEN_REC *form = model().current_screen;
    bar_link_on_top(st.bar);
    st.bar->flags |= SF_MENU_MODE;
    sm_inval_window(st.bar);
    auto stays = exec_cells().menu_close_on_select;
    bool stay_open = stays && stays();
    int result = BAR_KEY_STAY;
    while (result == BAR_KEY_STAY) {
        int key = sm_input(IN_AUTO);
        const MOUSE_STATE *m = key == static_cast<int>(MDBL) ? mouse_state() : nullptr;
        bool on_system_item = m && m->line == 0 && (m->column == 0 || m->column == 1);
        result = bar_key_outcome(key, stay_open, on_system_item);
    }
    // Open pull-downs lie above the bar and must go before the bar can be the current screen
    // again.
    char_submenus_close();
    if (model().current_screen == st.bar) {
        // The cursor goes back to the first field, so the next run begins at the left end; menu
        // mode is off for just that move.
        st.bar->flags &= ~static_cast<uint32_t>(SF_MENU_MODE);
        sm_gofield(1);
        st.bar->flags |= SF_MENU_MODE;
    }
    // The bar leaves the stack before the message line and the repaint, which then work on the
    // form's own stack.
    bar_unlink();
    (void)form;
    run_end(saved);
    msg_line_compose();
    repaint_all();
    return result;
}

int run_popup()
{
    CharMenuState &st = cm();
    if (st.level != LEVEL_NONE || st.running)
        return 0;
    MENU_INSTALLED *record = menu_popup_choose();
    if (!record)
        return 0;
    const MENU_POPUP_AT &at = menu_popup_at();
    st.popup_line = at.line;
    st.popup_column = at.column;
    RunSaved saved = run_begin();
    st.level = LEVEL_POPUP;
    st.record[LEVEL_POPUP] = record;
    // Popup images are made afresh for each run, because the record chosen may differ from the
    // last one.
    cache_clear(LEVEL_POPUP);
    MENU_NODE *menu = record->menu ? record->menu : &null_menu();
    SCREEN_REC *before = model().current_screen;
    int result = 0;
    // A zero result is not enough: the current screen must really have changed, or the flags and
    // the close below would hit the caller's form.
    if (menu_window_open(menu->name, st.popup_line, st.popup_column) == 0 && model().current_screen != before) {
        SCREEN_REC *popup = model().current_screen;
        popup->flags |= SF_MENU_MODE;
        int key = sm_input(IN_AUTO);
        // Plain characters, EXIT, MNBR and the quit key mean that nothing was chosen and give 0;
        // another key is passed on to the caller.
        result = (key >= 1 && key <= 255) || key == EXIT || key == MNBR || key == QUIT_KEY ? 0 : key;
        char_submenus_close();
        // A popup that is no longer current is not closed here, since sm_close_window would take
        // whatever lies on top.
        if (model().current_screen == popup)
            sm_close_window();
    }
    run_end(saved);
    msg_line_compose();
    repaint_all();
    return result;
}

/* The shown bar taken off the display while an installed function runs;
   1 when it was, so that the caller puts it back. A running bar stays: it
   is the current screen of the run. */
int bar_off_for_call()
{
    CharMenuState &st = cm();
    // A nested call gets 0 and so does not put the bar back before the outer call has ended.
    if (!st.bar || st.running || st.off_for_call)
        return 0;
    st.off_for_call = true;
    sm_inval_window(st.bar);
    return 1;
}

void bar_back_after_call()
{
    CharMenuState &st = cm();
    // bar_changed clears the flag when the called function puts up a new bar, and this call then
    // has nothing to do.
    if (!st.off_for_call)
        return;
    st.off_for_call = false;
    if (st.bar)
        sm_inval_window(st.bar);
}

// Turns a bar mnemonic into MNBR and pushes the bare letter back, so that the bar opens first and
// then reads the letter as its own key. A key that does not match comes back unchanged.
int mnemonic_check(int key)
{
    CharMenuState &st = cm();
    if (st.level != LEVEL_NONE || !st.bar)
        return key;
    int c = key_modifier_split(key) & ~(QK_ALT_1 | QK_SHFT_1);
    // The range test must come first, because the value is used to look into a table of
    // MENU_MNEMONIC_TABLE entries.
    if (c < 0 || c >= MENU_MNEMONIC_TABLE || menu_key_lookup(c) != 1)
        return key;
    sm_ungetkey(c);
    return MNBR;
}

} // namespace

// What value means depends on the request: a level for CM_CHANGED and CM_CLOSE_TO, a key for
// CM_MNEMONIC, non-zero for vertical in CM_SEPARATOR. The pointer is read for CM_SEPARATOR alone,
// and unknown requests give 0.
int char_menu_service(int request, int value, const void *pointer)
{
    switch (request) {
    case CM_RUN_BAR: return run_bar();
    case CM_CHANGED: return bar_changed(value);
    case CM_CLOSE_TO: close_to(value); return 0;
    case CM_MNEMONIC: return mnemonic_check(value);
    case CM_SEPARATOR: {
        const auto *flags = static_cast<const uint32_t *>(pointer);
        return cm_separator_char(flags ? static_cast<int>(*flags) : 0, value != 0, look());
    }
    case CM_RUN_POPUP: return run_popup();
    case CM_BAR_OFF: return bar_off_for_call();
    case CM_BAR_ON: bar_back_after_call(); return 0;
    case CM_FIT_DISPLAY: return fit_display();
    default: return 0;
    }
}

// The result points into the cache and holds until that entry is replaced or the level is cleared;
// callers do not free it.
const char *char_menu_image(const char *name)
{
    CharMenuState &st = cm();
    if (st.level < 0 || !name)
        return nullptr;
    int level = st.level;
    std::string wanted = name;
    for (int round = 0; round < 2; ++round) {
        MENU_NODE *menu = menu_for_image(level);
        const CacheEntry *hit = cache_find(level, wanted, menu);
        // The second lookup finds images stored without a menu, such as the more menu.
        if (!hit)
            hit = cache_find(level, wanted, nullptr);
        if (hit)
            return reinterpret_cast<const char *>(hit->image.data());
        // A name that leads to no menu is answered with the null menu, stored under the null
        // menu's own name.
        if (!menu) {
            wanted = k_null_menu;
            menu = &null_menu();
        }
        /* Images of menus holding the window list are made afresh. */
        if (menu->state & MNS_WINDOW_LIST)
            menu->state &= ~static_cast<uint32_t>(MNS_WINDOW_LIST);
        std::vector<CmItem> items = shown_items(menu, items_of(menu), st.record[level], level);
        // A menu whose items are all hidden shows the null item, but is still stored under its own
        // name and menu.
        if (items.empty())
            items = shown_items(&null_menu(), items_of(&null_menu()), nullptr, level);
        cache_put(level, wanted, menu, 1, cm_image_build(items, true, look(), edits_of(menu)));
        // The entry is looked up again because cache_put may have moved the entries.
        if (const CacheEntry *made = cache_find(level, wanted, menu))
            return reinterpret_cast<const char *>(made->image.data());
    }
    return nullptr;
}

int char_menu_install()
{
    CharMenuState &st = cm();
    // The character menus stand back when a window-system hook is present, and bar_changed then
    // does nothing.
    st.installed = foundation_cells().ws_hook == nullptr;
    if (st.installed)
        menu_bar_lines_set();
    return st.installed ? 1 : 0;
}

int char_menu_installed() { return cm().installed ? 1 : 0; }

int char_menu_request(int request) { return char_menu_service(request, 0, nullptr); }

int char_menu_key(int key) { return char_menu_service(CM_MNEMONIC, key, nullptr); }

int char_menu_open() { return cm().level != LEVEL_NONE ? 1 : 0; }

// Makes the menus look closed for a while and gives the level to hand back to
// char_menu_idle_restore; the two calls must be paired.
int char_menu_idle_mark()
{
    int was = cm().level;
    cm().level = LEVEL_NONE;
    return was;
}

void char_menu_idle_restore(int level) { cm().level = level; }

int char_menu_bar_present() { return cm().bar ? 1 : 0; }

SCREEN_REC *char_menu_bar_window() { return cm().bar; }

// Keeps one line for the bar, or none when a window-system hook has appeared since installation.
int menu_bar_lines_set()
{
    CharMenuState &st = cm();
    st.reserved = st.installed && !foundation_cells().ws_hook ? 1 : 0;
    return st.reserved;
}

int char_menu_reserved_lines() { return cm().reserved; }

// Opens a submenu beside the item under the cursor and gives 0, or -1 when there is no such item
// or no new window came up.
int char_submenu_open(const char *name)
{
    SCREEN_REC *s = model().current_screen;
    FIELD_REC *e = s ? s->cur_field : nullptr;
    if (!s || !e || !name)
        return -1;
    int line, column;
    // From the bar the window hangs one line below, in line with the item. From a pull-down it
    // goes to the right of the item: with origin column 10, field column 1 and width 12 it starts
    // at column 24.
    if (s == cm().bar) {
        line = s->origin_line + 1;
        column = s->origin_column + e->column;
    } else {
        line = s->origin_line + e->row - 1;
        column = s->origin_column + e->column + e->widget->elem_length + 1;
    }
    int rc = menu_window_open(name, std::max(line, 0), std::max(column, 0));
    // The mark is what char_submenus_close goes by, so it must not land on the parent when no
    // window opened.
    if (rc == 0 && model().current_screen != s)
        model().current_screen->flags |= uint32_t{SF_SUBMENU_WINDOW} | uint32_t{SF_MENU_MODE};
    return rc == 0 && model().current_screen != s ? 0 : -1;
}

void char_submenus_close()
{
    while (SCREEN_REC *s = model().current_screen) {
        if (!(s->flags & SF_SUBMENU_WINDOW) || s == cm().bar)
            break;
        // Stops when a close fails or leaves the same screen current, as the loop would otherwise
        // not end.
        if (screen_close_one(1) != 0 || model().current_screen == s)
            break;
    }
    window_state().submenu_count = 0;
}

// A detached bar is treated as lying under the bottom screen, so it is given for a screen with
// nothing below it or for an empty stack. During a run it is on the stack itself and null is
// returned.
SCREEN_REC *char_menu_bar_below(SCREEN_REC *screen)
{
    CharMenuState &st = cm();
    if (!st.bar || st.running || st.off_for_call || (screen && screen->below))
        return nullptr;
    return st.bar;
}

// Forgets the bar screen without closing it, and the reserved line goes back to 0 until
// menu_bar_lines_set is called; the installed mark alone survives.
void char_menu_reset()
{
    CharMenuState &st = cm();
    bool installed = st.installed;
    st = CharMenuState{};
    st.installed = installed;
}
