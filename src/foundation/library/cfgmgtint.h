/*
 * cfgmgtint.h - configuration management of library members: the CM record of
 * a library, the requests sent to its list-26 hook, the conversions between
 * a member file and its text form.
 */
#ifndef KORV_CFGMGT_INTERNAL_H
#define KORV_CFGMGT_INTERNAL_H

#include <cstdint>

#include "korv/cfgmgt.h"
#include "korv/install.h"

constexpr uint32_t CM_MAGIC = 0xFBE9C1BD;
enum { CM_LIST = 26, CM_MESSAGE_SIZE = 256, CM_TITLE_SIZE = 100, CM_REPLY_SIZE = 100 };
/* Middleware request before every request that is not a pre-check. */
enum { MW_CM_CALL = 112 };
struct MW_CM_CALL_REC {
    int library_number;
    sm_func_t *function; /* the hook may replace it */
};

struct CM {
    uint32_t magic;
    char *file;
    FNC_ENTRY hook; /* name owned */
    char *arguments;
    intptr_t context;
    int batch_index;
};

struct CfgmgtState {
    char message[CM_MESSAGE_SIZE] = {};
    char title[CM_TITLE_SIZE] = {};
    char persistent1[256] = {};
    char persistent2[256] = {};
};
CfgmgtState &cfgmgt_state();
/* Test support: empty buffers. */
void cfgmgt_reset();

CM *cm_create(const char *file_name, const char *hook_name, const char *arguments);
void cm_free(CM *cm);
int cm_hook_validate(const char *hook_name, int number);
/* One request to the hook: its operation, member and up to four texts. */
struct CM_CALL {
    int op = 0;
    const char *member = nullptr;
    char *arg[4] = {};
    int *options = nullptr;
    bool precheck = false;
    char *message = nullptr; /* null: the engine's buffer */
};
/* Sends one request and shows the hook's message: the hook's answer. */
int cm_call(CM *cm, int number, CM_CALL &call);
int cm_status(CM *cm, int number, const char *member, char *user, uint32_t *time);
intptr_t cm_request(CM *cm, int number, const char *member, void *pointer);
intptr_t cm_request_text(CM *cm, int number, const char *member);
void cm_set_context(CM *cm, intptr_t context, int index);

/* Member file -> text file (name out, KIND_TEMP_NAME_SIZE): 0 or -1; the
 * member file is removed. Text file -> member file the same way. */
int cm_member_to_text(const char *member_file, int kind, const char *member, char *text_out);
int cm_text_to_member(const char *text_file, int kind, const char *member, char *member_out);
int cm_rewrite_refs(const char *in, const char *out, const char *prefix, const char *old_name,
                    const char *new_name);
/* "n%4y%0m%0d %0h%0M%0s": seconds since 1970 in local time, or -1. */
int64_t cm_time_parse(const char *text);

#endif
