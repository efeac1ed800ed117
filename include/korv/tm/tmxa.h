/*
 * tmxa.h - transaction-processing and XA statements: the requests the
 * manager sends to the XA hook and the middleware hook (both in
 * korv/foundation/hookcells.h, installed from outside), and the statements
 * applications, transaction models and drivers call.
 */
#ifndef KORV_TM_TMXA_H
#define KORV_TM_TMXA_H

/* XA hook operations. */
enum {
    XA_OP_COMMAND = 25, XA_OP_BEGIN = 26, XA_OP_COMMIT = 27, XA_OP_ROLLBACK = 28, XA_OP_STATUS = 29,
    XA_OP_ERR_MSG = 31, XA_OP_MON_ERR_MSG = 32, XA_OP_COMMIT_RETURN = 33, XA_OP_SET_TIMEOUT = 34,
};

/* What the XA hook receives as its pointer: the request's integer, and its
   pointer (the command text, or where to store an error text). An answer
   of 1 is "handled", another non-zero answer ends the request with it, 0 is
   "not handled". */
struct XA_REQUEST {
    int value;
    void *data;
};

#ifdef __cplusplus
extern "C" {
#endif
int sm_tp_exec(const char *text);
int tp_command(const char *text);
int sm_xa_begin(void);
int sm_xa_commit(void);
int sm_xa_rollback(void);
int sm_xa_commit_return(int value);
char *sm_xa_err_msg(void);
char *sm_xa_mon_err_msg(void);
int sm_xa_in_tran(void);
int sm_xa_status(void);
int sm_xa_set_timeout(int seconds);
void dm_hook_a_set(int (*fn)(int, int, int));
void dm_hook_b_set(int (*fn)(int, int));
int dm_hook_a_call(int a, int b, int c);
int dm_hook_b_call(int a, int b);
#ifdef __cplusplus
}
#endif

/* Forgets the timeout and the spare hooks. For tests. */
void tm_xa_reset();

#endif
