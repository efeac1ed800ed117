/*
 * wrapprops.cpp - how a widget lays its text out: left or right
 * justification, and word wrap of a multiline text.
 */
#include <new>
#include <string>
#include <vector>

#include "builtin.h"
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "widgetuse.h"

namespace {
enum { PV_LEFT = 0, PV_RIGHT = 2 };
enum { RW_WORD_WRAP_APPLIES = 31 };
enum { WT_MULTILINE = 3 };
enum : uint8_t { FB2_WRAP_CLEARS = 0x80, FB3_WRAP_CLEARS = 0x0F };
enum : uint32_t { ATTR_BLANK = 8 };
constexpr int SHIFT_ALL = 255;
constexpr size_t TEXT_BUFFER = 256;

/* Edits that have no meaning for word-wrapped text: exit function, filter
 * expression, check digit, update frequency, amount format, edit mask,
 * selection screens, password character, value limits and date formats. */
constexpr int WRAP_DROPS[] = {51, 43, 15, 57, 47, 12, 24, 20, 97, 3, 2, 45, 46};

void ws_tell(int request, int value, void *object)
{
    if (ws_hook_fn hook = foundation_cells().ws_hook)
        hook(request, value, object);
}

/* The occurrences a re-layout must keep: at least every element's. */
int occurrences_kept(WIDGET_REC *w)
{
    int count = widget_num_occurs(w);
    return count > w->elem_count ? count : w->elem_count;
}

/* Saves every occurrence's text, clears the array, changes the bit on
 * every element and the array's copy, and stores the texts again so
 * they take the new side. The widget's screen is current. */
int32_t justify(WIDGET_REC *w, int value)
{
    int field = widget_fldno(w);
    std::vector<std::string> texts;
    try {
        int count = occurrences_kept(w);
        texts.reserve(static_cast<size_t>(count));
        char buffer[TEXT_BUFFER];
        for (int occurrence = 1; occurrence <= count; ++occurrence) {
            buffer[0] = 0;
            if (sm_o_getfield(buffer, field, occurrence) < 0)
                buffer[0] = 0;
            texts.emplace_back(buffer);
        }
    } catch (const std::bad_alloc &) {
        return PR_E_MALLOC;
    }
    sm_clear_array(field);
    auto put = [value](uint8_t &flags) {
        flags = static_cast<uint8_t>(value == PV_RIGHT ? flags | FB2_RIGHT_JUSTIFIED : flags & ~FB2_RIGHT_JUSTIFIED);
    };
    for (int i = 0; i < w->elem_count; ++i)
        put(w->elements[i].flags[2]);
    if (ARRAY_INFO *info = widget_array(w))
        put(info->element_flags[2]);
    ws_tell(WSR_JUSTIFY, value, w);
    for (size_t i = 0; i < texts.size(); ++i)
        if (!texts[i].empty())
            sm_o_putfield(field, static_cast<int>(i) + 1, texts[i].c_str());
    sm_oshift(field, value == PV_RIGHT ? SHIFT_ALL : -SHIFT_ALL);
    return 0;
}
} // namespace

int32_t prop_justification_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    if (widget_wrapped(w) || w->elem_count < 1)
        return PR_E_PROP;
    r->type = PROP_T_INT;
    r->int_value = (w->elements[0].flags[2] & FB2_RIGHT_JUSTIFIED) ? int{PV_RIGHT} : int{PV_LEFT};
    return 0;
}

int32_t prop_justification_set(PROP_REQUEST *r)
{
    if (r->int_value != PV_LEFT && r->int_value != PV_RIGHT)
        return PR_E_PROP_VAL;
    WIDGET_REC *w = request_widget(r);
    ScreenSwitch use(w);
    return justify(w, r->int_value);
}

int32_t prop_word_wrap_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    if (auto hook = hook_cells().report_writer_hook) {
        if (!hook(RW_WORD_WRAP_APPLIES, 0, w))
            return PR_E_PROP;
    } else if (w->widget_type != WT_MULTILINE) {
        return PR_E_PROP;
    }
    if (w->elem_count < 1)
        return PR_E_PROP;
    r->type = PROP_T_BOOL;
    r->int_value = widget_wrapped(w);
    return 0;
}

int32_t prop_word_wrap_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    bool on = r->int_value != 0;
    ScreenSwitch use(w);
    int32_t rc = 0;
    if (on) {
        if ((w->elements[0].flags[2] & FB2_RIGHT_JUSTIFIED) && justify(w, PV_LEFT) == PR_E_MALLOC)
            rc = PR_E_MALLOC;
        /* wrapped text does not shift: the data is the element's length */
        ext_block_detach(w, EXT_SHIFT, 1);
        EXT_BLOCK **chain = obj_ext_chain(w);
        for (int type : WRAP_DROPS)
            if (edit_put_text(chain, type, nullptr))
                rc = PR_E_MALLOC;
        for (int i = 0; i < w->elem_count; ++i) {
            FIELD_REC &e = w->elements[i];
            e.flags[0] &= static_cast<uint8_t>(~FB0_FILTER);
            e.flags[1] |= FB1_WORD_WRAP;
            e.flags[2] &= static_cast<uint8_t>(~FB2_WRAP_CLEARS);
            e.flags[3] &= static_cast<uint8_t>(~FB3_WRAP_CLEARS);
            e.attribute &= ~ATTR_BLANK;
        }
    } else {
        for (int i = 0; i < w->elem_count; ++i)
            w->elements[i].flags[1] &= static_cast<uint8_t>(~FB1_WORD_WRAP);
    }
    ARRAY_INFO *info = widget_array(w);
    if (info && (on || info->sync_group || info->maximum != w->elem_count)) {
        info->flags &= static_cast<uint8_t>(~AF_CIRCULAR);
        if (array_info_reinit(w) < 0)
            rc = PR_E_MALLOC;
    } else if (info) {
        array_info_free(info);
    } else if (on) {
        if (!array_info_attach(w, w->elem_count, AF_VSCROLL_BAR, 0) || array_scroll_init(widget_array(w)) < 0)
            rc = PR_E_MALLOC;
    }
    sm_clear_array(widget_fldno(w));
    ws_tell(WSR_WIDGET_REBUILD, 1, w);
    return rc;
}
