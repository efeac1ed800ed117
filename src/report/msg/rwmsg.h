/*
 * rwmsg.h - report messages and the run status. A code is
 * severity << 24 | context << 16 | number: severity 1 is an error, 2-8 are
 * run statuses without text, 16 and above warnings.
 */
#ifndef KORV_REPORT_RWMSG_H
#define KORV_REPORT_RWMSG_H

#include <cstdint>

#include "korv/report/rwtypes.h"

/* Packs message codes and declares the calls that report, collect and query messages, so the
   report code shares one numbering. Callers build a code from a severity, a context and a
   catalogue number and hand it to sm_rw_report; sm_rw_status gives them the run status back. The
   truncation warning, for instance, is RW_CODE(16, 5, 62), which is 0x1005003E. */
constexpr int32_t RW_CODE(int severity, int context, int number)
{
    /* The shifts are done unsigned, so a severity of 128 or more does not overflow a signed shift.
       Nothing is masked: a context above 255 or a number above 65535 would spill into the field
       above it. */
    return static_cast<int32_t>((static_cast<uint32_t>(severity) << 24) | (static_cast<uint32_t>(context) << 16) |
                                static_cast<uint32_t>(number));
}

enum {
    RW_SEV_ERROR = 1,
    RW_SEV_WARNING = 16,
};

/* Message contexts. */
enum {
    RW_CTX_REPORT = 0,
    RW_CTX_DETAIL = 1,
    RW_CTX_NODE = 2,
    RW_CTX_FILE = 3,
    RW_CTX_GEOMETRY = 4,
    RW_CTX_EXTRA = 5,
    RW_CTX_REPORT_FILE = 6,
};

/* Catalogue numbers. */
enum {
    /* The values are explicit and not in ascending order, so compare a new number with the whole
       list before using it. */
    RW_MSG_NO_MEMORY = 1,
    RW_MSG_NO_OUTPUT = 3,
    RW_MSG_OPEN_INPUT = 4,
    RW_MSG_CREATE_OUTPUT = 5,
    RW_MSG_OUTPUT_EXISTS = 6,
    RW_MSG_CANCELED = 7,
    RW_MSG_CORRUPT = 8,
    RW_MSG_COLON = 9,
    RW_MSG_NUMERIC = 10,
    RW_MSG_NO_DBI = 11,
    RW_MSG_NO_REPORT = 12,
    RW_MSG_UNRECOGNIZED = 13,
    RW_MSG_CAP_TOO_LONG = 17,
    RW_MSG_HEADER_FIT = 22,
    RW_MSG_AREA_NOT_FOUND = 46,
    RW_MSG_WRONG_VERSION = 31,
    RW_MSG_NO_FUNCTION = 37,
    RW_MSG_BREAK_FIELD = 47,
    RW_MSG_PARAM_DEST = 49,
    RW_MSG_NO_ROWS = 58,
    RW_MSG_BAD_QUERY = 72,
    RW_MSG_BAD_CURSOR = 73,
    RW_MSG_BAD_BUNDLE = 74,
    RW_MSG_TM_ERROR = 75,
    RW_MSG_UNEXPECTED = 77,
    RW_MSG_CALL_ERROR = 80,
    RW_MSG_PARAM_EVAL = 81,
    RW_MSG_REMOTE = 82,
    RW_MSG_HTML_NO_FILE = 83,
    RW_MSG_TOO_LONG = 84,
    RW_MSG_OVERWRITE_ASK = 38,
    RW_MSG_SPOOL = 41,
    RW_MSG_NO_PRINTER = 85,
    RW_MSG_ABNORMAL = 43,
    RW_MSG_DEVICE_VERSION = 44,
    RW_MSG_TRUNCATING = 62,
    RW_MSG_INTERNAL = 999,
};

struct RW_NODE;

int sm_rw_report(int32_t code);
int sm_rw_status();
void sm_rw_status_clear();
void sm_rw_set_context(int context, const void *value);
void sm_rw_messages_reset();
int sm_rw_warning_level_set(int level);
void sm_rw_messages_flush_error();
void sm_rw_message_add(const char *text, int end_of_line);
void sm_rw_message_show();
const char *sm_rw_message_text(int number);
void sm_rw_report_output(const char *file_name);
void sm_rw_abnormal_check();
void sm_rw_set_last_message(const char *text);
void sm_rw_message_title_set(const char *title);
const char *sm_rw_message_title();
/* The catalogue text of a number, "Internal error!" when unknown. */
const char *sm_rw_catalogue_text(int number);

#endif
