/*
 * dde.h - the hooks through which the Windows layer starts and stops the
 * DDE service and tells it of new field texts and closing screens;
 * start-up fills them from the integration layer. Without them the
 * engine runs without DDE.
 */
#ifndef KORV_MSWIN_DDE_H
#define KORV_MSWIN_DDE_H

struct MW_WIDGET;
struct SCREEN_REC;

struct MW_DDE_HOOKS {
    /* at the layer's start, with the settings' switches: 0, or -1 when
       the DDE state cannot be made */
    int (*start)(int server_off, int client_off);
    /* at the layer's stop */
    void (*stop)();
    /* a field's window shows a new text */
    int (*post_advise)(const char *screen, const char *field);
    /* a screen's window is being closed */
    int (*topic_active)(const char *screen);
    /* a field's first element has its window: its link is made again */
    void (*link_restore)(MW_WIDGET *widget, SCREEN_REC *screen);
    /* a field's record is about to be freed: its link goes with it */
    void (*link_remove)(MW_WIDGET *widget);
};

extern "C" void sm_mw_dde_hooks_set(const MW_DDE_HOOKS *hooks);
const MW_DDE_HOOKS *mw_dde_hooks();
/* The DDE switches read from the settings and the service started. */
int mw_dde_start();

#endif
