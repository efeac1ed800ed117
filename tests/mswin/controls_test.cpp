/*
 * controls_test.cpp - every widget kind as its native control: class,
 * style, text, check and enabled states and position; buttons' default
 * state; option menus and combo boxes; list rows.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "buttonwin.h"
#include "combo.h"
#include "korv/bitop.h"
#include "korv/model/addin.h"
#include "listbox.h"
#include "mwfonts.h"
#include "widget_windows.h"

namespace {

using Controls = WidgetWindows;

// One screen holds a widget of each of nine kinds. A table then pairs every widget with the window
// class and style bits its control must have, so a further kind needs a widget above and a row
// below.
TEST_F(Controls, EveryWidgetKindGetsItsControl)
{
    ScreenBuilder &b = builder(20, 60);
    WIDGET_REC *label = b.widget(1, 1, 10, "label");
    label->widget_type = WT_LABEL;
    WIDGET_REC *text = b.widget(2, 1, 10, "text");
    text->widget_type = WT_TEXT;
    WIDGET_REC *button = b.widget(3, 1, 8, "button");
    button->widget_type = WT_BUTTON;
    WIDGET_REC *check = b.widget(4, 1, 8, "check");
    check->widget_type = WT_CHECK;
    WIDGET_REC *radio = b.widget(5, 1, 8, "radio");
    radio->widget_type = WT_RADIO;
    WIDGET_REC *option = b.widget(6, 1, 8, "option");
    option->widget_type = WT_OPTION;
    // A list of choices belongs to the option menu and the combo box. With two items the option
    // menu is expected to hold three rows at the end of the test.
    items(b, option, {"Cash", "30 days"});
    WIDGET_REC *combo = b.widget(7, 1, 8, "combo");
    combo->widget_type = WT_COMBO;
    items(b, combo, {"red", "green"});
    WIDGET_REC *list = b.widget(8, 1, 8, "list", 3);
    list->widget_type = WT_LIST;
    WIDGET_REC *slider = b.widget(12, 1, 8, "slider");
    slider->widget_type = WT_HSCALE;
    open(b);
    // type_mask picks the style bits that tell variants of one window class apart. The button
    // types are values and not single flags, so they are compared under the whole of BS_TYPEMASK.
    // For combo boxes the mask is 3, since CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST is 3, and
    // testing the bit of the first alone would match both. A mask of 0 reduces the comparison to 0
    // == 0, which leaves such a row with its class check.
    struct Row {
        WIDGET_REC *widget;
        const char *window_class;
        DWORD type_bits, type_mask;
    } const rows[] = {
        {label, "Static", 0, 0},
        {text, "VOSKAmultitext", 0, 0},
        {button, "Button", BS_OWNERDRAW, BS_TYPEMASK},
        {check, "Button", BS_CHECKBOX, BS_TYPEMASK},
        {radio, "Button", BS_RADIOBUTTON, BS_TYPEMASK},
        {option, "ComboBox", CBS_DROPDOWNLIST, 3},
        {combo, "ComboBox", CBS_DROPDOWN, 3},
        {list, "ListBox", 0, 0},
        {slider, "SLIDER", 0, 0},
    };
    for (const Row &r : rows) {
        HWND w = window(r.widget);
        // An assertion that ends the test, because the calls below need a real window.
        ASSERT_NE(w, nullptr) << r.window_class;
        // Windows treats class names without regard to letter case, so the comparison does too.
        EXPECT_STRCASEEQ(class_of(w).c_str(), r.window_class);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)) & r.type_mask, r.type_bits) << r.window_class;
        EXPECT_TRUE(IsWindowVisible(w)) << r.window_class;
        // The layout's position is kept in the widget record reached through the first element,
        // and the native window must sit at exactly that place.
        PI_WIDGET *pw = sm_pi_element_of_field(&r.widget->elements[0])->widget;
        int16_t x = 0, y = 0;
        ASSERT_EQ(sm_mw_window_pos(w, &x, &y), 0);
        EXPECT_EQ(x, pw->x) << r.window_class << ": placed where the layout put it";
        EXPECT_EQ(y, pw->y) << r.window_class;
    }
    EXPECT_EQ(window(list, 2), nullptr) << "a list shows all its rows in one window";
    EXPECT_EQ(SendMessageA(window(list), LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(window(option), CB_GETCOUNT, 0, 0), 3) << "two items and the empty value's row";
}

/* A TrueType face the display has; which ones depends on the machine. */
int CALLBACK first_truetype(const LOGFONTA *font, const TEXTMETRICA *, DWORD type, LPARAM data)
{
    // Bitmap and printer fonts are passed over, and so are the faces with a leading @, which are
    // the variants for vertical writing. A face with a hyphen would be split in the wrong place
    // later, because the font text joins face, size and weight with hyphens.
    if ((type & TRUETYPE_FONTTYPE) && font->lfFaceName[0] != '@' && !std::strchr(font->lfFaceName, '-')) {
        *reinterpret_cast<std::string *>(data) = font->lfFaceName;
        // Returning 0 ends the enumeration, so the first face that fits is the one kept; 1 asks
        // for the next. If none fits, the caller's string stays empty.
        return 0;
    }
    return 1;
}

// WM_GETFONT answers null for a control that uses the system font. The record then stays zeroed,
// with an empty face name and weight 0, and a comparison with a real face fails cleanly.
LOGFONTA font_of(HWND w)
{
    LOGFONTA f{};
    auto font = reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0));
    if (font)
        GetObjectA(font, sizeof f, &f);
    return f;
}

// Three widgets are compared: one naming a face that is installed, one naming a face that is not,
// and one naming none. The last supplies the screen's font, to which the second must fall back.
TEST_F(Controls, AWidgetThatNamesAnInstalledFontIsDrawnInIt)
{
    std::string face;
    HDC dc = GetDC(nullptr);
    // Without a family name the call goes through the faces the display has, one font of each,
    // until the callback returns 0.
    EnumFontFamiliesA(dc, nullptr, first_truetype, reinterpret_cast<LPARAM>(&face));
    ReleaseDC(nullptr, dc);
    ASSERT_FALSE(face.empty());
    ScreenBuilder &b = builder(20, 60);
    WIDGET_REC *own = b.widget(2, 1, 10, "own");
    own->widget_type = WT_TEXT;
    WIDGET_REC *missing = b.widget(3, 1, 10, "missing");
    missing->widget_type = WT_TEXT;
    WIDGET_REC *plain = b.widget(4, 1, 10, "plain");
    plain->widget_type = WT_BUTTON;
    // Face, size and weight in one text: a face called Arial would give "Arial-14-bold".
    std::string spec = face + "-14-bold";
    // Property 4 of the widget's extensions carries the font text. It is set before the screen is
    // opened, so that it is there when the control is made.
    ASSERT_EQ(addin_prop_set(&own->h.extensions, 4, 0, spec.data()), 0);
    char no_face[] = "No Such Face-10";
    ASSERT_EQ(addin_prop_set(&missing->h.extensions, 4, 0, no_face), 0);
    open(b);
    LOGFONTA f = font_of(window(own));
    EXPECT_EQ(std::string(f.lfFaceName), face);
    EXPECT_EQ(f.lfWeight, FW_BOLD);
    // The handle is used again after the screen is closed, but then merely as the key to look up
    // in the cache, not as a font to draw with.
    HFONT own_font = reinterpret_cast<HFONT>(SendMessageA(window(own), WM_GETFONT, 0, 0));
    EXPECT_EQ(mw_gdi_cache_count(MW_CACHE_FONT, own_font), 1) << "taken once from the shared cache";
    EXPECT_EQ(sm_mw_widget_font(MW_FONT_OF_ELEMENT, sm_pi_element_of_field(&own->elements[0])), own_font)
        << "the lookup answers the widget's own font first";
    // The button names no font, so this is the font a widget gets from its screen.
    HFONT plain_font = sm_mw_widget_font(MW_FONT_OF_ELEMENT, sm_pi_element_of_field(&plain->elements[0]));
    EXPECT_NE(plain_font, own_font);
    EXPECT_EQ(sm_mw_widget_font(MW_FONT_OF_ELEMENT, sm_pi_element_of_field(&missing->elements[0])), plain_font)
        << "a face that is not installed leaves the screen's font";
    // The screen is closed in the middle of the test because the release of the font is what the
    // last check is about. The flush comes before the count is read, so that pending work of the
    // close is done.
    sm_pi_screen_close(opened_.front(), 0);
    sm_pi_flush();
    // The closed screen is taken off the list of open ones.
    opened_.clear();
    EXPECT_EQ(mw_gdi_cache_count(MW_CACHE_FONT, own_font), 0) << "released with its widget";
}

// Captions and states are set on the fields, not on the controls. Each change is followed by a
// flush, and the native control is looked at after that.
TEST_F(Controls, ButtonsShowTheirCaptionsAndStates)
{
    ScreenBuilder &b = builder(20, 60);
    WIDGET_REC *button = b.widget(3, 1, 8, "button");
    button->widget_type = WT_BUTTON;
    WIDGET_REC *check = b.widget(4, 1, 8, "check");
    check->widget_type = WT_CHECK;
    SCREEN_REC *s = open(b);
    // Two leading blanks position the caption within the field; the control is expected to show
    // "Save" alone.
    ASSERT_EQ(sm_putfield(button->elements[0].field_no, "  Save"), 0);
    ASSERT_EQ(sm_putfield(check->elements[0].field_no, "Mail"), 0);
    sm_pi_flush();
    EXPECT_EQ(text_of(window(button)), "Save") << "the caption without the blanks that place it";
    EXPECT_EQ(text_of(window(check)), "Mail");
    EXPECT_EQ(SendMessageA(window(check), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Selecting the field is what checks the box: BM_GETCHECK goes from BST_UNCHECKED to
    // BST_CHECKED with no click sent to the window.
    sm_bitop(check->elements[0].field_no, BIT_SET, N_SELECTED);
    sm_pi_flush();
    EXPECT_EQ(SendMessageA(window(check), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(IsWindowEnabled(window(button)));
    sm_bitop(button->elements[0].field_no, BIT_SET, N_TPROTECT);
    sm_pi_flush();
    EXPECT_FALSE(IsWindowEnabled(window(button))) << "a button that cannot be entered is disabled";
    (void)s;
}

// Being the default makes a button one pixel larger on each side. The test guards against that
// growth being added again by a repeated call and against it staying when the state ends.
TEST_F(Controls, TheDefaultButtonGrowsOnceHoweverOftenItIsMadeDefault)
{
    // Assigning the whole word turns the other options off as well. It is done before the screen
    // is opened.
    core_flags().option_word = COREOPT_BIG_CONTROLS;
    ScreenBuilder &b = builder(20, 60);
    WIDGET_REC *button = b.widget(3, 1, 8, "button");
    button->widget_type = WT_BUTTON;
    open(b);
    HWND w = window(button);
    ASSERT_NE(w, nullptr);
    PI_ELEMENT *e = sm_pi_element_of_field(&button->elements[0]);
    // Turned off first, so that the rectangle measured next is the plain one whatever state the
    // opening left.
    mw_button_default(0, e);
    RECT before;
    GetWindowRect(w, &before);
    // Made default twice on purpose. If each call added to the current size, the width would have
    // grown by 4 and not by the 2 expected below.
    ASSERT_EQ(mw_button_default(1, e), 0);
    ASSERT_EQ(mw_button_default(1, e), 0);
    RECT after;
    GetWindowRect(w, &after);
    // A button from 10 to 90, for example, must end up from 9 to 91: its width goes from 80 to 82
    // and its left edge moves by 1.
    EXPECT_EQ(after.right - after.left, before.right - before.left + 2);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + 2);
    EXPECT_EQ(after.left, before.left - 1);
    ASSERT_EQ(mw_button_default(0, e), 0);
    GetWindowRect(w, &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left) << "and back once it stops being the default";
}

// The menu has three items of its own. A value that is not among them takes one extra row at the
// top, which makes four rows however many such values follow one another.
TEST_F(Controls, AnOptionMenuShowsAValueOutsideItsListInATemporaryFirstRow)
{
    ScreenBuilder &b = builder(20, 60);
    WIDGET_REC *option = b.widget(6, 1, 8, "terms");
    option->widget_type = WT_OPTION;
    items(b, option, {"Cash", "30 days", "60 days"});
    open(b);
    HWND w = window(option);
    MW_WIDGET *mw = rec(option);
    ASSERT_NE(w, nullptr);
    // The text comes padded as a field's content would. The row must hold "Weekly", be row 0 and
    // be the selected one.
    sm_mw_combo_set_text(mw, "Weekly  ");
    EXPECT_EQ(SendMessageA(w, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(row_text(w, 0), "Weekly") << "trailing blanks are not part of the value";
    EXPECT_EQ(SendMessageA(w, CB_GETCURSEL, 0, 0), 0);
    // A second foreign value takes over the row of the first. Had it been added, the count would
    // be 5.
    sm_mw_combo_set_text(mw, "Monthly");
    EXPECT_EQ(SendMessageA(w, CB_GETCOUNT, 0, 0), 4) << "one temporary row, replaced";
    EXPECT_EQ(row_text(w, 0), "Monthly");
    // This value is one of the items. The row is found through the selection and not by a fixed
    // number, since a temporary row above would shift the items by one.
    sm_mw_combo_set_text(mw, "60 days");
    EXPECT_EQ(row_text(w, SendMessageA(w, CB_GETCURSEL, 0, 0)), "60 days");
    // The 1 forces the load, which brings the menu back to its three items.
    sm_mw_combo_rows_load(mw, 1);
    EXPECT_EQ(SendMessageA(w, CB_GETCOUNT, 0, 0), 3) << "the next forced load drops the temporary row";
}

TEST_F(Controls, OptionsAreMatchedWithTheirLetterCase)
{
    ScreenBuilder &b = builder(20, 60);
    WIDGET_REC *option = b.widget(6, 1, 8, "codes");
    option->widget_type = WT_OPTION;
    // The items differ in letter case alone. CB_FINDSTRINGEXACT ignores case, so its answer could
    // not tell these three apart.
    items(b, option, {"abc", "ABC", "Abc"});
    open(b);
    HWND w = window(option);
    ASSERT_NE(w, nullptr);
    for (const char *text : {"ABC", "Abc", "abc"}) {
        // The number of the row is not compared with a fixed one. Its text is read back instead,
        // which holds for any order of the rows.
        int row = mw_combo_find_exact(w, text);
        ASSERT_GE(row, 0) << text;
        EXPECT_EQ(row_text(w, row), text) << "the row of that exact text";
    }
    EXPECT_EQ(mw_combo_find_exact(w, "aBC"), -1) << "no row in that letter case";
    // Setting the value must follow the same rule as the search and select "ABC", not one of its
    // two look-alikes.
    sm_mw_combo_set_text(rec(option), "ABC");
    EXPECT_EQ(row_text(w, SendMessageA(w, CB_GETCURSEL, 0, 0)), "ABC");
}

TEST_F(Controls, AnEditableComboReplacesOnlyWhatDiffers)
{
    ScreenBuilder &b = builder(20, 60);
    WIDGET_REC *combo = b.widget(7, 1, 20, "combo");
    combo->widget_type = WT_COMBO;
    items(b, combo, {"red", "green"});
    open(b);
    MW_WIDGET *mw = rec(combo);
    ASSERT_NE(mw, nullptr);
    // The meaning of kind_data depends on the widget's kind: here it is the combo's record, while
    // the list tests below read it as MW_LIST_STATE. The cast is right only for a widget of the
    // matching type.
    auto *kd = static_cast<MW_COMBO_DATA *>(mw->kind_data);
    ASSERT_NE(kd, nullptr);
    ASSERT_NE(kd->edit, nullptr) << "the combo's edit child is found";
    // Old text and caret are placed directly in the edit child, to have a known start: the caret
    // sits after "Os".
    SetWindowTextA(kd->edit, "Oslo harbour");
    SendMessageA(kd->edit, EM_SETSEL, 2, 2);
    // The first 12 characters are the same as the old text, then " west" is new and three blanks
    // pad it to the field's 20. Setting the whole window text would send the caret back to 0,
    // which the check on the selection would show.
    sm_mw_combo_edit_text(mw, "Oslo harbour west   ");
    EXPECT_EQ(text_of(kd->edit), "Oslo harbour west") << "blanks past the old text are padding";
    DWORD start = 0, end = 0;
    // EM_GETSEL writes both ends of the selection through the pointers; for a bare caret they are
    // equal.
    SendMessageA(kd->edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 2u) << "the caret stays where it was";
    // Here the texts differ in the middle and the new one is shorter: "harbour" gives way to
    // "port" between the same beginning and the same " west".
    sm_mw_combo_edit_text(mw, "Oslo port west");
    EXPECT_EQ(text_of(kd->edit), "Oslo port west");
}

TEST_F(Controls, ListRowsFollowTheOccurrences)
{
    ScreenBuilder &b = builder(20, 60);
    WIDGET_REC *list = b.widget(2, 1, 8, "tags", 4);
    list->widget_type = WT_LIST;
    open(b);
    MW_WIDGET *mw = rec(list);
    HWND w = window(list);
    ASSERT_NE(w, nullptr);
    // The list's own row count, which must move together with the count in the native list box.
    auto *st = static_cast<MW_LIST_STATE *>(mw->kind_data);
    ASSERT_EQ(st->total, 4);
    EXPECT_EQ(SendMessageA(w, LB_GETCOUNT, 0, 0), 4);
    // The count is signed: negative takes rows away, positive adds them. With no data in the list,
    // 4 and -2 leave 2 rows.
    ASSERT_EQ(sm_mw_list_rows(mw, -2, 1, nullptr), 0);
    EXPECT_EQ(SendMessageA(w, LB_GETCOUNT, 0, 0), 2) << "an empty list keeps total plus count rows";
    EXPECT_EQ(st->total, 2);
    // From here the list holds data, so the calls below go the other way: rows are really inserted
    // and deleted.
    ASSERT_EQ(sm_putfield(list->elements[0].field_no, "first"), 0);
    // Positions count from 1 here, whereas list box rows count from 0. Position 1 is therefore
    // read back as row 0.
    ASSERT_EQ(sm_mw_list_rows(mw, 1, 1, "new   "), 0);
    EXPECT_EQ(SendMessageA(w, LB_GETCOUNT, 0, 0), 3);
    // LB_GETTEXT is given no buffer size, so the array must be longer than any row text used here.
    char row[32] = "";
    SendMessageA(w, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(row));
    EXPECT_STREQ(row, "new") << "inserted at its position without trailing blanks";
    ASSERT_EQ(sm_mw_list_rows(mw, -1, 1, nullptr), 0);
    EXPECT_EQ(SendMessageA(w, LB_GETCOUNT, 0, 0), 2) << "a list with data deletes the row";
    // This call counts rows from 0, unlike sm_mw_list_rows: 1 is the second row, as it is for
    // LB_GETTEXT.
    sm_mw_list_row_text(mw, 1, "second  ");
    SendMessageA(w, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(row));
    EXPECT_STREQ(row, "second");
}

TEST_F(Controls, AListWithoutASelectionGroupSelectsSeveralRows)
{
    ScreenBuilder &b = builder(20, 60);
    WIDGET_REC *list = b.widget(2, 1, 8, "tags", 4);
    list->widget_type = WT_LIST;
    open(b);
    HWND w = window(list);
    MW_WIDGET *mw = rec(list);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & LBS_MULTIPLESEL);
    // Both selections must stand side by side. In a list box for a single choice the second would
    // replace the first.
    sm_mw_list_select(mw, 0, 1);
    sm_mw_list_select(mw, 2, 1);
    PI_LIST_SELECTION r{sm_pi_element_of_field(&list->elements[0]), 0, nullptr, 0};
    // Operation 0 fills the record with the selected rows, numbered from 1: list box rows 0 and 2
    // come back as 1 and 3.
    mw_list_selection(0, &r);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.items[0], 1);
    EXPECT_EQ(r.items[1], 3) << "rows from 1";
    // Operation 1 ends the use of the record and leaves it empty, so items must not be read after
    // it.
    mw_list_selection(1, &r);
    EXPECT_EQ(r.items, nullptr);
    EXPECT_EQ(r.count, 0);
}

// Suspensions are counted in depth, and the region exists as long as the count is above 0. The
// test goes through depths 1, 2, 1 and 0.
TEST_F(Controls, NestedSuspensionsRepaintOnceAtTheLastResume)
{
    ScreenBuilder &b = builder(20, 60);
    WIDGET_REC *list = b.widget(2, 1, 8, "tags", 4);
    list->widget_type = WT_LIST;
    open(b);
    MW_WIDGET *mw = rec(list);
    auto *st = static_cast<MW_LIST_STATE *>(mw->kind_data);
    sm_mw_list_suspend(1, mw);
    sm_mw_list_suspend(1, mw);
    EXPECT_EQ(st->depth, 2);
    ASSERT_NE(st->region, nullptr);
    // While the list is suspended, rows to be repainted are gathered in the region instead of
    // being handed to the window.
    sm_mw_list_invalidate_rows(mw->window, st, 0, 1);
    sm_mw_list_suspend(0, mw);
    EXPECT_NE(st->region, nullptr) << "still collecting";
    sm_mw_list_suspend(0, mw);
    EXPECT_EQ(st->region, nullptr);
    EXPECT_EQ(st->depth, 0);
    RECT update{};
    // GetUpdateRect only looks: it does not validate the area, and FALSE keeps it from erasing the
    // background.
    EXPECT_TRUE(GetUpdateRect(mw->window, &update, FALSE)) << "the collected rows wait to be painted";
    // One resume too many must leave the depth at 0. At -1 the next suspension would bring it to 0
    // and count as none.
    sm_mw_list_suspend(0, mw);
    EXPECT_EQ(st->depth, 0) << "a resume without a suspension changes nothing";
}

TEST_F(Controls, ListItemTextsKeepTheSignificantPartOfEachItem)
{
    ScreenBuilder &b = builder(20, 60);
    WIDGET_REC *list = b.widget(2, 1, 6, "tags");
    list->widget_type = WT_LIST;
    open(b);
    PI_ELEMENT *e = sm_pi_element_of_field(&list->elements[0]);
    ASSERT_EQ(sm_putfield(list->elements[0].field_no, "  ab  "), 0);
    // The left-justified round has to come first, because the flag set for the second is not taken
    // back.
    for (bool right : {false, true}) {
        if (right)
            list->elements[0].flags[2] |= FB2_RTJUST;
        int length = 0, count = 0;
        char *buffer = nullptr;
        ASSERT_EQ(sm_mw_list_item_texts(e, &length, &count, &buffer), 0);
        // The length is the field's width of 6, not that of the text kept, which is 4.
        EXPECT_EQ(length, 6);
        EXPECT_EQ(count, 1);
        // Blanks are dropped on the side away from the justification. "  ab  " keeps its leading
        // blanks when left-justified and its trailing ones when right-justified.
        EXPECT_STREQ(buffer, right ? "ab  " : "  ab");
        // The buffer belongs to the caller and each round gets its own, so it is freed inside the
        // loop.
        std::free(buffer);
    }
}

} // namespace
