/*
 * webtexts.cpp - the web texts an output item or a report page carries:
 * links, event handlers, markup, attributes and scripts, read through
 * the property system when the item or the instance is made; the element
 * accessors they are read with.
 */
#include "rwwebtexts.h"

#include <cstring>
#include <string>

#include "korv/model/screen.h"

#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "rwalloc.h"
#include "rwhandle.h"
#include "rwlayout.h"

namespace {

// Gathers the web-related property texts of one report element or one report screen into a single
// RW_WEB_TEXTS. Both entry points work alike: they allocate the holder, walk a fixed table of
// property ids, add each text that isn't blank, collect the scripts and let finish() decide
// whether the result is kept. A flag carried through these steps stops further adding after the
// first failure. Texts of an element come through sm_rw_element_prop_text, which hides whether a
// value is a report setting or an ordinary property.
enum {
    PR_LABEL = 303, PR_LINK = 9217, PR_ON_CLICK = 9221, PR_ON_LOAD = 9223, PR_ON_MOUSE_OVER = 9224,
    PR_ON_UNLOAD = 9227, PR_PREFIX_MARKUP = 9228, PR_ATTRIBUTES = 9229, PR_SUFFIX_MARKUP = 9230,
    PR_HEAD_MARKUP = 9231, PR_BODY_ATTRIBUTES = 9232, PR_IMAGE_MAP = 9234, PR_JAVASCRIPT = 9236,
    PR_LINK_ATTRIBUTES = 9237, PR_HORIZ_ANCHOR = 3090, PR_VERTICAL_ANCHOR = 3091, PR_ACTIVE_PIXMAP = 3100,
    PR_WIDTH = 77, PR_HEIGHT = 76, PR_BG_COLOR_NUM = 15,
};

struct WebRow {
    int32_t id;
    bool picture_only; /* taken only when the object shows a picture */
};
const WebRow k_widget_rows[] = {
    {PR_LINK, false},         {PR_IMAGE_MAP, true},        {PR_LABEL, true},
    {PR_PREFIX_MARKUP, false}, {PR_SUFFIX_MARKUP, false},  {PR_ON_CLICK, false},
    {PR_ON_MOUSE_OVER, false}, {PR_ATTRIBUTES, false},     {PR_LINK_ATTRIBUTES, false},
    {PR_HORIZ_ANCHOR, false},  {PR_VERTICAL_ANCHOR, false},
};
const int32_t k_report_rows[] = {PR_HEAD_MARKUP, PR_BODY_ATTRIBUTES, PR_ON_LOAD, PR_ON_UNLOAD};

// Null, empty and spaces-only texts count as no text; a tab or a line break already counts as
// text.
bool has_text(const char *t)
{
    for (; t && *t; ++t)
        if (*t != ' ')
            return true;
    return false;
}

/* Adds the property's text when it has one; false when memory ran out. */
bool add_text(RW_WEB_TEXTS *web, int32_t property, const char *text)
{
    // A blank text is a success too, so true doesn't prove that anything was added.
    return !has_text(text) || sm_rw_web_text_add(web, property, text) == 0;
}

/* Null when the object has no web texts at all. */
RW_WEB_TEXTS *finish(RW_WEB_TEXTS *web, bool ok)
{
    // Takes over web: on a failure or an empty result it is freed here, so callers may use only
    // the returned pointer.
    if (!ok || (!web->texts && !web->scripts)) {
        sm_rw_web_texts_free(web);
        return nullptr;
    }
    return web;
}

} // namespace

RW_TEXT_LIST *sm_rw_web_scripts_collect(void *object, RW_WEB_TEXTS *web)
{
    int id = sm_prop_objid_of(PROP_SPACE_API, object);
    int n = sm_prop_num_items(PROP_SPACE_API, id, 0, PR_JAVASCRIPT);
    // Script items are numbered from 1; the single-valued properties are fetched with item 0.
    // Blank items are skipped without ending the loop.
    for (int i = 1; i <= n; ++i) {
        char *text = sm_prop_fetch_str(PROP_SPACE_API, id, i, PR_JAVASCRIPT, 0);
        if (has_text(text) && sm_rw_web_text_add(web, PR_JAVASCRIPT, text) != 0)
            return nullptr;
    }
    return web->scripts;
}

void *sm_rw_element_object(const RW_ELEMENT *element) { return element ? element->object : nullptr; }

std::string sm_rw_element_prop_text(const RW_ELEMENT *element, int property)
{
    void *object = sm_rw_element_object(element);
    const char *text = nullptr;
    if (!object)
        return "";
    // These three codes are element queries, not property ids, so they bypass the property system.
    // The element is passed as an array of one, hence index 0.
    if (property == RW_EQ_SOURCE || property == RW_EQ_INITIALIZE_IN || property == RW_EQ_UPDATE_IN)
        sm_rw_element_query(element, 0, property, &text);
    else
        text = sm_prop_fetch_str(PROP_SPACE_API, sm_prop_objid_of(PROP_SPACE_API, object), 0, property, 0);
    return text ? text : "";
}

RW_WEB_TEXTS *sm_rw_web_texts_of_widget(const RW_ELEMENT *element)
{
    void *object = sm_rw_element_object(element);
    RW_WEB_TEXTS *web = object ? rw_new<RW_WEB_TEXTS>() : nullptr;
    if (!web)
        return nullptr;
    // Decided once before the loop, because the image map and label rows apply only to an object
    // with an active pixmap.
    bool picture = has_text(sm_rw_element_prop_text(element, PR_ACTIVE_PIXMAP).c_str());
    bool ok = true;
    for (const WebRow &row : k_widget_rows)
        if (ok && (picture || !row.picture_only))
            ok = add_text(web, row.id, sm_rw_element_prop_text(element, row.id).c_str());
    if (ok)
        sm_rw_web_scripts_collect(object, web);
    /* a chart's picture size in pixels and its background */
    const OBJ_HEADER *h = static_cast<const OBJ_HEADER *>(object);
    // The object may be a widget, label or box, so its kind is checked through the common header
    // before box_flags is read.
    if (ok && h->obj_kind == OBJ_BOX && (static_cast<const BOX_REC *>(object)->box_flags & BX_CHART)) {
        const BOX_REC *b = static_cast<const BOX_REC *>(object);
        ok = sm_rw_web_text_add(web, PR_WIDTH, std::to_string((b->right - b->left + 1) * 10).c_str()) == 0 &&
             sm_rw_web_text_add(web, PR_HEIGHT, std::to_string((b->bottom - b->top + 1) * 15).c_str()) == 0 &&
             add_text(web, PR_BG_COLOR_NUM, sm_rw_element_prop_text(element, PR_BG_COLOR_NUM).c_str());
    }
    return finish(web, ok);
}

RW_WEB_TEXTS *sm_rw_web_texts_of_report(void *report_screen)
{
    RW_WEB_TEXTS *web = report_screen ? rw_new<RW_WEB_TEXTS>() : nullptr;
    if (!web)
        return nullptr;
    int id = sm_prop_objid_of(PROP_SPACE_API, report_screen);
    bool ok = true;
    for (int32_t property : k_report_rows)
        if (ok)
            ok = add_text(web, property, sm_prop_fetch_str(PROP_SPACE_API, id, 0, property, 0));
    if (ok)
        sm_rw_web_scripts_collect(report_screen, web);
    return finish(web, ok);
}
