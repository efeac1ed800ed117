/*
 * rwwizard.h - the report wizard's functions: widget naming rules and
 * label layout, installed for QPL with the report writer's run functions.
 */
#ifndef KORV_REPORT_RWWIZARD_H
#define KORV_REPORT_RWWIZARD_H

extern "C" {
int wz_sort_labels(char *group);
int wz_fetch_labels(char *group);
char *wz_widget_field(char *name);
char *wz_widget_label(char *name);
char *wz_widget_history(char *first, char *second);
char *wz_widget_graph(char *unused);
char *wz_widget_index(char *name);
char *wz_widget_tv(char *name);
char *wz_widget_total(char *first, char *second);
}

/* name + "_copy" and "b_" + name, in the same static buffer. */
const char *sm_rw_wizard_copy_name(const char *name);
const char *sm_rw_wizard_box_name(const char *name);

void sm_rw_wizard_install();
void sm_rw_wizard_reset();

#endif
