/*
 * tmcore.h - what the parts of the transaction manager call of each other:
 * transactions and table-view records, message texts, the stored property
 * items and the object lookups on the screen.
 */
#ifndef KORV_TMCORE_H
#define KORV_TMCORE_H

#include <string>

#include "korv/qpl/fnbridge.h"
#include "tmrec.h"

/* ---- errors (tmerror.cpp) ---- */
const char *tm_message_text(int number);
/* What the user is told of the database manager's last failure: the
   transaction's database-error text and the manager's own words, or empty
   when the manager says nothing. */
std::string tm_dm_failure_text();
extern "C" const char *tm_error_code_text(int code);
void tm_debugger_text(int event, const std::string &text);
void tm_error_log_reset();

/* ---- transactions (tmsubs.cpp) ---- */
extern "C" TM_TRANSACTION *sm_tm_get_transaction(const char *text);
extern "C" TM_TRANSACTION *sm_tm_find_transaction(const char *name);
void tm_transaction_free(int *status, int *message, char **message_text);
extern "C" void sm_tm_rm_tvlist(void);
int tm_screen_has_transaction(SCREEN_REC *screen);
extern "C" int sm_tm_get_model(void);
void tm_set_default_model(const char *name);
TM_TV_INFO *get_tv(const char *name);
TM_TV_INFO *tm_find_tv(const char *name);
TM_TV_INFO *tm_link_parent_tv(WIDGET_REC *link);
WIDGET_REC *sm_tm_set_cur_link(WIDGET_REC *link);
TVIEW_REC *tm_cur_tv_widget();
WIDGET_REC *tm_cur_link();
int tm_tv_bi_state(int value);
int tm_cur_mode();
const char *tm_find_root();
/* Context attributes of the current transaction as the layer itself
   stores and reads them (internal numbers included). */
int tm_attr_store_int(int attribute, int value);
int tm_attr_get_int(int attribute, int *value);
int tm_attr_store_text(int attribute, const char *text);
int tm_attr_get_text(int attribute, std::string &text);
/* The same read for callers that take an unset attribute as 0 or "". */
inline int attr(int attribute)
{
    int v = 0;
    tm_attr_get_int(attribute, &v);
    return v;
}
inline std::string text_attr(int attribute)
{
    std::string t;
    tm_attr_get_text(attribute, t);
    return t;
}

/* ---- screens and their transactions (tmscreen.cpp) ---- */
/* "<screen id>_<screen name without directory and extension>", cut to
   size - 1, white space made "_". */
char *tm_default_tran_name(char *buffer, SCREEN_REC *screen, int size);
/* The same in one static buffer of TM_NAME_SIZE. */
char *tm_screen_tran_name(SCREEN_REC *screen);
/* 1 when a transaction has the buffer's name, or one belongs to the
   current screen (its name is then written into the buffer of
   TM_NAME_SIZE); 0 with an empty buffer. */
int tm_screen_transaction(char *name_buffer);
/* The screen function: starts the screen's transaction when it is entered,
   changes to it when it is exposed again, finishes all of them when it is
   left. Always 0; failures are reported. */
int sm_tm_scr_func(SCREEN_REC *screen, int flags);

/* ---- commands (tmcmd.cpp) ---- */
void tm_command_reset();
/* Whether a transaction command is running. */
bool tm_command_running();
/* Whether a save sequence is running (its own or a close's). */
bool tm_save_in_progress();

/* ---- synchronized members (tmsync.cpp) ---- */
/* Whether a table view's 'updatable' reads as yes. */
bool tm_tv_updatable(TVIEW_REC *tv);
/* What a table view does with a member: 5 'synchronization' yes, 4 no;
   for an updatable table view 3 updated, 2 inserted; 1 selected; 0 none. */
int tm_member_class(WIDGET_REC *member, bool updatable);
/* Adds the members of classes 1, 2, 3 and 5 to the pending synchronized
   group: the count added, or -1 (reported when asked) when they cannot
   scroll together. A null table view discards the pending group. */
int sync_array(TVIEW_REC *tv, bool reporting);
/* Whether a member's text wraps over all its elements. */
bool tm_member_wrapped(const WIDGET_REC *w);
/* A row of a one-element member was deleted: the wrapped members of its
   server view, whose text belonged to that row, are cleared. */
void tm_sync_delete_clear(WIDGET_REC *w);
void tm_sync_reset();

/* ---- the common model (tmcommon.cpp) ---- */
void tm_common_reset();

/* ---- change tracking (tmnotify.cpp) ---- */
void tm_notify_reset();
/* Switches the making of images on field changes; the previous setting. */
bool tm_tracking_set(bool on);

/* ---- styles (tmstyles.cpp) ---- */
/* Reads a style file from bytes or from a path; 0 (an unknown form or a
   missing file changes nothing). */
int tm_styles_read_bytes(const unsigned char *bytes, size_t size);
int tm_styles_read(const char *path);
/* Reads "styles.sty" from the open libraries or the search path; 0 (none
   found is no error) or SM_MALLOC. */
int tm_styles_read_default();
/* Applies a mode's styles to the items of the menu bar installed at a
   scope; -1 when none is installed. */
int tm_menu_styles_apply(int scope, int mode);
/* The current transaction's mode on the menu bar shown. */
int tm_menu_styles();
std::string tm_widget_class(WIDGET_REC *w);
int tm_widget_style_save(WIDGET_REC *w);
/* 0, DM_TM_BAD_MODE, or the result of a style's function. */
int tm_widget_style_apply(int mode, WIDGET_REC *w, int occ, int count);
int tm_styles_save_screen();
int tm_styles_apply_screen(int mode);
int tm_styles_apply_tv(int mode, TVIEW_REC *tv, int occ, int count);
/* Styles of the current mode on the screen, and in update mode those of
   the copied ranges; the first message number, or 0. */
int tm_restyle_all();
void tm_styles_reset();

/* ---- SQL generation (gen/) ---- */
/* Frees a table view's select description. */
void gen_info_forget(TM_TV_INFO *v);
void gen_prepared_reset();
void gensql_reset();

/* ---- events (tmevents.cpp) ---- */
void hook_call(int kind, int event);
/* Reports through sm_tm_error at severity with a "%s %d" text. */
void tm_report_number(const char *tag, int message, int number, int severity);
int tm_fetch_directions();
/* Resolves an installed prototyped function of that name, or null. */
tm_model_fn tm_resolve_function(const char *name);

/* ---- stored property items (tmitems.cpp) ---- */
/* Text of item n of a number, null when absent. */
const char *tm_item_text(EXT_BLOCK **chain, int number, int n);
int tm_item_count(EXT_BLOCK **chain, int number);
/* The index the new item got, or -1 (empty or over-long text, memory). */
int tm_item_append(EXT_BLOCK **chain, int number, const char *text);
/* 0, or -1 (n beyond the count, over-long text, memory). */
int tm_item_set(EXT_BLOCK **chain, int number, int n, const char *text);
/* Longest value text an item holds. */
enum { TM_ITEM_TEXT_MAX = 251 };

/* Value lists of stored properties. */
enum TmValueList {
    TMV_YES_NO,
    TMV_ORDER,
    TMV_OPERATORS,
    TMV_YES_NO_DEFAULT,
    TMV_LINK_TYPES,
    TMV_JOIN_TYPES,
    TMV_FETCH_DIRECTIONS,
    TMV_HANDLING,
};
int tm_value_of(TmValueList list, const char *text);
const char *tm_value_text(TmValueList list, int value);

/* Object lookups on a screen (null: the current screen). */
TVIEW_REC *tm_tv_find_on(const char *name, SCREEN_REC *screen);
TVIEW_REC *tm_tv_find(const char *name);
TVIEW_REC *tm_tv_first_on(SCREEN_REC *screen);
TVIEW_REC *tm_tv_next(TVIEW_REC *tv);
WIDGET_REC *tm_tv_first_member(TVIEW_REC *tv);
WIDGET_REC *tm_tv_next_member(WIDGET_REC *widget);
const char *tm_tv_name(TVIEW_REC *tv);
const char *tm_tv_prop_text(TVIEW_REC *tv, int number, int n);
int tm_tv_prop_count(TVIEW_REC *tv, int number);
WIDGET_REC *tm_link_first_on(SCREEN_REC *screen);
WIDGET_REC *tm_link_next(WIDGET_REC *link);
WIDGET_REC *tm_link_find_on(const char *name, SCREEN_REC *screen);
WIDGET_REC *tm_link_find(const char *name);
const char *tm_link_name(WIDGET_REC *link);
const char *tm_link_prop_text(WIDGET_REC *link, int number, int n);
int tm_obj_prop_count(void *object, int number);
const char *tm_widget_label(WIDGET_REC *widget);
int tm_field_number(const char *name);
int tm_field_is_link(int field_number);
/* The table view a widget belongs to, or null. */
TVIEW_REC *tm_widget_tview(WIDGET_REC *widget);
/* Whether a stored yes/no item reads as yes ("Y"). */
bool tm_yes(EXT_BLOCK **chain, int number);
bool tm_prop_settable(int number, int kind, void *object);

/* Widget type of a link. */
enum { WT_LINK = 21 };

#endif
