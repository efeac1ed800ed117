/*
 * menus.h - exported C interface of the menu system: loading menu scripts,
 * creating, changing, querying and deleting menus and items, installing
 * menus as bars and popups, and the last menu error.
 */
#ifndef KORV_MENUS_H
#define KORV_MENUS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Results of every menu call, kept for sm_menu_bar_error. */
enum {
    /* Success is zero and the failures are negative, so a test for a value below 0 catches every
       code in this list. */
    MNERR_OK = 0,
    MNERR_SCRIPT = -1,
    MNERR_EMPTY_SCOPE = -2,
    MNERR_NOT_SUPPORTED = -3,
    MNERR_MENU = -4,
    MNERR_ITEM = -5,
    MNERR_DATA = -6,
    MNERR_MALLOC = -7,
    MNERR_NULL = -8,
    MNERR_READ_ONLY = -9,
    MNERR_LOCATION = -10,
};

/* Locations of menu scripts; on install a mask of them. */
enum { MNL_APPLIC = 1, MNL_SCREEN = 2, MNL_FIELD = 4, MNL_ANY = 7 };

/* Scopes of installed menus. */
enum {
    /* Scopes are consecutive indexes, unlike the location bits above, and the numbers overlap with
       different meanings: 1 is MNS_SCREEN as a scope but MNL_APPLIC as a location, and 2 is
       MNS_SYSTEM here but MNL_SCREEN there. */
    MNS_APPLIC = 0,
    MNS_SCREEN = 1,
    MNS_SYSTEM = 2,
    MNS_FIELD = 3,
    MNS_OVERRIDE = 4,
    MNS_SCRN_POPUP = 5,
    /* The number of scopes, not a scope itself: valid values run from 0 to 5. A scope added to the
       list has to go before this one, and this value has to grow with it. */
    MNS_SCOPES = 6,
};

/* Item types. */
enum {
    MI_SEPARATOR = 1,
    MI_SUBMENU = 2,
    MI_ACTION_BTTN = 3,
    MI_TOGGLE_BTTN = 4,
    MT_WINDOWS_OPT = 11,
    MT_WINDOWS_LIST = 12,
    MT_EDIT_CUT = 21,
    MT_EDIT_DELETE = 22,
    MT_EDIT_PASTE = 23,
    MT_EDIT_SELECT = 24,
    MT_EDIT_COPY = 25,
    MT_EDIT_CLEAR = 26,
    MT_EDIT_SPECIAL = 27,
};

/* Menu properties. */
enum {
    /* Menu properties are numbered from 101 and item properties from 201, so the two sets do not
       collide. This lets an item property be passed to a menu call as a default for new items
       without being mistaken for a property of the menu. */
    MN_NAME = 101,
    MN_TITLE = 102,
    MN_TEAR = 103,
    MN_EXTERNAL = 104,
    MN_NUM_ITEMS = 105,
    MN_ENTRY_FNC = 111,
    MN_EXIT_FNC = 112,
};

/* Item properties (some also name a menu's defaults for new items). */
enum {
    MNI_NAME = 201,
    MNI_LABEL = 202,
    MNI_CONTROL = 203,
    MNI_ACCEL = 204,
    MNI_SHOW_ACCEL = 205,
    MNI_SEP_STYLE = 206,
    MNI_SUBMENU = 207,
    MNI_INDICATOR = 208,
    MNI_ACTIVE = 209,
    MNI_STAT_TEXT = 210,
    MNI_HELP_TAG = 211,
    MNI_IS_HELP = 212,
    MNI_MEMO = 213,
    MNI_TM_CLASS = 214,
    MNI_MNEMONIC = 215,
    MNI_TYPE = 216,
    MNI_ACCEL_ACTIVE = 217,
    MNI_RIGHT_2_LEFT = 218,
    MNI_DISPLAY_ON = 219,
    MNI_ORDER = 220,
    MNI_ACT_PIXMAP = 221,
    MNI_INACT_PIXMAP = 222,
    MNI_ARM_PIXMAP = 223,
    MNI_TOOL_TIP = 224,
    MNI_EXT_HELP_TAG = 225,
    MNI_HOT_PIXMAP = 226,
    MNI_BUTTON_LABEL = 227,
    MNI_TOOLBAR_NAME = 228,
};

/* Separator styles and where an item is displayed. */
enum {
    /* Styles are consecutive numbers held in the low four bits, so they cannot be combined with
       each other: SEP_DOUBLE | SEP_NOLINE is 1 | 2 = 3, which is SEP_SINGLE_DASHED. */
    SEP_SINGLE = 0,
    SEP_DOUBLE = 1,
    SEP_NOLINE = 2,
    SEP_SINGLE_DASHED = 3,
    SEP_DOUBLE_DASHED = 4,
    SEP_ETCHEDIN = 5,
    SEP_ETCHEDOUT = 6,
    SEP_ETCHEDIN_DASHED = 7,
    SEP_ETCHEDOUT_DASHED = 8,
    /* Extracts the style from a value that may also carry SEP_MENUBREAK. It leaves room for styles
       up to 15; a larger one would run into the menu-break bit. */
    SEP_TYPE_MASK = 15,
    /* A flag outside the style mask, to be or-ed onto a style: SEP_ETCHEDIN | SEP_MENUBREAK is 5 |
       16 = 21, from which 21 & 15 gives back 5 and 21 & 16 the flag. Comparing the whole value
       with a style fails once the flag is set. */
    SEP_MENUBREAK = 16,
};
/* The four choices are the values of one two-bit field, bits 14 and 15, not separate flags. Mask
   with 0xC000 and compare the result: testing only the 0x8000 bit of DISPLAY_BOTH would also match
   DISPLAY_TOOL. */
enum { DISPLAY_MENU = 0, DISPLAY_NEITHER = 0x4000, DISPLAY_BOTH = 0x8000, DISPLAY_TOOL = 0xC000 };

int sm_mnscript_load(int location, const char *script);
int sm_mnscript_unload(int location, const char *script);
int sm_menu_create(int location, const char *script, const char *menu);
/* One signature serves number and text properties alike, so it has both a value and a text
   argument; the property decides which of them matters. */
int sm_menu_change(int location, const char *script, const char *menu, int property, int value, const char *text);
/* The int returned is either the property or an error code, and the text getter has no room for a
   code at all. Where the result is ambiguous, sm_menu_bar_error tells whether the call succeeded. */
int sm_menu_get_int(int location, const char *script, const char *menu, int property);
char *sm_menu_get_str(int location, const char *script, const char *menu, int property);
int sm_menu_delete(int location, const char *script, const char *menu);

int sm_mnitem_create(int location, const char *script, const char *menu, int position, int type, const char *name);
/* Two different names are passed: item takes the place of the position and refers to an item of
   the menu, while name, after the type, belongs to the item being created. Both are strings, so
   swapping them compiles. */
int sm_n_mnitem_create(int location, const char *script, const char *menu, const char *item, int type,
                       const char *name);
int sm_mnitem_change(int location, const char *script, const char *menu, int position, int property, int value,
                     const char *text);
int sm_n_mnitem_change(int location, const char *script, const char *menu, const char *item, int property,
                       int value, const char *text);
int sm_mnitem_get_int(int location, const char *script, const char *menu, int position, int property);
int sm_n_mnitem_get_int(int location, const char *script, const char *menu, const char *item, int property);
char *sm_mnitem_get_str(int location, const char *script, const char *menu, int position, int property);
char *sm_n_mnitem_get_str(int location, const char *script, const char *menu, const char *item, int property);
int sm_mnitem_delete(int location, const char *script, const char *menu, int position);
int sm_n_mnitem_delete(int location, const char *script, const char *menu, const char *item);

/* The shorthands from here on drop two arguments of sm_mnitem_change: the ending of the name
   replaces the location, and _i_ or _s_ leaves just the number or just the text. Use the _i_ form
   for number properties such as MNI_SEP_STYLE and the _s_ form for text properties such as
   MNI_LABEL. */
int sm_mnitem_change_i_app(const char *script, const char *menu, int position, int property, int value);
int sm_mnitem_change_i_screen(const char *script, const char *menu, int position, int property, int value);
int sm_mnitem_change_i_field(const char *script, const char *menu, int position, int property, int value);
int sm_mnitem_change_i_any(const char *script, const char *menu, int position, int property, int value);
int sm_mnitem_change_s_app(const char *script, const char *menu, int position, int property, const char *text);
int sm_mnitem_change_s_screen(const char *script, const char *menu, int position, int property, const char *text);
int sm_mnitem_change_s_field(const char *script, const char *menu, int position, int property, const char *text);
int sm_mnitem_change_s_any(const char *script, const char *menu, int position, int property, const char *text);
int sm_n_mnitem_change_i_app(const char *script, const char *menu, const char *item, int property, int value);
int sm_n_mnitem_change_i_screen(const char *script, const char *menu, const char *item, int property, int value);
int sm_n_mnitem_change_i_field(const char *script, const char *menu, const char *item, int property, int value);
int sm_n_mnitem_change_i_any(const char *script, const char *menu, const char *item, int property, int value);
int sm_n_mnitem_change_s_app(const char *script, const char *menu, const char *item, int property, const char *text);
int sm_n_mnitem_change_s_screen(const char *script, const char *menu, const char *item, int property,
                                const char *text);
int sm_n_mnitem_change_s_field(const char *script, const char *menu, const char *item, int property,
                               const char *text);
int sm_n_mnitem_change_s_any(const char *script, const char *menu, const char *item, int property, const char *text);

/* Scope comes first, then the location mask; both are ints, so the compiler does not notice a
   swap. The mask may join several locations: MNL_SCREEN | MNL_FIELD is 2 | 4 = 6, and MNL_ANY is
   all three bits. */
int sm_menu_install(int scope, int location, const char *script, const char *menu);
int sm_menu_remove(int scope);
char *sm_inst_script(int scope);
/* Takes no argument because it reports the result kept from the last menu call. Read it before
   making another menu call, which puts its own result in that place. */
int sm_menu_bar_error(void);
int sm_popup_at_cur(void);

/* Installs the menu dispatcher. */
void sm_mncrinit6(void);

#ifdef __cplusplus
}
#endif

#endif
