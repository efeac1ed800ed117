/*
 * screen.h - the records of an open screen: the common object head, the
 * screen, widgets with their onscreen elements, field groups, table views,
 * text regions and boxes, and the tagged extension blocks chained off every
 * object. Plain records; the owner frees them through screen_obj_free.
 */
#ifndef KORV_SCREEN_H
#define KORV_SCREEN_H

#include <cstddef>
#include <cstdint>

struct EXT_BLOCK;
struct SCREEN_REC;
struct NAME_INDEX;

/* Object kinds: the first word of every object. */
enum {
    OBJ_SCREEN = 0,
    OBJ_GROUP = 1,
    OBJ_WIDGET = 2,
    OBJ_REGION = 3,
    OBJ_BOX = 4,
    OBJ_TVIEW = 6,
    OBJ_SYNC = 8,
};

struct OBJ_HEADER {
    int32_t obj_kind;
    EXT_BLOCK *extensions;
    SCREEN_REC *owner;
};

struct EXT_BLOCK {
    int16_t tag;
    EXT_BLOCK *next;
    /* payload follows */
};

/* Size of a block head; a block's size counts its head and its payload. */
constexpr size_t EXT_HEAD = sizeof(EXT_BLOCK);

inline unsigned char *ext_payload(EXT_BLOCK *block)
{
    return reinterpret_cast<unsigned char *>(block) + EXT_HEAD;
}
template <class T> T *ext_data(EXT_BLOCK *block)
{
    return reinterpret_cast<T *>(ext_payload(block));
}

/* Extension tags. */
enum {
    EXT_PLATFORM = 4,
    EXT_PLATFORM_BLOCK = 6,
    EXT_MENU = 9,
    EXT_GRID = 14,
    EXT_CHART = 15,
    EXT_SYNC_LIST = 16,
    EXT_REPORT = 17,
    EXT_MENU_REQUEST = 18,
    EXT_KEPT_RECORDS = 19,
    EXT_MEMBER_LIST = 20,
    EXT_WATCHERS = 21,
    EXT_CONTAINER_DATA = 22,
    EXT_OCC_PROPS = 25,
    EXT_FONT_CACHE = 26,
    EXT_JAVA = 27,
    EXT_TP_SERVICE = 28,
    EXT_SPLITTER = 30,
    EXT_SPLITTER_PANE = 31,
    EXT_SHIFT = 256,
    EXT_ARRAY = 257,
    EXT_GROUP_MEMBER = 258,
    EXT_EDITS = 259,
    EXT_TVIEW = 261,
    EXT_ITEM_LIST = 262,
    EXT_GRID_COLUMN = 263,
    EXT_WIDGET_OPTION = 264,
    EXT_CONTAINER_LINK = 266,
};

struct FIELD_REC;
struct WIDGET_REC;
struct GROUP_REC;
struct TVIEW_REC;
struct REGION_REC;
struct BOX_REC;

struct SCREEN_REC {
    OBJ_HEADER h;
    char *name;
    uint8_t vp_top, vp_left, vp_bottom, vp_right;
    uint8_t lines, columns;
    uint8_t cursor_line, cursor_column;
    int16_t origin_line, origin_column;
    uint8_t size_unit; /* SU_ value; kept in memory only, 0 counts as cells */
    int32_t field_count;
    int32_t group_count;
    FIELD_REC **fields;
    GROUP_REC **groups;
    FIELD_REC *cur_field;
    GROUP_REC *cur_group;
    uint32_t flags;
    uint8_t border_style;
    uint32_t attribute;
    uint32_t border_attribute;
    int32_t name_index_state;
    NAME_INDEX *name_index;
    void *ctrl_table;
    uint32_t select_state;
    void *qpl_module;
    void *text_setting;
    int32_t screen_id;
    int32_t sibling_id;
    SCREEN_REC *below, *above;
    int32_t cur_field_no;
    int32_t entry_record[5];
    REGION_REC *regions;
    BOX_REC *boxes;
    int32_t default_button, default_button_occ;
    int32_t cancel_button, cancel_button_occ;
    uint8_t layout_mode;
    WIDGET_REC *remembered_widget;
};

/* Size units of a screen. */
enum { SU_CELLS = 1, SU_PIXELS = 3 };

/* Screen flags this layer sets or tests. */
enum : uint32_t {
    SF_FORM = 1,
    SF_MENU_MODE = 2,
    SF_FONTS_TAKEN = 0x80000000, /* the report writer took fonts of its objects */
    SF_NEW = 256,
    SF_HEADER_OPTIONS = 0xF2000,
    SF_NO_RESIZE = 0x10000,
    SF_FIELDS_CHANGED = 0x100000,
    SF_FULL_REFRESH = 0x200000,
    SF_REPORT = 0x10000000,
    SF_CONTAINERS = 0x20000000,
};

struct FIELD_REC {
    uint8_t row, column;
    uint32_t base_attribute;
    char *text;
    uint8_t flags[4];
    int32_t field_no;
    uint32_t attribute;
    uint32_t attr_override;
    WIDGET_REC *widget;
};

/* Flag-byte bits this layer touches. */
enum {
    FB0_VALIDED = 0x20,
    FB0_MDT = 0x40,
    FB1_MENU = 0x01,
    FB1_UNNAMED = 0x80,
    FB2_SELECTED = 0x10,
    FB2_RTJUST = 0x40,
    FB3_CHANGED = 0x10,
    FB3_ATTR_VALID = 0x40,
};

struct WIDGET_REC {
    OBJ_HEADER h;
    FIELD_REC *elements;
    uint16_t ext_bits;
    uint8_t elem_length;
    uint8_t elem_count;
    uint8_t widget_type;
    void *twin;               /* twin found last in a local data block (widget or group), or null */
    uint32_t twin_generation; /* block generation of that lookup */
    uint16_t widget_flags;
    uint16_t cursor_offset;
    EXT_BLOCK *array_info;
    uint32_t change; /* display change bits pending until the next refresh */
    int32_t list_position; /* a list's row the platform reported with a selection; 0 none */
};

enum { WF_FROM_FILE = 1, WF_SINGLE_COLUMN_SHIFT = 8, WF_LISTBOX_SELECTION = 0x80 };
enum : uint16_t { HIDDEN_SECOND = 0x4000, HIDDEN = 0x8000 };
/* Presence bit of a grid column's link (tag 263) in ext_bits: the mark of
   a widget that is a grid column. */
enum : uint16_t { EXT_BITS_GRID_COLUMN = 1u << (EXT_GRID_COLUMN - 256) };

/* Widget types this layer knows by number. */
enum { WT_PUSH_BUTTON = 4, WT_CONTAINER = 15 };

struct GROUP_REC {
    OBJ_HEADER h;
    int32_t first_member;
    int32_t last_member;
    int32_t group_no;
    uint8_t group_flags;
    int32_t member_count;
    int32_t total_occurrences;
};

enum { GP_SINGLE = 1, GP_CKBOX = 4, GP_MARK = 128 };

struct TVIEW_REC {
    OBJ_HEADER h;
    TVIEW_REC *next;
    WIDGET_REC *first_member;
};

/* Payload of a widget's tag-261 block: its table view and the next member. */
struct TVIEW_MEMBER {
    TVIEW_REC *tview;
    WIDGET_REC *next_member;
};

/* Payload of a screen's tag-261 block: its table views in list order. */
struct TVIEW_LIST {
    TVIEW_REC *first;
};

struct REGION_REC {
    OBJ_HEADER h;
    REGION_REC *next;
    uint8_t generated;
    uint8_t row, column, length;
    char *text;
    uint16_t attribute;
};

struct BOX_REC {
    OBJ_HEADER h;
    BOX_REC *next;
    uint32_t box_flags;
    uint8_t top, left, bottom, right;
    uint8_t line_style;
    uint32_t attribute;
};

enum : uint32_t {
    BX_RUNTIME = 1,
    BX_VERTICAL = 8,
    BX_BOX = 16,
    BX_LAYOUT = 32,
    BX_GRID = 64,
    BX_CHART = 128,
    BX_CONTAINER = 256,
};

struct ARRAY_INFO;
struct SYNC_REC {
    OBJ_HEADER h;
    SYNC_REC *next;
    ARRAY_INFO *first_array;
    int32_t rows;
    int32_t maximum;
    int32_t increment;
    uint32_t flags;
};

/* Payload of a screen's tag-16 block: its synchronised groups. */
struct SYNC_LIST {
    SYNC_REC *first;
};

/* Payload of tag 256: a shiftable widget's shift block. */
struct SHIFT_INFO {
    uint16_t full_length;
    uint16_t offset;
    uint8_t increment;
    uint8_t options;
    uint8_t indicator_pos;
    uint8_t indicators[256];
};

/* Payload of tag 257: the array information of a scrolling array. */
struct SCROLL_REQ;
using scroll_method_fn = int (*)(SCROLL_REQ *request, int operation);
struct ARRAY_INFO {
    ARRAY_INFO *ring_next;        /* next array of the synchronised ring; itself when alone */
    SYNC_REC *sync_group;         /* synchronised group the array belongs to, or null */
    scroll_method_fn scroll_method; /* storage method */
    void *method_handle;          /* the method's private data */
    uint32_t held_count;          /* occurrences the storage holds */
    uint32_t data_bound;          /* at or above the last occurrence with data; exact when AF_COUNT_KNOWN */
    int32_t first_shown;          /* occurrence shown by the first element */
    WIDGET_REC *widget;           /* owning widget */
    int32_t maximum;              /* maximum occurrences */
    uint8_t element_flags[4];     /* the first element's flag bytes: base flags of stored occurrences */
    uint8_t flags;                /* AF_ bits */
    uint8_t scroll_increment;     /* occurrences moved by the page keys */
    uint8_t thumb;                /* scroll-bar thumb cell, 255 for none */
    /* one indicator cell per character of the element length follows */
};

/* Array flags. */
enum {
    AF_VSCROLL_BAR = 0x01,
    AF_COUNT_KNOWN = 0x04,
    AF_NO_INDICATORS = 0x08,
    AF_CIRCULAR = 0x20,
};

inline uint8_t *array_cells(ARRAY_INFO *info) { return reinterpret_cast<uint8_t *>(info + 1); }

/* Payload of tag 258: a member widget's link to its group. */
struct GROUP_MEMBER {
    GROUP_REC *group;
    int32_t sel_first;
    int32_t sel_last;
    int32_t share;
};

/* Payload of tag 264: the 7-bit widget option. */
struct WIDGET_OPTION {
    uint8_t value;
};

/* Payload of tag 19: one record of the screen file kept verbatim. */
struct KEPT_RECORD {
    uint32_t length; /* bytes of header and payload that follow */
    /* bytes follow */
};

#endif
