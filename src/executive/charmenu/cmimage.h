/*
 * cmimage.h - a menu laid out as a screen image: the items a bar or a
 * pull-down shows, their widths and texts, and the image itself in the
 * screen-file format, which the window stack then opens like any screen.
 */
#ifndef KORV_CMIMAGE_H
#define KORV_CMIMAGE_H

#include <cstdint>
#include <string>
#include <vector>

/* Fixed display settings of character menus. */
struct CmLook {
    int gap = 2;                     /* blank columns between bar items */
    int border_style = 1;            /* 0xfffe: no border */
    int border_attr = 0x700;
    int menu_attr = 0x700;
    int item_attr = 0x700;
    std::string toggle_mark = "X";
    std::string arrow = "-->";
    int display_width = 80;
    char line_single_v = 0, line_single_h = 0; /* line-drawing characters, 0 none */
    char line_double_v = 0, line_double_h = 0;
};
enum { CM_NO_BORDER = 0xfffe };

/* One item as the image shows it. */
struct CmItem {
    int type = 3;              /* MI_ type; window-list items are actions */
    std::string label;
    int mnemonic = -1;         /* index into the label, -1 none */
    uint32_t flags = 0;        /* MNF_ bits */
    std::string accel_label;   /* the accelerator's key label shown, or empty */
    std::string control;       /* control string run when chosen */
    std::string submenu_name;  /* submenu items: the menu they open */
    int32_t submenu_ref = -1;  /* submenu items: the reference stored in edit 35 */
    std::string stat_text, help_tag, ext_help_tag;
    bool help_right = false;   /* the bar's help item, at the right edge */
};

/* The screen edits a menu gives its image. */
struct CmMenuEdits {
    std::string title, help, ext_help, entry_fnc, exit_fnc;
};

/* The separator character of a type in a layout. */
char cm_separator_char(int sep_type, bool vertical, const CmLook &look);
/* Width of an item; toggle_column: the menu shows the two toggle columns. */
int cm_item_width(const CmItem &item, bool vertical, bool toggle_column, const CmLook &look);
/* The text of an item's field, exactly width characters. */
std::string cm_item_text(const CmItem &item, int width, bool vertical, bool toggle_column, const CmLook &look);
/* Separators cut at the start, after another separator and at the end. */
void cm_separators_trim(std::vector<CmItem> &items);
/* The screen image of the items (already chosen) in a layout. */
std::vector<unsigned char> cm_image_build(const std::vector<CmItem> &items, bool vertical, const CmLook &look,
                                          const CmMenuEdits &edits);

#endif
