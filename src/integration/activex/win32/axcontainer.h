/*
 * axcontainer.h - the container of one ActiveX widget occurrence: the
 * control's interfaces, the site objects the control asks for, its events
 * and dispatch nodes, and the ActiveX service through which the COM side
 * reaches containers.
 */
#ifndef KORV_INTEGRATION_AXCONTAINER_H
#define KORV_INTEGRATION_AXCONTAINER_H

#include "comwin.h"

#include <cstdint>

#include "comobj.h"
#include "korv/integration/axwin.h"

struct MW_WIDGET;
struct MW_CREATE;
struct EVENT_ENTRY;
struct EVENT_SINK;
struct AX_CONTAINER;

enum { AX_SITE_CLIENT, AX_SITE_INPLACE, AX_SITE_FRAME, AX_SITE_CONTAINER, AX_SITE_CONTROL, AX_SITE_AMBIENT,
       AX_SITE_COUNT };

/* The site part. */
struct AX_SITE {
    MW_WIDGET *widget;      /* the occurrence */
    HWND window;            /* the container window, from WM_CREATE */
    int user_mode;          /* 0 while the screen is open for design */
    int sizing;             /* size changes of the window set the control's extent */
    COLORREF back, fore;
    IFontDisp *font;        /* ambient font, or null */
    IUnknown *sites[AX_SITE_COUNT]; /* made on first request, one reference kept */
};

/* The head ids and dispatch nodes name the container by: kind 2 with no
   owning screen, then the container. */
struct AX_HEAD {
    OBJ_HEADER header;
    AX_CONTAINER *container;
};

struct AX_CONTAINER {
    AX_SITE site;
    IID event_iid;
    DWORD cookie;
    EVENT_ENTRY *events;
    int event_count;
    HWND control_window;
    CLSID clsid;
    RECT position;
    WIDGET_REC *widget;
    AX_HEAD head;
    IOleObject *object;
    IOleInPlaceObject *inplace;
    IOleInPlaceActiveObject *active;
    IOleControl *control;
    DISPATCH_NODE *nodes;
    EVENT_SINK *sink;
};


/* Container (axcontainer.cpp). */
AX_CONTAINER *sm_ax_container_new(MW_CREATE *context);
void sm_ax_container_delete(AX_CONTAINER *container);
/* The control and everything held of it released; the container stays
   (OLE ends under it). */
void ax_container_detach(AX_CONTAINER *container);
void ax_containers_detach();
int sm_ax_control_create(AX_CONTAINER *container, const CLSID *clsid);
void sm_ax_persist_load(AX_CONTAINER *container);
void sm_ax_fit_extent(MW_WIDGET *widget, long width, long height);
void sm_ax_inplace_update(AX_CONTAINER *container);
void sm_ax_colors_update(AX_CONTAINER *container);
void sm_ax_ambient_font(AX_CONTAINER *container);
void sm_ax_focus_set(AX_CONTAINER *container, int flag);
void sm_ax_focus_lost(AX_CONTAINER *container);
HRESULT sm_ax_container_qi(AX_CONTAINER *container, REFIID iid, void **out);
HRESULT sm_ax_event_fire(AX_CONTAINER *container, DISPID dispid, DISPPARAMS *params);
int sm_ax_subobject_register(AX_CONTAINER *container, VARIANT *value);
HRESULT sm_ax_events_connect(AX_CONTAINER *container);
/* The container of a head: a widget's through its object id, or a
   container's own. Null: none. */
AX_CONTAINER *ax_container_of_head(OBJ_HEADER *head);
/* The occurrence of an ActiveX widget's node whose container is set. */
MW_WIDGET *sm_ax_container_of(OBJID_NODE *node);
/* The first live container of a widget, or null. */
AX_CONTAINER *ax_container_of_widget(WIDGET_REC *widget);
/* The container's dots per inch on the display. */
void ax_display_dpi(int *x, int *y);

/* Site objects (axsites.cpp). */
HRESULT sm_ax_site_qi(AX_CONTAINER *container, REFIID iid, void **out);
/* Each site object released until it is gone. */
void ax_sites_release(AX_CONTAINER *container);
HRESULT ax_transform_coords(AX_CONTAINER *container, POINTL *himetric, POINTF *point, DWORD flags);
HRESULT ax_ambient_get(AX_CONTAINER *container, DISPID id, VARIANT *result);

/* The property bag (axbag.cpp): made from the widget's stored texts. */
struct AX_PROP_BAG;
AX_PROP_BAG *ax_bag_new(WIDGET_REC *widget);
IPropertyBag *ax_bag_interface(AX_PROP_BAG *bag);
int ax_bag_count(AX_PROP_BAG *bag);
/* Every item the control did not read, handed to the function. */
void ax_bag_unread(AX_PROP_BAG *bag, void (*function)(const char *name, const char *value, void *data), void *data);

/* Windows (axwindow.cpp). */
void ax_children_unsubclass(HWND window);

#endif
