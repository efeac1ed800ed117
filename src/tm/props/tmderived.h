/*
 * tmderived.h - the derived (read-only) properties of the transaction
 * manager's family: a running transaction's structure as seen from the
 * application, a member widget, a link or a table view.
 */
#ifndef KORV_TMDERIVED_H
#define KORV_TMDERIVED_H

#include "korv/model/screen.h"
#include "korv/props.h"

int32_t tm_derived_app_get(PROP_REQUEST *r, int number);
int32_t tm_prop_widget_info_get(PROP_REQUEST *r, int number);
int32_t tm_prop_relation_get(PROP_REQUEST *r, int number);
int32_t tm_prop_tv_info_get(PROP_REQUEST *r, int number);

/* Empties every derived-list cache slot that holds the table view. */
void tm_info_cache_forget(TVIEW_REC *tv);
void tm_props_reset();

#endif
