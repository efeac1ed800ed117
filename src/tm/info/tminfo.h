/*
 * tminfo.h - the non-select information of a table view (its table and
 * five column lists), the relations of its link, and the lookups from
 * screen objects to their working records.
 */
#ifndef KORV_TMINFO_H
#define KORV_TMINFO_H

#include <string>

#include "tmrec.h"

/* Builds the table name and the five lists of a table view from the
   screen: 0 or a DM_TM_ERR_ code, with none of the new lists kept. */
int rd_nonselect_info(const char *name, TM_TV_INFO *info, WIDGET_REC *link);
TM_COLUMN *get_relation_cols(TM_TV_INFO *info, TM_COLUMN *select_cols, TM_COLUMN *key_cols, int *result);

/* One relation item: value side, child column and operator; 0, or -1
   for a malformed item. */
int tm_relation_parse(const char *item, std::string &value, std::string &column, std::string &op);

/* What supplies a column through a link. */
struct TmLinkValue {
    enum Kind { NONE, FIELD, CONSTANT } kind = NONE;
    std::string text;         /* the field name, or the constant with its quotes */
    bool has_copied = false;  /* the parent gets the field through its own link */
    std::string copied;       /* the parent's copied value */
    TM_TV_INFO *holder = nullptr; /* record of the table view holding the field */
};
/* The value side of the link's first "join" relation on a child column. */
TmLinkValue tm_relation_value(WIDGET_REC *link, const char *column);
/* The same, with the record holding the field. */
TmLinkValue tm_key_via_link(const char *column, WIDGET_REC *link);
/* The field of a table view supplying a column. */
TmLinkValue tm_tv_column_value(TVIEW_REC *tv, const char *column);
/* Texts of a version column: kind 0 initial, 1 increment; 0, -24 or -26. */
int tm_vcv_text(WIDGET_REC *widget, int kind, std::string &text);

/* Column lists. mode 0 searches `column`, 1 `value`. */
TM_COLUMN *tm_column_find(int mode, const char *name, TM_COLUMN *list);
TM_COLUMN *tm_column_new(int spare);
void tm_column_list_free(TM_COLUMN *list);
void tm_tv_info_clear(TM_TV_INFO *info);

/* ---- before-images (tmbi.cpp) ---- */
/* The values of a column list at an occurrence (empty texts with empty);
   null with *result a DM_TM_ERR_ code on failure, or for an empty list. */
TM_BI_VALUE *save_bi(TM_COLUMN *list, int occ, TM_TV_INFO *info, bool empty, int *result);
TM_BI_IMAGE *tm_bi_find(bool deleted, int occ, TM_TV_INFO *info);
/* The image of an occurrence, made from its current values when it has
   none (empty: with empty values); null on failure (reported). */
TM_BI_IMAGE *tm_bi_make(TM_TV_INFO *info, int occ, bool empty);
/* The saved value of a field in the image of occ (negative: deleted
   image -occ), or null. */
const char *tm_bi_saved_value(const TM_TV_INFO *info, const char *field, int occ);
TM_BI_RANGE *tm_bi_range_find(int occ, TM_TV_INFO *info);
int tm_bi_status(TM_TV_INFO *info, TM_BI_IMAGE *image);
/* Drops the images and the deleted count, and with ranges_too the ranges. */
void tm_bi_drop(TM_TV_INFO *info, bool ranges_too);
void tm_bi_copied_merge(TM_TV_INFO *info);
int set_status(TM_TV_INFO *info, int occ);
int tm_tv_data_count(TM_TV_INFO *info);
int tm_bi_view_reset();
int tm_bi_view_init();
int tm_bi_copy_init();
int tm_bi_deleted_count();
void tm_bi_images_clear();
std::string tm_bi_delta_open();
int tm_bi_delta_next(const std::string &name);
void tm_bi_delta_close(const std::string &name);
void tm_bi_reset();

/* ---- change tracking (tmnotify.cpp) ---- */
struct DCH_SORT_NOTICE;
/* The images and copied ranges of a tracked table view follow its rows
   through a sort of the array w. */
void tm_sort_images(WIDGET_REC *w, const DCH_SORT_NOTICE *notice);

/* ---- occurrence states (tmoccstate.cpp) ---- */
/* PV_BI_ bits of an occurrence; -1 missing argument, -2 negative
   occurrence, -3 a field that cannot be read. */
int tm_occ_state(TVIEW_REC *tv, TM_TV_INFO *info, int occ);
int tm_occ_state_by_name(const char *tv_name, int occ);
/* Kind 1 last copied occurrence, 2 most occurrences with data, 3 last
   changed occurrence, 4 largest maximum; -2 other kinds, -1 no table view. */
int tm_tv_occ_measure(TVIEW_REC *tv, int kind);

/* Lookups from the screen to the records. */
TM_TV_INFO *tm_tv_info_of(TVIEW_REC *tv);
TM_TV_INFO *tm_tv_info_get(TVIEW_REC *tv);
TM_TV_INFO *tm_tv_info_find(TVIEW_REC *tv);
TM_TV_INFO *tm_tv_info_of_field(const char *name);
TM_TV_INFO *tm_cur_tv_info();

#endif
