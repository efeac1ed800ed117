/*
 * session.h - the end of the session as the application decides it: the
 * query whether it may end (its text a yes, no or ask word or a function's
 * name), the end itself, and the call of a named session function.
 */
#ifndef KORV_PROPS_SESSION_H
#define KORV_PROPS_SESSION_H

/* 1 when the session may end, 0 when it is refused; w and l are the two
   words of the system's question. */
int app_query_end_session(int w, int l);
/* The session ends (w non-zero when it really does): the end-session
   function's answer, or 0. */
int app_end_session(int w, int l);
/* Calls the function a session text names with the two words: an
   installed control function, else a QPL procedure; its answer, 0 when it
   cannot be called. */
int app_call_named(const char *name, int w, int l);
/* Asks the user whether the session may end: 1 for yes. */
int app_ask_end_session();

#endif
