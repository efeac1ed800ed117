/*
 * dde.h - the engine as a DDE server and client: the exported sm_dde_
 * functions, the calls the Windows layer makes, and the hooks start-up
 * hands it. Windows only.
 */
#ifndef KORV_INTEGRATION_DDE_H
#define KORV_INTEGRATION_DDE_H

struct SCREEN_REC;
struct MW_DDE_HOOKS;

extern "C" {
/* The DDE state record made zeroed and kept by the Windows layer: 0, or
   -1 (with a message) when memory runs out. */
int sm_dde_state_alloc(void);
/* 1 when started, 0 when the library fails to start. */
int sm_dde_server_init(void);
/* 1 when sm_dde_server_init had run; the state record is freed. */
int sm_dde_server_term(void);
void sm_dde_server_on(void);
void sm_dde_server_off(void);
/* New data of a screen's field for its advise links: 1 or 0. */
int sm_dde_post_advise(const char *screen_name, const char *field_name);
/* 1 when a conversation holds advise links on the screen's topic. */
int sm_dde_topic_active(const char *screen_name);
/* Received text spread over the field's occurrences on a screen of the
   window stack. */
void sm_dde_field_store(char *data, int length, const char *field_name, SCREEN_REC *screen);

/* Links of a field of the current screen to another program's item:
   1 when a conversation list was opened (connect), the field was found
   (disconnect), the answers were stored (request); else 0. */
int sm_dde_client_connect_cold(const char *service, const char *topic, const char *item, const char *field);
int sm_dde_client_connect_warm(const char *service, const char *topic, const char *item, const char *field);
int sm_dde_client_connect_hot(const char *service, const char *topic, const char *item, const char *field);
int sm_dde_client_disconnect(const char *service, const char *topic, const char *item, const char *field);
int sm_dde_client_request(const char *service, const char *topic, const char *item, const char *field);
/* A link from the "Link" format on the clipboard: 1, or 0. */
int sm_dde_client_paste_link_cold(const char *field);
int sm_dde_client_paste_link_warm(const char *field);
int sm_dde_client_paste_link_hot(const char *field);
void sm_dde_client_on(void);
void sm_dde_client_off(void);
/* Sent to every server of an existing conversation list: 1, or 0. */
int sm_dde_execute(const char *service, const char *topic, const char *command);
int sm_dde_poke(const char *service, const char *topic, const char *item, const char *value);
}

/* OLE started for the clipboard after the DDE server: 0, or 2 when OLE
   is not available. */
extern "C" int sm_mw_ole_init(void);

/* The hooks the Windows layer calls. */
const MW_DDE_HOOKS *sm_dde_hooks(void);

#endif
