/*
 * propids.h - the property ids and the answer values the property system's
 * own code names (the constant table's PR_ and PV_ names). Not for units
 * that include the data-reference header, whose parsed-reference kinds
 * reuse the name PR_NAME.
 */
#ifndef KORV_PROPS_PROPIDS_H
#define KORV_PROPS_PROPIDS_H

enum {
    PR_MEMO1 = 1,
    PR_MEMO9 = 9,
    PR_TITLE = 30,
    PR_RESIZE_FUNCTION = 42,
    PR_NAME = 47,
    PR_ENTRY_FUNCTION = 50,
    PR_EXIT_FUNCTION = 51,
    PR_CONTROL_STRING = 52,
    PR_MENU_SCRIPT_FILE = 55,
    PR_NEXT_TAB_STOP = 56,
    PR_ALT_NEXT_TAB_STOP = 57,
    PR_PREV_TAB_STOP = 58,
    PR_ALT_PREV_TAB_STOP = 59,
    PR_STATUS_LINE_TEXT = 60,
    PR_EXTERNAL_HELP_TAG = 61,
    PR_HELP_SCREEN = 62,
    PR_TOOLTIP = 66,
    PR_VALIDATION_FUNC = 91,
    PR_ARRAY_SIZE = 109,
    PR_MAX_OCCURRENCES = 114,
    PR_NUM_OCCURRENCES = 115,
    PR_SCROLL_INCREMENT = 116,
    PR_CIRCULAR = 118,
    PR_AUTOTAB = 126,
    PR_MEMBER = 128,
    PR_DROP_DOWN_DATA = 150,
    PR_MESSAGE = 159,
    PR_X_VALUE_SOURCE = 171,
    PR_Y_VALUE_SOURCE = 172,
    PR_LEGEND = 182,
    PR_XY_STYLE = 183,
    PR_BAR_STYLE = 184,
    PR_LINE_STYLE = 185,
    PR_POINT_MARKER = 186,
    PR_LINE_WIDTH = 187,
    PR_Y_AXIS = 188,
    PR_DATA_VALUE_LOCATION = 224,
    PR_DATA_BASIC_COLOR = 229,
    PR_C_TYPE = 311,
    PR_PRECISION = 312,
    PR_SIGN = 313,
    PR_VALIDED = 325,
    PR_MDT = 326,
    PR_ID = 330,
    PR_NUM_OF_SELECTIONS = 356,
    PR_WIDGET_TYPE = 357,
    PR_JAVA_TAG = 361,
    PR_COMMENTS = 368,
    PR_MAX_BUNDLES = 370,
    PR_CARD = 409,
    PR_SPLITTER_ROWS = 450,
    PR_SPLITTER_COLS = 451,
    PR_SPLITTER_ROW_HEIGHT = 452,
    PR_SPLITTER_COL_WIDTH = 453,
    PR_FRAMESET = 455,
    PR_SPLITTER = 456,
    PR_PANE = 457,
    PR_OTHER_PROPS = 3145,
};

/* Answers of widget_type, num_of_selections and c_type. */
enum {
    PV_0_OR_1 = 0,
    PV_1 = 1,
    PV_ANY = 2,
    PV_BOX = 13,
    PV_HORIZONTAL_LINE = 14,
    PV_VERTICAL_LINE = 15,
    PV_GRID_FRAME = 16,
    PV_GRAPH = 17,
    PV_REPORT_AREA = 18,
    PV_BLOB_DATA = 19,
    PV_CARD = 22,
    PV_DECK = 23,
    PV_SCREEN = 100,
    PV_GROUP = 101,
    PV_STATIC_LABEL = 102,
    PV_TABLE_VIEW = 104,
    PV_SYNC_GROUP = 105,
    PV_APPLICATION = 106,
    PV_SPLITTER = 110,
    PV_PANE = 111,
    PV_DEFAULT = 9999,
};

/* Object kinds of the frameset layer. */
enum { OBJ_FRAMESET = 17, OBJ_PANE = 18 };

#endif
