/*
 * webprops.h - the web family (base 9216): markup, script and link texts
 * kept with screens, labels, widgets, group widgets, framesets and panes
 * for a web layer that serves screens as pages, the yes/no web settings,
 * and the HTML names under which widget occurrences are posted back.
 */
#ifndef KORV_PROPS_WEBPROPS_H
#define KORV_PROPS_WEBPROPS_H

#include "korv/props.h"
#include "korv/model/screen.h"

enum { WEB_FAMILY_BASE = 9216 };

/* Run-wide values of the family. */
struct WebPropState {
    const char *webid = nullptr;   /* the web layer's id text, not owned */
    char *previous_form = nullptr; /* owned copy */
    int32_t html_max_loop = 1000;  /* kept for the web layer */
    int32_t html_max_nest = 20;
};
WebPropState &web_prop_state();
void web_prop_state_reset();

extern const NAME_ID_ROW web_names[];
extern const PROP_KIND_ROW web_kinds[];

/* Registers the family; 0 or -1. */
int web_props_register();
/* The texts webid and previous_form answer. */
void web_set_id(const char *text);
void web_set_previous_form(const char *text);
/* The HTML control kind of an element, -1 for none. */
int web_html_kind(FIELD_REC *element);
/* html_name of a widget (per occurrence or element) and of a field group. */
int32_t web_html_name_get(PROP_REQUEST *r);
int32_t web_group_html_name_get(PROP_REQUEST *r);
/* The web layer's property hook: item counts of the multi-valued texts
   (requests 25 and 31, the query record), the file filter of a property
   (27, the property id; the filter text put in the record's first word)
   and character geometry just set stored as pixel geometry (30, the set's
   request); -1 for requests it does not serve. */
int web_hook(int request, int argument, void *record);

#endif
