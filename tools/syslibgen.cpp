/*
 * syslibgen.cpp - builds a system screen library from screen descriptions:
 *
 *   syslibgen <library> <screen.json>...
 *
 * Each description names the screen, its size, and its boxes, text regions
 * and widgets (name, row, column, length, elements; "type": "activex" with
 * its "class_id" and stored "ax_properties" texts; "type": "button" and a
 * label for push buttons; "type": "option" and "items", a list of texts,
 * for an option menu, "combo" the same for a combo box; "list_rows", the
 * rows its list shows at a time, 0 or absent for all). A widget may
 * also have "digits" (only digits may be typed), "yes_no" (a yes/no field),
 * "protected" (shown only: the cursor never goes there), "word_wrap" (one
 * text wrapped over its elements, with a "maximum"), "null_text" (the
 * text it shows while it is empty),
 * "entry_function" (the field function run when the cursor enters it),
 * "attribute" (a list of display attribute names: a colour BLACK ... WHITE,
 * and BLANK, REVERSE, UNDERLN, BLINK, HILIGHT, STANDOUT, DIM),
 * "maximum" (a scrolling
 * array of that many occurrences), "shift" (the field holds that many
 * characters, shifting within its length), "validation" (the name of its validation
 * function or QPL procedure), "help" (the help screen the HELP key opens
 * there), "online_help" (the online-help topic the HELP key shows in the
 * book browser), "java_tag" (the name of its Java handler class, for the handler
 * factory), "control" (a push button's control string), "double_click"
 * (the control string a double click on it runs) and "return_key" (the key
 * a menu item returns when chosen: a key name such as "CLWIN", or "PF1"..
 * "PF24", "SPF1".."SPF24", which makes the widget a menu item); a
 * screen's own
 * "help" is opened where its field has none. "sync_groups" lists
 * synchronised-scrolling groups, each a "name" and its "members" (names of scrolling arrays with the same number of
 * elements), which then scroll as the rows of one table. "type": "list"
 * makes a list box whose "items" are its elements' texts, "check" a
 * check box labelled by its "text"; "groups" lists
 * selection groups, each a "name", its "members", a "kind" ("check":
 * any number chosen, "one": a single choice, "zero_or_one": one or none)
 * and an optional "entry_function" (its group function run when the cursor
 * enters the group). The screen's "entry_function" and
 * "exit_function" name the screen's functions; "title" is the text on
 * the top border of its window. "border": true
 * draws a border round the screen when it is a window. "keys" binds logical
 * keys by name ("EXIT", "SPGD", "APP3" ...) to control strings on the screen
 * (its key table: {"EXIT": "^leave"}), or function keys ("PF9"). A box may have a "name" and may be a "chart" (add_chart). The screen's QPL text is "qpl" (a text or a list of lines) or
 * "qpl_file" (a file beside the description). The screens are built through
 * the engine's own creation calls, written with its screen-file writer and
 * stored as members of a new version-8 library.
 *
 * A report definition adds "areas", "reports" and widgets' "report"
 * settings (tools/syslibreport.cpp says how). A region may carry a
 * "font": {"name": "Helvetica", "size": 14 (points), "bold", "italic",
 * "underline": true or false}; what it leaves out it takes from its area
 * and screen. A screen, box, region, widget and area may carry "gui":
 * its positions as the platform lays it out in pixels (add-in values by
 * name, syslibreport.h); a screen with a "cell_height" is laid out so.
 *
 * Table views and links: "table_views" lists table views, each a "name",
 * its "members" (widget names) and "properties"; a widget of "type": "link"
 * joins two table views. The screen, a table view and a widget may carry
 * "properties": the transaction manager's stored properties by name, each
 * a text or a list of texts ({"table": "orders", "primary_key": ["id"]}).
 *
 * Grids: "grids" lists grid widgets, each with its frame ("top", "left",
 * "bottom", "right"), "rows" (data rows shown), "maximum" (occurrences),
 * "row_titles" (0 none, 1 numbers), "column_titles" (0 none, 1 numbers,
 * 2 letters, 3 the members' titles), "column_separators" and
 * "column_move_resize" (true or false) and its "members" (widget names,
 * the columns from the left); a "row_entry_function" runs as the cursor
 * comes into a row. A member is a "type": "text" widget with
 * one element; it may have a "title" (its column heading) and "click":
 * "sort" (a click on its heading sorts the grid by it).
 *
 * Decks: "decks" lists boxes ("top", "left", "bottom", "right") that
 * stack "cards", each a "card" (the name of a "type": "card" widget, whose
 * element is the card's tab) and its "members" (names of the widgets shown
 * while that card is on top). A card widget may name its "card_entry"
 * function (a tab-card function or QPL procedure).
 *
 * Splitters: "splitters" lists the splitters of the screen, the first
 * the top-level one, each with a "name", "rows", "columns", optional
 * "row_heights" and "column_widths" (length texts, from the first) and
 * its "panes" row by row, each with a "name" and either a "form" (the
 * screen shown in it) or a "splitter" (the name of a nested one).
 *
 * A description with "menus" is a menu script instead: each menu has a
 * "name", a "title" and "items"; an item has a "name", a "type" ("action",
 * "toggle", "submenu", "separator"), and may have a "label", a "mnemonic"
 * (index into the label), an "accel" ("PF1".."PF24", "SPF1".."SPF24" or a
 * key number), a "control" string, a "submenu" name, a "status" line
 * text, "active": false and "help": true (the help item of a menu bar),
 * "display" ("menu", "both", "toolbar", "neither": where it shows), and
 * for the toolbar a "button_label", a "tool_tip" and a "pixmap".
 * The script is built through the engine's own menu calls and written with
 * its menu script writer.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "korv/model/build.h"
#include "korv/props/chartdesc.h"
#include "korv/executive/menus.h"
#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"
#include "korv/foundation/vofile.h"
#include "korv/model/arrays.h"
#include "korv/model/containers.h"
#include "korv/model/edits.h"
#include "korv/model/fieldset.h"
#include "korv/model/nameindex.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/scrollkeys.h"
#include "korv/model/syncgroups.h"
#include "korv/pi/splitter.h"
#include "korv/props/grid.h"
#include "korv/tm/tmpropnames.h"
#include "korv/model/scrfile.h"
#include "korv/winstack/stackcells.h"
#include "syslibreport.h"
#include "menustate.h"
#include "volib.h"
#include "volib8.h"
#include "volibmem.h"
#include "vomem.h"

using nlohmann::json;

namespace {

enum { DEFAULT_ATTRIBUTE = 7 };
/* Edit types: a widget's validation and entry functions, its online-help
   topic, its Java tag, a card's entry function. */
enum { FIELD_FUNCTION = 7, FIELD_ENTRY_FUNCTION = 37, EXTERNAL_HELP_EDIT = 71, JAVA_TAG_EDIT = 109, CARD_ENTRY_EDIT = 105,
       ROW_ENTRY_FUNCTION = 94 };
/* Character filter of an element's first flag byte: digits only. */
enum { FILTER_DIGITS = 1, KIND_YES_NO = 2 };
/* The second flag byte of a word-wrapped element. */
enum : uint8_t { FB1_WORD_WRAPPED = 0x40 };
/* Protection in an element's third flag byte: from entry and tabbing. */
enum { PROTECT_ENTRY_TAB = 0x03 };
/* Border style of a screen: a border is drawn. */
enum { BORDER_ON = 0x80 };
/* Widget type of a link between table views; the longest value text of a
   stored transaction-manager property (its item length is one byte). */
enum { WT_LINK = 21, TM_ITEM_TEXT_LIMIT = 251 };
/* An edit item holds at most 255 bytes with its two-byte head: QPL text
   goes in pieces well below that. */
enum { EDIT_HEAD = 2, QPL_PIECE = 200 };

void fail(const std::string &what) { throw std::runtime_error(what); }

/* A display attribute from its names: a colour replaces white, the others
   are added. */
int attribute_of(const json &names)
{
    static const std::map<std::string, int> colours = {{"BLACK", 0}, {"BLUE", 1},    {"GREEN", 2}, {"CYAN", 3},
                                                       {"RED", 4},   {"MAGENTA", 5}, {"YELLOW", 6}, {"WHITE", 7}};
    static const std::map<std::string, int> effects = {{"BLANK", 8}, {"REVERSE", 16}, {"UNDERLN", 32},   {"BLINK", 64},
                                                       {"HILIGHT", 128}, {"STANDOUT", 2048}, {"DIM", 4096}};
    enum { COLOUR_BITS = 7 };
    int attribute = DEFAULT_ATTRIBUTE;
    for (const json &n : names) {
        std::string name = n.get<std::string>();
        if (auto c = colours.find(name); c != colours.end())
            attribute = (attribute & ~COLOUR_BITS) | c->second;
        else if (auto e = effects.find(name); e != effects.end())
            attribute |= e->second;
        else
            fail("unknown attribute " + name);
    }
    return attribute;
}

int number(const json &j, const char *key, int dflt = -1)
{
    if (!j.contains(key)) {
        if (dflt < 0)
            fail(std::string("missing \"") + key + "\"");
        return dflt;
    }
    return j.at(key).get<int>();
}

/* Option menus: their type, the drop-down source edit (kind 2: the item
   edits) and the item edits. */
enum { WT_OPTION_MENU = 8, WT_COMBO_BOX = 12, DROP_DOWN_EDIT = 87, DROP_DOWN_ITEMS = 2, ITEM_EDIT = 26 };
/* List boxes; selection groups: one choice, check marks. */
enum { WT_CHECK_BOX = 7, WT_LIST_BOX = 9, GROUP_ONE = 1, GROUP_CHECK = 4, GROUP_ZERO_OR_ONE = 0x10 };
/* Edit types of a screen's entry and exit functions. */
enum { SCREEN_EXIT_FUNCTION = 7, SCREEN_ENTRY_FUNCTION = 37, TITLE_EDIT = 36 };
/* Grid columns: single-line text widgets with a heading (edit 92) and a
   click action (edit 113, 1: sort). */
enum { WT_SINGLE_LINE = 2, COLUMN_TITLE_EDIT = 92, CLICK_ACTION_EDIT = 113, CLICK_SORT = 1 };
/* An ActiveX control: its class identifier and stored property texts are
   add-in edits (type 62) under index bytes 72 and 74. */
enum { WT_ACTIVEX = 20, ADDIN_EDIT = 62, AX_CLASS_INDEX = 72, AX_PROPS_INDEX = 74 };
/* A widget's double-click control string. */
enum { DOUBLE_CLICK_EDIT = 101 };
/* The key a menu item returns when it is chosen (16 bits, high byte first). */
enum { RETURN_KEY_EDIT = 39 };

int key_code(const std::string &name);
int accel_key(const json &a);

WIDGET_REC *add_widget(SCREEN_REC *screen, const json &w)
{
    WIDGET_SPEC spec{};
    spec.elements = number(w, "elements", 1);
    spec.row = number(w, "row");
    spec.column = number(w, "column");
    spec.line_step = spec.elements > 1 ? 1 : 0;
    spec.elem_length = number(w, "length");
    spec.attribute = w.contains("attribute") ? attribute_of(w.at("attribute")) : DEFAULT_ATTRIBUTE;
    if (w.value("digits", false))
        spec.flags[0] = FILTER_DIGITS;
    if (w.value("yes_no", false))
        spec.flags[0] = KIND_YES_NO;
    /* One text over the elements, broken into lines where words end. */
    if (w.value("word_wrap", false))
        spec.flags[1] |= FB1_WORD_WRAPPED;
    if (w.value("protected", false))
        spec.flags[2] = PROTECT_ENTRY_TAB;
    /* A menu item: chosen rather than typed into. */
    if (w.contains("return_key"))
        spec.flags[1] = FB1_MENU;
    WIDGET_REC *widget = widget_build(screen, spec);
    if (!widget)
        fail("widget_build");
    /* The field table grows by the widget's elements. */
    int old = screen->field_count;
    size_t bytes = sizeof(FIELD_REC *) * static_cast<size_t>(old + spec.elements);
    auto *table = static_cast<FIELD_REC **>(sm_fmalloc(bytes));
    if (!table)
        fail("out of memory");
    std::memset(table, 0, bytes);
    if (old)
        std::memcpy(table, screen->fields, sizeof(FIELD_REC *) * static_cast<size_t>(old));
    sm_ffree(screen->fields);
    screen->fields = table;
    screen->field_count = old + spec.elements;
    std::vector<int> numbers;
    for (int i = 0; i < spec.elements; ++i)
        numbers.push_back(old + 1 + i);
    if (widget_enter_fields(screen, widget, numbers.data()) != 0)
        fail("widget_enter_fields");
    if (w.value("type", "") == "button")
        widget->widget_type = WT_PUSH_BUTTON;
    if (w.value("type", "") == "link")
        widget->widget_type = WT_LINK;
    if (w.value("type", "") == "check")
        widget->widget_type = WT_CHECK_BOX;
    if (w.value("type", "") == "list") {
        /* A list box: its items are the texts of its elements. */
        widget->widget_type = WT_LIST_BOX;
        int n = 0;
        for (const json &item : w.value("items", json::array())) {
            if (n >= widget->elem_count)
                fail("more list items than elements");
            std::string text = item.get<std::string>();
            std::memcpy(widget->elements[n++].text, text.data(), std::min(text.size(), size_t(spec.elem_length)));
        }
    }
    if (w.value("type", "") == "text")
        widget->widget_type = WT_SINGLE_LINE;
    if (w.value("type", "") == "card")
        widget->widget_type = WT_CONTAINER;
    if (w.value("type", "") == "activex") {
        widget->widget_type = WT_ACTIVEX;
        std::string clsid = w.value("class_id", "");
        if (clsid.empty() ||
            edit_put_item(obj_ext_chain(widget), ADDIN_EDIT, AX_CLASS_INDEX, 1, clsid.c_str(), clsid.size() + 1) != 0)
            fail("ActiveX class identifier");
        int n = 1;
        for (const json &p : w.value("ax_properties", json::array())) {
            std::string text = p.get<std::string>();
            if (edit_put_item(obj_ext_chain(widget), ADDIN_EDIT, AX_PROPS_INDEX, n++, text.c_str(), text.size() + 1) != 0)
                fail("ActiveX property " + text);
        }
    }
    if (w.contains("card_entry") &&
        edit_put_text(obj_ext_chain(widget), CARD_ENTRY_EDIT, w.at("card_entry").get<std::string>().c_str()) != 0)
        fail("card entry function");
    if (w.contains("title") && edit_put_text(obj_ext_chain(widget), COLUMN_TITLE_EDIT,
                                             w.at("title").get<std::string>().c_str()) != 0)
        fail("column title");
    if (w.contains("double_click") && edit_put_text(obj_ext_chain(widget), DOUBLE_CLICK_EDIT,
                                                    w.at("double_click").get<std::string>().c_str()) != 0)
        fail("double-click control");
    if (w.value("click", "") == "sort") {
        uint8_t sort = CLICK_SORT;
        if (edit_put(obj_ext_chain(widget), CLICK_ACTION_EDIT, &sort, 1) != 0)
            fail("click action");
    }
    if (w.value("type", "") == "option" || w.value("type", "") == "combo") {
        /* An option menu (or a combo box, whose text may also be typed)
           whose items are its own item edits. */
        widget->widget_type = w.value("type", "") == "combo" ? WT_COMBO_BOX : WT_OPTION_MENU;
        int rows = w.value("list_rows", 0);
        if (rows < 0 || rows > 255)
            fail("list_rows outside 0..255");
        const char source[] = {DROP_DOWN_ITEMS, static_cast<char>(rows), 0};
        if (edit_put(obj_ext_chain(widget), DROP_DOWN_EDIT, source, sizeof source) != 0)
            fail("drop-down source");
        int n = 1;
        for (const json &item : w.value("items", json::array())) {
            std::string text = item.get<std::string>();
            if (edit_put_nth(obj_ext_chain(widget), ITEM_EDIT, n++, text.c_str(), text.size() + 1) != 0)
                fail("option item " + text);
        }
    }
    if (w.contains("text")) {
        /* The label is the element's initial text, blank-padded as built. */
        std::string label = w.at("text").get<std::string>();
        if (!widget->elements->text)
            fail("element without text");
        std::memcpy(widget->elements->text, label.data(), std::min(label.size(), size_t(spec.elem_length)));
    }
    if (w.contains("name") && edit_put_text(obj_ext_chain(widget), NAMED, w.at("name").get<std::string>().c_str()) != 0)
        fail("edit_put_text");
    if (w.contains("return_key")) {
        std::string name = w.at("return_key").get<std::string>();
        bool function_key = name.rfind("PF", 0) == 0 || name.rfind("SPF", 0) == 0;
        int key = function_key ? accel_key(w.at("return_key")) : key_code(name);
        const unsigned char bytes[] = {static_cast<unsigned char>(key >> 8), static_cast<unsigned char>(key & 0xFF)};
        if (edit_put(obj_ext_chain(widget), RETURN_KEY_EDIT, bytes, sizeof bytes) != 0)
            fail("return key");
    }
    if (w.contains("validation") &&
        edit_put_text(obj_ext_chain(widget), FIELD_FUNCTION, w.at("validation").get<std::string>().c_str()) != 0)
        fail("validation function");
    if (w.contains("entry_function") &&
        edit_put_text(obj_ext_chain(widget), FIELD_ENTRY_FUNCTION, w.at("entry_function").get<std::string>().c_str()) != 0)
        fail("entry function");
    if (w.contains("help") && edit_put_text(obj_ext_chain(widget), HELPSCR, w.at("help").get<std::string>().c_str()) != 0)
        fail("help screen");
    if (w.contains("online_help") &&
        edit_put_text(obj_ext_chain(widget), EXTERNAL_HELP_EDIT, w.at("online_help").get<std::string>().c_str()) != 0)
        fail("online help topic");
    /* the null edit's flag "n": the text is shown once, not repeated */
    if (w.contains("null_text") &&
        edit_put_text(obj_ext_chain(widget), NULLFLD, ("n" + w.at("null_text").get<std::string>()).c_str()) != 0)
        fail("null text");
    if (w.contains("java_tag") &&
        edit_put_text(obj_ext_chain(widget), JAVA_TAG_EDIT, w.at("java_tag").get<std::string>().c_str()) != 0)
        fail("Java tag");
    if (w.contains("shift") && widget_field_modify(widget, FD_SHLENG, number(w, "shift")) != 0)
        fail("shift");
    if (w.contains("maximum")) {
        int maximum = number(w, "maximum");
        /* The page keys move by a page less the row kept in view. */
        int increment = std::max(spec.elements - 1, 1);
        ARRAY_INFO *info =
            maximum >= spec.elements ? array_info_attach(widget, maximum, 0, static_cast<uint8_t>(increment)) : nullptr;
        /* Storage, as a screen read from a file gets it when it opens. */
        if (!info || array_scroll_init(info) != 0)
            fail("maximum");
    }
    if (w.contains("control")) {
        OCC_PROP_STORE *store = occ_prop_store_new(widget, PR_CONTROL_STRING);
        if (!store || occ_prop_put(store, 1, w.at("control").get<std::string>().c_str()) != 0)
            fail("control string");
    }
    return widget;
}

/* The transaction manager's stored properties as '<' items, appended to
   the object's edit list in the order given. */
void add_tm_properties(EXT_BLOCK **chain, const json &props, const std::string &owner)
{
    for (auto it = props.begin(); it != props.end(); ++it) {
        int number = tm_stored_number(it.key().c_str());
        if (number < 0)
            fail(owner + ": no stored property " + it.key());
        std::vector<std::string> values;
        if (it.value().is_array())
            for (const json &v : it.value())
                values.push_back(v.get<std::string>());
        else
            values.push_back(it.value().get<std::string>());
        for (const std::string &v : values) {
            if (v.empty() || v.size() > TM_ITEM_TEXT_LIMIT)
                fail(owner + ": property " + it.key() + " must hold 1 to 251 characters");
            const edit_item *old = edits_list_find(chain);
            size_t size = edits_list_size(old);
            std::vector<edit_item> list(old, old + size - 1);
            list.push_back(static_cast<edit_item>(v.size() + 4));
            list.push_back('<');
            list.push_back(static_cast<edit_item>(number));
            list.insert(list.end(), v.begin(), v.end());
            list.push_back(0);
            list.push_back(0);
            if (edit_list_set(chain, list.data(), list.size()) != 0)
                fail(owner + ": out of memory");
        }
    }
}

void add_table_view(SCREEN_REC *screen, const json &t, const std::map<std::string, WIDGET_REC *> &widgets)
{
    std::string name = t.at("name").get<std::string>();
    std::vector<WIDGET_REC *> members;
    for (const json &m : t.at("members")) {
        auto found = widgets.find(m.get<std::string>());
        if (found == widgets.end())
            fail("table view " + name + ": no widget " + m.get<std::string>());
        members.push_back(found->second);
    }
    TVIEW_REC *tv = tview_create(screen, members.data(), static_cast<int>(members.size()));
    if (!tv || edit_put_text(obj_ext_chain(tv), NAMED, name.c_str()) != 0)
        fail("table view " + name);
    if (t.contains("properties"))
        add_tm_properties(obj_ext_chain(tv), t.at("properties"), "table view " + name);
}

void add_selection_group(SCREEN_REC *screen, const json &g, const std::map<std::string, WIDGET_REC *> &widgets)
{
    std::string name = g.at("name").get<std::string>();
    std::vector<WIDGET_REC *> members;
    for (const json &m : g.at("members")) {
        auto found = widgets.find(m.get<std::string>());
        if (found == widgets.end())
            fail("group " + name + ": no widget " + m.get<std::string>());
        members.push_back(found->second);
    }
    std::string kind = g.value("kind", "check");
    if (kind != "check" && kind != "one" && kind != "zero_or_one")
        fail("group " + name + ": kind is \"check\", \"one\" or \"zero_or_one\"");
    int flags = kind == "one" ? GROUP_ONE : kind == "zero_or_one" ? GROUP_ONE | GROUP_ZERO_OR_ONE : GROUP_CHECK;
    GROUP_REC *group = group_create(screen, static_cast<uint8_t>(flags), members.data(), static_cast<int>(members.size()));
    if (!group || edit_put_text(obj_ext_chain(group), NAMED, name.c_str()) != 0)
        fail("group " + name);
    if (g.contains("entry_function") &&
        edit_put_text(obj_ext_chain(group), FIELD_ENTRY_FUNCTION, g.at("entry_function").get<std::string>().c_str()) != 0)
        fail("group " + name + ": entry function");
}

WIDGET_REC *named_widget(const std::map<std::string, WIDGET_REC *> &widgets, const json &name, const char *what)
{
    auto found = widgets.find(name.get<std::string>());
    if (found == widgets.end())
        fail(std::string(what) + ": no widget " + name.get<std::string>());
    return found->second;
}

/* Font edits: 98 the name, 99 the size in tenths of a point, 100 the
   style word (two bits each for bold, italic, underline: 1 on, 2 off). */
void add_font(EXT_BLOCK **chain, const json &f)
{
    enum { FONT_NAME_EDIT = 98, FONT_SIZE_EDIT = 99, FONT_STYLE_EDIT = 100 };
    if (f.contains("name") && edit_put_text(chain, FONT_NAME_EDIT, f.at("name").get<std::string>().c_str()) != 0)
        fail("font name");
    if (f.contains("size")) {
        int tenths = static_cast<int>(f.at("size").get<double>() * 10 + 0.5);
        unsigned char size[2] = {static_cast<unsigned char>(tenths >> 8), static_cast<unsigned char>(tenths)};
        if (edit_put(chain, FONT_SIZE_EDIT, size, sizeof size) != 0)
            fail("font size");
    }
    unsigned style = 0;
    const char *names[] = {"bold", "italic", "underline"};
    for (int i = 0; i < 3; ++i)
        if (f.contains(names[i]))
            style |= (f.at(names[i]).get<bool>() ? 1u : 2u) << (2 * i);
    if (style) {
        unsigned char word[4] = {0, 0, static_cast<unsigned char>(style >> 8), static_cast<unsigned char>(style)};
        if (edit_put(chain, FONT_STYLE_EDIT, word, sizeof word) != 0)
            fail("font style");
    }
}

void add_deck(SCREEN_REC *screen, const json &d, const std::map<std::string, WIDGET_REC *> &widgets)
{
    BOX_REC *box = box_new(screen, number(d, "top"), number(d, "left"), number(d, "bottom"), number(d, "right"),
                           DEFAULT_ATTRIBUTE);
    if (!box)
        fail("deck box");
    /* a deck, not a drawn box: the kind goes by the first flag that matches */
    box->box_flags = (box->box_flags & ~uint32_t{BX_BOX}) | BX_CONTAINER;
    for (const json &c : d.value("cards", json::array())) {
        WIDGET_REC *card = named_widget(widgets, c.at("card"), "deck");
        if (card->widget_type != WT_CONTAINER || card_attach(box, card, -1) < 0)
            fail("card " + c.at("card").get<std::string>());
        for (const json &m : c.value("members", json::array()))
            if (container_member_attach(nullptr, card, nullptr, named_widget(widgets, m, "card")) != 0)
                fail("card member " + m.get<std::string>());
    }
    container_layout(box);
}

void add_grid(SCREEN_REC *screen, const json &d, const std::map<std::string, WIDGET_REC *> &widgets)
{
    BOX_REC *box = box_new(screen, number(d, "top"), number(d, "left"), number(d, "bottom"), number(d, "right"),
                           DEFAULT_ATTRIBUTE);
    if (!box)
        fail("grid box");
    /* a grid, not a drawn box: the kind goes by the first flag that matches */
    box->box_flags = (box->box_flags & ~uint32_t{BX_BOX}) | BX_GRID;
    if (grid_ext_create(box) != 0)
        fail("grid record");
    GRID_EXT *g = grid_ext_of(box);
    g->row_titles = number(d, "row_titles", 0);
    g->column_titles = number(d, "column_titles", 0);
    g->column_separators = d.value("column_separators", false) ? 1 : 0;
    g->column_move_resize = d.value("column_move_resize", false) ? 1 : 0;
    g->max_occ = number(d, "maximum", g->max_occ);
    g->rows = number(d, "rows", g->rows);
    g->scroll_inc = g->rows > 1 ? g->rows - 1 : 1;
    if (d.contains("row_entry_function") &&
        edit_put_text(obj_ext_chain(box), ROW_ENTRY_FUNCTION, d.at("row_entry_function").get<std::string>().c_str()) != 0)
        fail("grid row entry function");
    grid_layout_columns(box);
    for (const json &m : d.at("members")) {
        auto found = widgets.find(m.get<std::string>());
        if (found == widgets.end())
            fail("grid: no widget " + m.get<std::string>());
        if (grid_member_set(box, found->second, -1) != 0)
            fail("grid member " + m.get<std::string>());
    }
    screen_fields_rebuild(screen);
    if (grid_resize(box, g->rows, g->width) != 0)
        fail("grid size");
}

void add_sync_group(SCREEN_REC *screen, const json &g, const std::map<std::string, WIDGET_REC *> &widgets)
{
    std::string name = g.at("name").get<std::string>();
    SYNC_REC *group = sync_group_new_named(screen, name.c_str());
    if (!group)
        fail("sync group " + name);
    for (const json &m : g.at("members")) {
        std::string member = m.get<std::string>();
        auto found = widgets.find(member);
        if (found == widgets.end())
            fail("sync group " + name + ": no widget " + member);
        if (!widget_array(found->second) || sync_group_add_array(group, found->second) != 0)
            fail("sync group " + name + ": " + member + " is no scrolling array of the group's rows");
    }
}

/* The screen's QPL text as its source-line records: one edit item a line,
   the text and its NUL, as the QPL reader takes them. */
void put_qpl(SCREEN_REC *screen, const std::string &text)
{
    std::vector<edit_item> items;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        if (end - at > QPL_PIECE)
            fail("QPL line longer than " + std::to_string(QPL_PIECE));
        items.push_back(static_cast<edit_item>(end - at + 1 + EDIT_HEAD));
        items.push_back(QPLTEXT);
        items.insert(items.end(), text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(end));
        items.push_back(0);
        at = end + 1;
    }
    items.push_back(0);
    if (edit_replace(obj_ext_chain(screen), QPLTEXT, items.data()) != 0)
        fail("QPL text");
}

std::string qpl_text(const json &d, const std::string &source)
{
    std::string text;
    if (d.contains("qpl_file")) {
        std::string dir = source.substr(0, source.find_last_of('/') + 1);
        std::ifstream in(dir + d.at("qpl_file").get<std::string>());
        if (!in)
            fail("cannot read " + d.at("qpl_file").get<std::string>());
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (d.contains("qpl") && d.at("qpl").is_array()) {
        for (const json &line : d.at("qpl"))
            text += line.get<std::string>() + "\n";
    } else if (d.contains("qpl")) {
        text = d.at("qpl").get<std::string>();
    }
    return text;
}

/* The named logical keys from 256 on, in code order; 304 has no name. */
const char *const key_names[] = {
    "CLWIN", "SYSMN", "CLAPP", "EXIT",  "XMIT",  "HELP",  "FHLP",  "CSHLP", "BKSP",  "TAB",   "NL",    "BACK",
    "HOME",  "NCARD", "DELE",  "INS",   "LP",    "FERA",  "CLR",   "SPGU",  "SPGD",  "PCARD", "LSHF",  "RSHF",
    "LARR",  "RARR",  "DARR",  "UARR",  "LWRD",  "RWRD",  "REFR",  "EMOH",  "INSL",  "DELL",  "ZOOM",  "SFTS",
    "MTGL",  "VWPT",  "MOUS",  "MNBR",  "CYCL",  "DBUG",  "WMODE", "WTAB",  "WNL",   "ITSEL", "BOLN",  "EOLN",
    "",      "MDBL",  "OPTDN", "BOFD",  "EOFD",  "ADDM",  "EXT",   "EXTD",  "EXTU",  "EXTL",  "EXTR",  "EXTWL",
    "EXTWR", "EXTLB", "EXTLE", "EXTPU", "EXTPD", "EXTFB", "EXTFE", "SLWRD", "SLALL"};
enum { FIRST_NAMED_KEY = 256, KEY_TABLE_RECORD = 32, SERVICE_WRITE_KEYS = 1 };

enum { KEY_APP = 0x4002, APP_KEYS = 63 };

int key_code(const std::string &name)
{
    for (size_t i = 0; i < std::size(key_names); ++i)
        if (*key_names[i] && name == key_names[i])
            return FIRST_NAMED_KEY + static_cast<int>(i);
    /* application keys: "APP1".."APP63" */
    if (name.rfind("APP", 0) == 0 && name.size() > 3 && name.size() <= 5 &&
        name.find_first_not_of("0123456789", 3) == std::string::npos) {
        int n = std::stoi(name.substr(3));
        if (n >= 1 && n <= APP_KEYS)
            return KEY_APP + (n ^ 32) * 256;
    }
    fail("unknown key " + name);
    return 0;
}

/* The key tables of the screens being written: keys and control strings. */
std::map<SCREEN_REC *, std::vector<std::pair<int, std::string>>> &key_tables()
{
    static std::map<SCREEN_REC *, std::vector<std::pair<int, std::string>>> tables;
    return tables;
}

/* The screen file's key table (record 32): the keys, big-endian 16 bits
   each, then for each a length byte counting itself and the control string
   with its NUL. The engine's executive reads it when the screen opens. */
int key_table_write(int operation, void *data)
{
    auto *req = static_cast<SECTION_REQ *>(data);
    auto found = key_tables().find(req->screen);
    if (operation != SERVICE_WRITE_KEYS || found == key_tables().end() || found->second.empty())
        return 0;
    std::vector<unsigned char> bytes;
    for (const auto &[key, text] : found->second) {
        bytes.push_back(static_cast<unsigned char>(key >> 8));
        bytes.push_back(static_cast<unsigned char>(key & 0xFF));
    }
    for (const auto &[key, text] : found->second) {
        bytes.push_back(static_cast<unsigned char>(text.size() + 2));
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    REC_HEADER h{};
    h.type = KEY_TABLE_RECORD;
    h.short_form = 1;
    h.count = static_cast<uint16_t>(found->second.size());
    int32_t n = static_cast<int32_t>(bytes.size());
    if (record_begin(req->stream, &h) != 0 || vofile_write(req->stream, bytes.data(), n) != n)
        return -1;
    return record_end(req->stream, &h) == 0 ? 0 : -1;
}

void add_keys(SCREEN_REC *screen, const json &keys)
{
    auto &table = key_tables()[screen];
    for (const auto &[name, control] : keys.items()) {
        std::string text = control.get<std::string>();
        if (text.empty() || text.size() > 250)
            fail("control string of " + name);
        bool function_key = name.rfind("PF", 0) == 0 || name.rfind("SPF", 0) == 0;
        table.emplace_back(function_key ? accel_key(json(name)) : key_code(name), text);
    }
}

struct ScreenGuard {
    SCREEN_REC *screen;
    ~ScreenGuard()
    {
        if (screen)
            key_tables().erase(screen);
        screen_free(screen);
    }
};

/* A chart area: its "type" ("pie", "bar", "xy" or "high_low"), "title",
   "values" (a source per series: a field's name or "=" and a list),
   "labels" (the categories' source), "legend" (a text per series),
   "colors" (a colour number per series on screens, 4 red, 128 more bright),
   "three_d" (true: drawn in depth), "data_values" ("in" or "out": each
   series' values written inside or beyond its bars), "second_axis" (the
   numbers of the series scaled on the second y axis, from 1) and "axes"
   (add_axis). */
void add_axis(CHART_DESC *d, int axis, const json &a)
{
    auto text = [&](char ***vector, const char *key) {
        if (a.contains(key) && text_vector_set(vector, axis, a.at(key).get<std::string>().c_str()) != 0)
            fail("chart axis");
    };
    auto kept = [&](int16_t **vector, const char *key, const std::map<std::string, int> &values) {
        if (!a.contains(key))
            return;
        auto v = values.find(a.at(key).get<std::string>());
        if (v == values.end() || short_vector_set(vector, axis, v->second) != 0)
            fail(std::string("chart axis ") + key);
    };
    text(&d->axis_label, "title");
    text(&d->axis_minimum, "min");
    text(&d->axis_maximum, "max");
    text(&d->tick_major_increment, "major");
    text(&d->tick_minor_increment, "minor");
    text(&d->tick_width, "tick_width");
    text(&d->tick_label_source, "tick_labels");
    kept(&d->axis_label_location, "title_at", {{"along", 69}, {"level", 70}, {"end", 71}});
    kept(&d->axis_scale, "scale", {{"linear", 72}, {"log", 73}});
    kept(&d->axis_location, "at", {{"edge", 75}, {"opposite", 76}, {"zero", 77}, {"none", 78}});
    kept(&d->tick_style, "ticks", {{"none", 79}, {"in", 80}, {"out", 81}, {"both", 82}});
    kept(&d->tick_grid_style, "grid", {{"none", 83}, {"solid", 84}, {"dashed", 85}, {"dotted", 86}});
}

void add_chart(BOX_REC *box, const json &c)
{
    chart_fields_init();
    model().cells.chart_data_write = chart_desc_write;
    model().cells.chart_release = chart_block_release;
    /* a chart, not a drawn box: the kind goes by the first flag that matches */
    box->box_flags = (box->box_flags & ~uint32_t{BX_BOX}) | BX_CHART;
    if (chart_desc_read(box, nullptr, 0, 1) != 0)
        fail("chart");
    CHART_DESC *d = chart_desc_of(box);
    const std::map<std::string, int> types = {{"pie", CT_PIE}, {"bar", CT_BAR}, {"xy", CT_XY}, {"high_low", CT_HIGH_LOW}};
    auto type = types.find(c.value("type", std::string("bar")));
    if (type == types.end())
        fail("chart type");
    d->chart_type = static_cast<int16_t>(type->second);
    if (c.contains("title")) {
        std::free(d->title);
        d->title = strdup(c.at("title").get<std::string>().c_str());
    }
    int i = 0;
    for (const json &v : c.value("values", json::array()))
        if (text_vector_set(&d->value_source, i++, v.get<std::string>().c_str()) != 0)
            fail("chart values");
    i = 0;
    for (const json &k : c.value("colors", json::array()))
        if (short_vector_set(&d->data_basic_color, i++, static_cast<int16_t>(k.get<int>())) != 0)
            fail("chart colors");
    i = 0;
    for (const json &l : c.value("legend", json::array()))
        if (text_vector_set(&d->legend, i++, l.get<std::string>().c_str()) != 0)
            fail("chart legend");
    if (c.contains("labels") && text_vector_set(&d->tick_label_source, 0, c.at("labels").get<std::string>().c_str()) != 0)
        fail("chart labels");
    if (c.value("three_d", false))
        d->chart_3d = KEPT_3D_YES;
    if (c.contains("data_values")) {
        const std::map<std::string, int> where = {{"in", KEPT_VALUES_IN}, {"out", KEPT_VALUES_OUT}};
        auto w = where.find(c.at("data_values").get<std::string>());
        if (w == where.end())
            fail("chart data values");
        size_t count = std::max<size_t>(1, c.value("values", json::array()).size());
        for (size_t series = 0; series < count; ++series)
            if (short_vector_set(&d->data_value_location, static_cast<int>(series), w->second) != 0)
                fail("chart data values");
    }
    for (const json &n : c.value("second_axis", json::array()))
        if (n.get<int>() < 1 || short_vector_set(&d->y_axis, n.get<int>() - 1, 65) != 0)
            fail("chart second axis");
    const std::map<std::string, int> axes = {{"x", 0}, {"y1", 1}, {"y2", 2}};
    const json all_axes = c.value("axes", json::object());
    for (const auto &[name, a] : all_axes.items()) {
        auto axis = axes.find(name);
        if (axis == axes.end())
            fail("chart axis name");
        add_axis(d, axis->second, a);
    }
}

void add_splitter(SCREEN_REC *screen, const json &d)
{
    SPLITTER_REC *s = split_add(screen, number(d, "rows"), number(d, "columns"));
    if (!s)
        fail("splitter of " + std::to_string(number(d, "rows")) + " x " + std::to_string(number(d, "columns")));
    auto text = [](void *object, int type, int index, const std::string &value) {
        if (edit_put_indexed(obj_ext_chain(object), type, index, value.c_str(), 0) != 0)
            fail("splitter edit " + value);
    };
    if (d.contains("name") && edit_put_text(obj_ext_chain(s), NAMED, d.at("name").get<std::string>().c_str()) != 0)
        fail("splitter name");
    int index = 0;
    for (const json &h : d.value("row_heights", json::array()))
        text(s, SPLIT_ED_ROW_HEIGHT, index++, h.get<std::string>());
    index = 0;
    for (const json &w : d.value("column_widths", json::array()))
        text(s, SPLIT_ED_COL_WIDTH, index++, w.get<std::string>());
    const json panes = d.value("panes", json::array());
    if (panes.size() > static_cast<size_t>(s->rows * s->columns))
        fail("more panes than the splitter has");
    index = 0;
    for (const json &p : panes) {
        PANE_REC *pane = split_pane(s, index / s->columns, index % s->columns);
        ++index;
        if (p.contains("name") && edit_put_text(obj_ext_chain(pane), NAMED, p.at("name").get<std::string>().c_str()) != 0)
            fail("pane name");
        if (p.contains("form"))
            text(pane, SPLIT_ED_FORM, 0, p.at("form").get<std::string>());
        else if (p.contains("splitter"))
            text(pane, SPLIT_ED_FORM, SPLIT_FORM_NESTED, p.at("splitter").get<std::string>());
    }
}

SCREEN_REC *build(const json &d, const std::string &source)
{
    SCREEN_REC *screen = screen_new(number(d, "lines"), number(d, "columns"));
    if (!screen)
        fail("screen_new");
    ScreenGuard guard{screen};
    screen->attribute = DEFAULT_ATTRIBUTE;
    if (d.value("border", false)) {
        /* Drawn in the screen's colours: an attribute of 0 is black on
           black, a frame no one sees on a dark terminal. */
        screen->border_style |= BORDER_ON;
        screen->border_attribute = DEFAULT_ATTRIBUTE;
    }
    if (d.contains("gui"))
        gui_positions_add(obj_ext_chain(screen), d.at("gui"));
    for (const json &b : d.value("boxes", json::array())) {
        BOX_REC *box = box_new(screen, number(b, "top"), number(b, "left"), number(b, "bottom"), number(b, "right"),
                               DEFAULT_ATTRIBUTE);
        if (!box)
            fail("box_new");
        if (b.contains("name") && edit_put_text(obj_ext_chain(box), NAMED, b.at("name").get<std::string>().c_str()) != 0)
            fail("box name");
        if (b.contains("chart"))
            add_chart(box, b.at("chart"));
        if (b.contains("gui"))
            gui_positions_add(obj_ext_chain(box), b.at("gui"));
    }
    for (const json &r : d.value("regions", json::array())) {
        std::string text = r.at("text").get<std::string>();
        REGION_REC *region = region_new(screen, number(r, "row"), number(r, "column"), static_cast<int>(text.size()),
                                        DEFAULT_ATTRIBUTE, text.c_str());
        if (!region)
            fail("region_new");
        if (r.contains("font"))
            add_font(obj_ext_chain(region), r.at("font"));
        if (r.contains("gui"))
            gui_positions_add(obj_ext_chain(region), r.at("gui"));
    }
    std::map<std::string, WIDGET_REC *> widgets;
    for (const json &w : d.value("widgets", json::array())) {
        WIDGET_REC *widget = add_widget(screen, w);
        if (w.contains("gui"))
            gui_positions_add(obj_ext_chain(widget), w.at("gui"));
        if (w.contains("name"))
            widgets[w.at("name").get<std::string>()] = widget;
    }
    for (const json &g : d.value("sync_groups", json::array()))
        add_sync_group(screen, g, widgets);
    for (const json &g : d.value("groups", json::array()))
        add_selection_group(screen, g, widgets);
    for (const json &deck : d.value("decks", json::array()))
        add_deck(screen, deck, widgets);
    if (d.contains("title") && edit_put_text(obj_ext_chain(screen), TITLE_EDIT, d.at("title").get<std::string>().c_str()) != 0)
        fail("title");
    if (d.contains("entry_function") &&
        edit_put_text(obj_ext_chain(screen), SCREEN_ENTRY_FUNCTION, d.at("entry_function").get<std::string>().c_str()) != 0)
        fail("entry function");
    if (d.contains("exit_function") &&
        edit_put_text(obj_ext_chain(screen), SCREEN_EXIT_FUNCTION, d.at("exit_function").get<std::string>().c_str()) != 0)
        fail("exit function");
    for (const json &g : d.value("grids", json::array()))
        add_grid(screen, g, widgets);
    for (const json &sp : d.value("splitters", json::array()))
        add_splitter(screen, sp);
    for (const json &w : d.value("widgets", json::array()))
        if (w.contains("report"))
            report_settings_add(widgets.at(w.at("name").get<std::string>()), w.at("report"));
    if (d.contains("areas"))
        report_markers_add(screen, d.at("areas"));
    if (d.contains("reports"))
        report_structure_add(screen, d.at("reports"));
    for (const json &w : d.value("widgets", json::array()))
        if (w.contains("properties"))
            add_tm_properties(obj_ext_chain(widgets.at(w.at("name").get<std::string>())), w.at("properties"),
                              "widget " + w.at("name").get<std::string>());
    for (const json &t : d.value("table_views", json::array()))
        add_table_view(screen, t, widgets);
    if (d.contains("properties"))
        add_tm_properties(obj_ext_chain(screen), d.at("properties"), "screen");
    if (std::string text = qpl_text(d, source); !text.empty())
        put_qpl(screen, text);
    if (d.contains("keys"))
        add_keys(screen, d.at("keys"));
    if (d.contains("help") && edit_put_text(obj_ext_chain(screen), HELPSCR, d.at("help").get<std::string>().c_str()) != 0)
        fail("help screen");
    screen_name_index_build(screen);
    guard.screen = nullptr;
    return screen;
}

enum { KEY_PF = 0x6001, KEY_SPF = 0x4001, FUNCTION_KEYS = 24 };

int accel_key(const json &a)
{
    if (a.is_number())
        return a.get<int>();
    std::string text = a.get<std::string>();
    int base = text.rfind("SPF", 0) == 0 ? KEY_SPF : text.rfind("PF", 0) == 0 ? KEY_PF : 0;
    std::string digits = text.substr(base == KEY_SPF ? 3 : 2);
    int n = base && !digits.empty() && digits.size() <= 2 && std::isdigit(static_cast<unsigned char>(digits[0]))
                ? std::stoi(digits)
                : 0;
    if (n < 1 || n > FUNCTION_KEYS)
        fail("unknown accelerator " + text);
    return base + n * 256;
}

int item_type(const std::string &type)
{
    if (type == "separator")
        return MI_SEPARATOR;
    if (type == "submenu")
        return MI_SUBMENU;
    if (type == "action")
        return MI_ACTION_BTTN;
    if (type == "toggle")
        return MI_TOGGLE_BTTN;
    fail("unknown item type " + type);
    return 0;
}

/* Where an item shows: "menu", "both" (and on the toolbar), "toolbar"
   or "neither". */
int display_on(const json &v)
{
    std::string w = v.get<std::string>();
    if (w == "menu")
        return DISPLAY_MENU;
    if (w == "both")
        return DISPLAY_BOTH;
    if (w == "toolbar")
        return DISPLAY_TOOL;
    if (w == "neither")
        return DISPLAY_NEITHER;
    fail("unknown display " + w);
    return 0;
}

void menu_check(int rc, const std::string &what)
{
    if (rc != 0)
        fail(what + " (" + std::to_string(rc) + ")");
}

void add_menu(const char *script, const json &m)
{
    std::string menu = m.at("name").get<std::string>();
    const char *name = menu.c_str();
    menu_check(sm_menu_create(MNL_APPLIC, script, name), "menu " + menu);
    if (m.contains("title"))
        menu_check(sm_menu_change(MNL_APPLIC, script, name, MN_TITLE, 0, m.at("title").get<std::string>().c_str()),
                   "title of " + menu);
    for (const json &i : m.value("items", json::array())) {
        std::string item = i.at("name").get<std::string>();
        const char *n = item.c_str();
        menu_check(sm_mnitem_create(MNL_APPLIC, script, name, -1, item_type(i.at("type").get<std::string>()), n),
                   "item " + item);
        auto text = [&](const char *key, int property) {
            if (i.contains(key))
                menu_check(sm_n_mnitem_change(MNL_APPLIC, script, name, n, property, 0,
                                              i.at(key).get<std::string>().c_str()),
                           std::string(key) + " of " + item);
        };
        auto integer = [&](const char *key, int property, int value) {
            if (i.contains(key))
                menu_check(sm_n_mnitem_change(MNL_APPLIC, script, name, n, property, value, nullptr),
                           std::string(key) + " of " + item);
        };
        text("label", MNI_LABEL);
        text("control", MNI_CONTROL);
        text("submenu", MNI_SUBMENU);
        text("status", MNI_STAT_TEXT);
        integer("mnemonic", MNI_MNEMONIC, i.value("mnemonic", -1));
        integer("accel", MNI_ACCEL, i.contains("accel") ? accel_key(i.at("accel")) : 0);
        integer("active", MNI_ACTIVE, i.value("active", true) ? 1 : 0);
        integer("help", MNI_IS_HELP, i.value("help", false) ? 1 : 0);
        integer("display", MNI_DISPLAY_ON, i.contains("display") ? display_on(i.at("display")) : 0);
        text("tool_tip", MNI_TOOL_TIP);
        text("button_label", MNI_BUTTON_LABEL);
        text("pixmap", MNI_ACT_PIXMAP);
    }
}

/* A menu script built in the application location and written to memory. */
QFILE *build_menus(const json &d, const std::string &name)
{
    sm_mncrinit6();
    for (const json &m : d.at("menus"))
        add_menu(name.c_str(), m);
    QFILE *memory = cfile_memory_create();
    if (!memory)
        fail("cfile_memory_create");
    int written = menu_script_write(memory, menu_state().app_scripts);
    sm_mnscript_unload(MNL_APPLIC, nullptr);
    if (written != 0) {
        vofile_close(memory, 1);
        fail("cannot write the menu script");
    }
    return memory;
}

void store(QLIB *lib, const std::string &source)
{
    std::ifstream in(source);
    if (!in)
        fail("cannot read " + source);
    json d = json::parse(in);
    std::string name = d.at("name").get<std::string>();
    if (d.contains("menus")) {
        QFILE *memory = build_menus(d, name);
        if (vofile_seek(memory, 0, 0) != 0 || volib_member_store(lib, name.c_str(), memory) != 0) {
            vofile_close(memory, 1);
            fail("cannot store " + name);
        }
        vofile_close(memory, 0);
        return;
    }
    SCREEN_REC *screen = build(d, source);
    QFILE *memory = cfile_memory_create();
    if (!memory)
        fail("cfile_memory_create");
    int written = screen_file_write(screen, memory, 0);
    key_tables().erase(screen);
    screen_free(screen);
    if (written != 0 || vofile_seek(memory, 0, 0) != 0 || volib_member_store(lib, name.c_str(), memory) != 0) {
        vofile_close(memory, 1);
        fail("cannot store " + name);
    }
    vofile_close(memory, 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: syslibgen <library> <screen.json>...\n");
        return 2;
    }
    std::remove(argv[1]);
    /* Grids: their settings and columns too; their rows reshape the
       member columns. */
    model().cells.grid_release = grid_blocks_release;
    stack_cells().box_area_read = grid_area_read;
    model().cells.box_area_write = grid_area_write;
    fieldset_cells().is_grid_column = widget_is_grid_column;
    fieldset_cells().grid_relayout = grid_column_relayout;
    fieldset_cells().grid_column_order = grid_column_order_compare;
    sync_cells().grid_of_column = grid_of_column;
    sync_cells().grid_row_capacity = grid_row_capacity;
    sync_cells().grid_sync_apply = grid_sync_apply;
    scroll_key_cells().grid_cell_columns = grid_cell_columns;
    grid_row_cells().current_cell = grid_cell_entered;
    grid_row_cells().row_shift = grid_occ_shift;
    /* Splitters are written as their records. */
    sm_split_hook_install();
    /* Key tables are the executive's section of a screen file. */
    model().exec_service_hook = key_table_write;
    volib_state().user_name = [] { return static_cast<const char *>("korv"); };
    LIB_ERROR error{};
    QLIB *lib = volib_open(argv[1], VOM_WRITE | VOM_CREATE, &error);
    if (!lib) {
        std::fprintf(stderr, "syslibgen: cannot create %s (%d)\n", argv[1], error.code);
        return 1;
    }
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        try {
            store(lib, argv[i]);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "syslibgen: %s: %s\n", argv[i], e.what());
            status = 1;
        }
    }
    volib_close(lib);
    if (status)
        std::remove(argv[1]);
    return status;
}
