/*
 * tm.h - exported C interface of the transaction manager: its stored
 * properties and their numbered access, transactions and their context
 * attributes, events and their dispatch to hook functions and models, and
 * the error reports with their log.
 */
#ifndef KORV_TM_TM_H
#define KORV_TM_TM_H

#ifdef __cplusplus
extern "C" {
#endif

/* Hook and model results. */
enum {
    TM_OK = 0,
    TM_FAILURE = -1,
    TM_PROCEED = -2,
    TM_CHECK = -3,
    TM_CHECK_ONE_ROW = -4,
    TM_CHECK_SOME_ROWS = -5,
    TM_UNSUPPORTED = -6,
};

/* Handler kinds, and the same shifted for the previous event. */
enum {
    TM_NOTHING_IN_USE = 0,
    TM_MODEL_IN_USE = 1,
    TM_UHOOK_IN_USE = 2,
    TM_COMMON_IN_USE = 16,
    TM_MODEL_PREV_IN_USE = 4,
    TM_UHOOK_PREV_IN_USE = 8,
    TM_COMMON_PREV_IN_USE = 64,
};

/* Modes; 5 marks a transaction whose mode is not yet set. */
enum {
    TM_INITIAL_MODE = 0,
    TM_NEW_MODE = 1,
    TM_VIEW_MODE = 2,
    TM_UPDATE_OLD_OCC_MODE = 3,
    TM_UPDATE_MODE = 4,
    TM_MAXIMUM_MODE = 4,
    TM_MODE_UNSET = 5,
};

/* Events: command events 1-54, check and note events, model steps. */
enum {
    TM_SELECT = 1, TM_PRE_SELECT, TM_POST_SELECT,
    TM_VIEW, TM_PRE_VIEW, TM_POST_VIEW,
    TM_SAVE, TM_PRE_SAVE, TM_POST_SAVE,
    TM_CLOSE, TM_PRE_CLOSE, TM_POST_CLOSE,
    TM_NEW, TM_PRE_NEW, TM_POST_NEW,
    TM_COPY, TM_PRE_COPY, TM_POST_COPY,
    TM_CLEAR, TM_PRE_CLEAR, TM_POST_CLEAR,
    TM_QUERY = 22, TM_DISCARD = 23, TM_FETCH = 24, TM_SAVE_ENDING = 25, TM_DELETE = 26,
    TM_UPDATE = 27, TM_INSERT = 28, TM_START = 29, TM_CHANGE = 30, TM_FINISH = 31,
    TM_REFRESH = 32, TM_CONTINUE = 33, TM_FORCE_CLOSE = 34,
    TM_VAL_LINK = 35, TM_PRE_VAL_LINK, TM_POST_VAL_LINK,
    TM_COPY_FOR_UPDATE = 38, TM_PRE_COPY_FOR_UPDATE, TM_POST_COPY_FOR_UPDATE,
    TM_COPY_FOR_VIEW = 41, TM_PRE_COPY_FOR_VIEW, TM_POST_COPY_FOR_VIEW,
    TM_CONTINUE_BOTTOM = 44, TM_CONTINUE_DOWN = 45, TM_CONTINUE_TOP = 46, TM_CONTINUE_UP = 47,
    TM_WALK_DELETE = 48, TM_WALK_INSERT = 49, TM_WALK_SELECT = 50, TM_WALK_UPDATE = 51,
    TM_RELEASE = 52, TM_PRE_RELEASE, TM_POST_RELEASE,
    TM_MAX_REQUEST = 54,
    TM_TEST_ERROR = 1000, TM_TEST_ONE_ROW = 1001, TM_TEST_SOME_ROWS = 1002,
    TM_NOTE_FAILURE = 1003, TM_NOTE_UNSUPPORTED = 1004,
    TM_GET_SEL_CURSOR = 1024, TM_GIVE_UP_SEL_CURSOR = 1025, TM_GET_SAVE_CURSOR = 1026,
    TM_GIVE_UP_SAVE_CURSOR = 1027, TM_DELETE_DECLARE = 1028, TM_INSERT_DECLARE = 1029,
    TM_UPDATE_DECLARE = 1030, TM_DELETE_EXEC = 1031, TM_INSERT_EXEC = 1032, TM_UPDATE_EXEC = 1033,
    TM_SEL_GEN = 1034, TM_SEL_CHECK = 1035, TM_VAL_GEN = 1036, TM_VAL_CHECK = 1037,
    TM_POST_SAVE1 = 1038, TM_POST_SAVE2 = 1039, TM_SAVE_CHECK = 1040,
    TM_SEL_BUILD_PERFORM = 1041, TM_VAL_BUILD_PERFORM = 1042, TM_PREPARE_CONTINUE = 1045,
    TM_SAVE_BEGIN = 1046, TM_SAVE_COMMIT = 1047, TM_SAVE_ROLLBACK = 1048,
    TM_SAVE_SET_MODE = 1049, TM_SET_SEL_COUNT_FLAG = 1050, TM_SEL_COUNT_CHECK = 1051,
    TM_CLEAR_SEL_COUNT_FLAG = 1052,
};

/* Context attributes. */
enum {
    TM_TRAN_NAME = 1, TM_ROOT_NAME = 2, TM_BUFFER = 3, TM_USER_BUFFER = 4,
    TM_AT_OR_BELOW = 5, TM_HOOK_IN_USE = 6, TM_VALUE = 7, TM_VALUE2 = 8,
    TM_USER_VALUE = 9, TM_STATUS = 10, TM_TV_NAME_CREATE = 11, TM_TV_NAME = 12,
    TM_SV_NAME_CREATE = 13, TM_SV_NAME = 14, TM_PARENT_NAME = 15, TM_OCC = 16,
    TM_OCC_COUNT = 17, TM_LINK = 18, TM_PARENT_OCC = 19, TM_PARENTING_OCC = 20,
    TM_HOOK = 22, TM_CURRENT_OCC = 23, TM_CURRENT_MODE = 25, TM_CURRENT_REQUEST = 26,
    TM_PROPOSE_STATUS = 27, TM_SV_SELECT_CURSOR = 28, TM_SAVE_CURSOR = 29,
    TM_TRANS_MODEL_NAME = 30, TM_OCC_TYPE = 31, TM_FULL = 33, TM_MSG = 34,
    TM_PROPOSE_MSG = 35, TM_MSG_TEXT = 36, TM_PROPOSE_MSG_TEXT = 37, TM_EMSG_USED = 38,
    TM_COMMAND_PARM = 39, TM_PREVIOUS_EVENT = 40, TM_PREVIOUS_HOOK = 41,
    TM_PREVIOUS_HOOK_IN_USE = 42, TM_SV_SEL_REQUEST = 43, TM_CONTINUATION = 44,
    TM_QUERY_ACTION = 45, TM_SAVE_COUNT = 46, TM_SUPPRESS_MODE_CHANGE = 47,
    TM_SV_PARENT_NAME = 48, TM_SV_PARENT_OCC = 49, TM_CURRENT_COMMAND = 50,
    TM_COMMAND_ROOT = 51, TM_CANCEL_ON_DISCARD = 52, TM_XA_TRANSACTION_BEGUN = 53,
    TM_SV_SEL_COUNT = 54,
};

/* Scopes of a command. */
enum {
    TM_TV_ONLY = 1, TM_TV_AND_BELOW = 2, TM_BELOW_TV = 3, TM_FETCH_SIMPLE = 4,
    TM_FETCH_SPECIAL = 5, TM_VALIDATE_TV = 6, TM_SV_ONLY = 7,
};

/* Severities of a report, and the debugger-hook events of this layer. */
enum { TM_WARNING = 200, TM_ERROR = 300, TM_EMSG = 400 };
enum { TM_DBG_CLASS = 11, TM_DBG_ENTER = 1, TM_DBG_ERROR = 2, TM_DBG_EXIT = 3, TM_DBG_WARNING = 4 };

/* Failure codes of the transaction manager. */
enum {
    DM_TM_ERR_GENERAL = -1, DM_TM_ERR_DBI = -2, DM_TM_ERR_MALLOC = -3, DM_TM_ERR_CMD = -4,
    DM_TM_ERR_IN_PROGRESS = -5, DM_TM_ERR_NO_TRANSACTION = -6, DM_TM_ERR_MODE = -7,
    DM_TM_ERR_GEN_SQL = -8, DM_TM_ERR_EXEC_SQL = -9, DM_TM_ERR_ARGS = -10,
    DM_TM_ERR_MODALITY = -11, DM_TM_ERR_NO_CHILD = -12, DM_TM_ERR_NO_PARENT = -13,
    DM_TM_ERR_MAX_DEPTH = -14, DM_TM_ERR_COL_NOT_FOUND = -15, DM_TM_ERR_TV_INVALID = -16,
    DM_TM_ERR_TBLNAME = -17, DM_TM_ERR_PRIMARY_KEY = -18, DM_TM_ERR_BAD_MEMBER = -19,
    DM_TM_ERR_INCOMPLETE_KEY = -20, DM_TM_ERR_ONE_ROW = -21, DM_TM_ERR_SOME_ROWS = -22,
    DM_TM_ERR_WRONG_FORM = -23, DM_TM_ERR_VC_FIELD = -24, DM_TM_ERR_VC_DATE = -25,
    DM_TM_ERR_VC_TYPE = -26, DM_TM_ERR_OUTER_JOIN_TYPE = -27,
};

/* Error-log operations. */
enum { TM_ERR_KEEP = 1, TM_ERR_SUPPRESS = 2, TM_ERR_FILE = 3, TM_ERR_NEW_COMMAND = 4 };

/* Stored property numbers the manager itself reads (the property id is
   1024 + the number). */
enum {
    DM_CHTABLE = 5, DM_COLLEN = 10, DM_COLPRECISION = 15, DM_COLSCALE = 20, DM_COLTYPE = 25,
    DM_COLUMN = 30, DM_COLUMNS = 35, DM_DELPFIRST = 37, DM_DISTINCT = 41, DM_GROUP_BY = 49,
    DM_HAVING = 61, DM_HOOK_FN = 62, DM_INCLIFNULL = 65, DM_ININSERT = 70, DM_INSELECT = 75,
    DM_INSEXPRESSION = 80, DM_INSPFIRST = 82, DM_INUPDATE = 85, DM_LTYPE = 95, DM_QTYPE = 97,
    DM_MODALITY = 104, DM_PKEY = 110, DM_PKEYSORT = 115, DM_PTABLE = 120, DM_RELATIONS = 125,
    DM_ROOT = 135, DM_SELEXPRESSION = 140, DM_SETVALID = 145, DM_SORT = 146, DM_TBLNAME = 155,
    DM_TRAN_MODEL = 157, DM_UPDATABLE = 165, DM_UPDEXPRESSION = 170, DM_UPDPFIRST = 172,
    DM_WHERE = 180, DM_INWHERE = 185, DM_SELECT_HANDLING = 186, DM_INSERT_HANDLING = 187,
    DM_UPDATE_HANDLING = 188, DM_DELETE_HANDLING = 189, DM_VALIDATIONLINK = 190,
    DM_SELVALIDATE = 195, DM_REGENERATE_INS_SQL = 197, DM_REGENERATE_UPD_SQL = 198,
    DM_SYNC = 200, DM_SEL_FUNC_NAME = 201, DM_INS_FUNC_NAME = 202, DM_UPD_FUNC_NAME = 203,
    DM_DEL_FUNC_NAME = 204, DM_INUPDWHERE = 205, DM_CONTINUE_FUNC_NAME = 206,
    DM_SAVE_FUNC_NAME = 207, DM_INDELWHERE = 210, DM_VERCOL = 215, DM_FETCH_DIRECTIONS = 220,
    DM_COUNT_RESULT = 221, DM_COUNT_SELECT = 222, DM_COUNT_THRESHOLD = 223,
    DM_COUNT_WARNING = 224, DM_PRIMARY_KEY_UPDATE = 225,
};

/* The numbered property interface on the current screen. */
char *sm_tm_prop_get(int field_number, int number);
char *sm_tm_prop_get_m(int field_number, int number, int n);
char *sm_n_tm_prop_get(const char *name, int number);
char *sm_n_tm_prop_get_m(const char *name, int number, int n);
int sm_tm_prop_set(int field_number, int number, const char *text);
int sm_tm_prop_set_m(int field_number, int number, int n, const char *text);
int sm_n_tm_prop_set(const char *name, int number, const char *text);
int sm_n_tm_prop_set_m(const char *name, int number, int n, const char *text);

/* Commands. */
int sm_tm_command(const char *text);
int sm_tm_clear(int how);
int sm_tm_clear_no_select(int flag);
int dm_set_tm_clear_fast(int mode);

/* Context attributes of the current transaction. */
int sm_tm_inquire(int attribute);
int sm_tm_iset(int attribute, int value);
char *sm_tm_pinquire(int attribute);
int sm_tm_pset(int attribute, const char *text);
int sm_tm_pcopy(int attribute, char *buffer, int max_length);
/* An attribute in the form it has, for a model that need not know it: a
 * text into *text (kept until the next read), a number into *value, the
 * other out cleared; 0, DM_TM_ERR_NO_TRANSACTION or DM_TM_ERR_BAD_MEMBER. */
int sm_tm_curinfo_get(int attribute, char **text, int *value);
/* Stores the text or the number, by the attribute's form, as sm_tm_pset
 * or sm_tm_iset would, with their result. */
int sm_tm_curinfo_store(int attribute, const char *text, int value);

/* Events and their dispatch. */
int sm_tm_trans_model(int event);
int sm_tm_event(const char *name);
char *sm_tm_event_name(int code);
int sm_tm_push_model_event(int event);
int sm_tm_pop_model_event(void);
void sm_tm_clear_model_events(void);
void sm_tm_checker(int result);
int sm_tm_dbi_checker(int event);
int sm_tm_failure_message(int event, const char *tag, const char *text);
int sm_tm_handling(int request);
int sm_tm_set_mode(int mode);
int sm_tm_set_mode_defer(int mode);
int sm_tm_synchronization(int flag);
int sm_tm_update_pkey(void);
int tm_set_update_pkey(int flag);
int sm_tm_dbms(const char *text);
/* 1 while SQL-listing mode is on, else 0. */
int dm_tm_listing_sql(void);
int sm_tm_continuation_validity(int report_flag);

/* The common model: the last handler of every event. */
int dm_common_model(int event);

/* Styles. */
int dm_enable_styles(void);
int dm_disable_styles(void);
int dm_set_tm_protect_elements(int flag);

/* Bits of an occurrence's state. */
enum { PV_BI_FETCHED = 1, PV_BI_EMPTY = 2, PV_BI_CHANGED = 4 };

/* Before-images. */
int sm_bi_initialize(void);
int sm_bi_reinitialize(void);
int sm_bi_copy(void);
int sm_bi_compare(void);
char *sm_bi_getval(const char *text);
char *sm_i_get_bi_data(const char *field_name, int occ);
char *sm_o_get_bi_data(int field_number, int occ);
char *sm_i_get_tv_bi_data(const char *field_name, int occ, const char *tv_name);
char *sm_o_get_tv_bi_data(int field_number, int occ, const char *tv_name);
int sm_tm_old_bi_context(int flag);
/* For the database manager's "@bi(" references: the before-image text of
   a field occurrence, else its current text; a deleted row's value. Null
   without a transaction. */
const char *tm_bi_value_or_text(const char *field, int occ);
const char *tm_bi_deleted_value(const char *field, int n);
/* The same by field number. */
const char *tm_bi_value_or_text_n(int field_number, int occ);
const char *tm_bi_deleted_value_n(int field_number, int n);

/* Change tracking. */
int dm_fld_changed(int field_number, int occ, int own_transaction);
int dm_insdel(int count, int field_number, int first_occ);

/* Version-column texts (the pointer lives until the next call), and the
   edits of the current table view's column lists. */
int dm_vcv_initial(char **out_text, const char *widget_name);
int dm_vcv_incremental(char **out_text, const char *widget_name);
int dm_sql_info_table(const char *field_name);
int dm_sql_info_remove_nbr(int list, int n);
int dm_sql_info_where_text(int kind, const char *text);
int dm_sql_info_insert(int list, int position, const char *column, const char *value);

/* SQL generation. */
int dm_gen_sql_info(int kind, const char *cursor);
int dm_exec_sql(int kind, const char *cursor);
int dm_free_sql_info(int kind);
int dm_gen_change_select_list(const char *cursor, const char *column, const char *target, int mode);
int dm_gen_change_select_where(const char *cursor, const char *text, int mode);
int dm_gen_change_select_group_by(const char *cursor, const char *text, int mode);
int dm_gen_change_select_having(const char *cursor, const char *text, int mode);
int dm_gen_change_select_order_by(const char *cursor, const char *field, int order, int mode);
int dm_gen_change_execute_using(const char *cursor, const char *bind, const char *value, int occ, int kind,
                                int mode);
int dm_gen_change_select_suffix(const char *cursor, const char *text);
int dm_gen_change_select_from(const char *cursor, const char *table, const char *alias, int mode);
int dm_gen_set_select_suffix(const char *text);
/* Marks the related fields of the last link-validation select validated. */
int dm_val_relative(void);

/* Field functions: a value checked against its validation link's child
   table (0 valid, 1 or -1 not), and the table views' current occurrence
   kept at the field entered. */
int sm_fkeyval(int field_number, char *text, int occurrence, int bits);
int dm_set_ptocc(int field_number, char *text, int occurrence, int flags);
char *dm_gen_get_tv_alias(const char *name);
int dm_set_regenerate_sql(int flag);
int dm_set_selective_insert(int flag);
int dm_set_selective_update(int flag);
int dm_set_empty_is_null(int flag);
int sm_tm_set_max_bind_name_len(int length);
int tm_regen_insert_default(int flag);
int tm_regen_update_default(int flag);

/* Errors and the error log. */
void sm_tm_error(const char *tag, const char *text, const char *user_text, int severity);
void sm_tm_msg_error(const char *tag, int message);
void sm_tm_msg_emsg(const char *tag, int message);
void sm_tm_msg_count_error(const char *tag, int message, int number);
int sm_tm_command_errset(const char *tag, int code);
int sm_tm_command_emsgset(const char *tag, int code);
int sm_tm_command_msgset(const char *tag, int code, int severity, const char *text);
int sm_tm_sqlgen_check(int number);
int sm_tm_modalities_check(int message);
int sm_tm_errorlog(int operation, int value, const char *text);
int sm_tm_error_next(void);
int sm_tm_error_severity(int n);
char *sm_tm_error_caller(int n);
char *sm_tm_error_text(int n);
char *sm_tm_error_user_use(int n);

#ifdef __cplusplus
}
#endif

#endif
