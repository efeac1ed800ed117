/*
 * tmfieldfns.cpp - the transaction manager's field functions: the check of
 * a typed value against the child table of a validation link (fetching the
 * matching row), and the current occurrence of the table views kept in step
 * with the cursor.
 */
#include <string>

#include "gensql.h"
#include "korv/bitop.h"
#include "korv/emsg.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screen.h"
#include "korv/model/screenstack.h"
#include "korv/tm/tm.h"
#include "tmcore.h"
#include "tminfo.h"

namespace {
enum { SM_TABLOOK = 32858, VALIDED_BIT = 32 };
/* Second flag byte of an element: its text wraps across the occurrences. */
constexpr unsigned char FB1_WORD_WRAP = 0x40;

WIDGET_REC *widget_of(int field)
{
    SCREEN_REC *s = model().current_screen;
    return s ? screen_widget_of(s, field) : nullptr;
}

/* The current table view and its parent's occurrence, restored on every
   path. */
struct TvContext {
    std::string tv = text_attr(TM_TV_NAME);
    TM_TV_INFO *parent = nullptr;
    int parent_occ = 0;
    ~TvContext()
    {
        if (parent)
            parent->cur_occ = parent_occ;
        tm_attr_store_text(TM_TV_NAME, tv.c_str());
    }
    /* The child current, hanging on the parent's occurrence occ. */
    void child_current(const char *child, WIDGET_REC *link, int occ)
    {
        tm_attr_store_text(TM_TV_NAME_CREATE, child);
        sm_tm_set_cur_link(link);
        TM_TV_INFO *v = tm_cur_tv_info();
        if (v && v->parent) {
            if (!parent) {
                parent = v->parent;
                parent_occ = parent->cur_occ;
            }
            v->parent->cur_occ = occ;
        }
    }
};
} // namespace

extern "C" int sm_fkeyval(int field, char *, int occ, int bits)
{
    TM_TRANSACTION *t = tm_state().current;
    int mode = t ? t->mode : TM_INITIAL_MODE;
    if (mode == TM_INITIAL_MODE || mode == TM_VIEW_MODE)
        return 0;
    WIDGET_REC *w = widget_of(field);
    const char *link_name = w ? tm_item_text(&w->h.extensions, DM_VALIDATIONLINK, 0) : nullptr;
    if (!link_name || (bits & VALIDED_BIT) || sm_o_bitop(field, occ, BIT_TST, N_VALIDED) > 0)
        return 0;
    WIDGET_REC *link = tm_link_find(link_name);
    const char *child = link ? tm_item_text(&link->h.extensions, DM_CHTABLE, 0) : nullptr;
    if (!child || !tm_widget_tview(w))
        return 0;
    std::string child_name = child;
    int rc;
    {
        TvContext keep;
        keep.child_current(child_name.c_str(), link, occ);
        rc = sm_tm_command("validate_link");
    }
    if (rc == DM_TM_ERR_INCOMPLETE_KEY)
        return 1;
    if (rc != 0) {
        sm_o_gofield(field, occ);
        sm_qui_msg(sm_msg_get(SM_TABLOOK));
        return -1;
    }
    TvContext keep;
    keep.child_current(child_name.c_str(), link, occ);
    gen_validation_select_flag(true);
    std::string command = "select " + child_name + " validate_tv";
    rc = sm_tm_command(command.c_str());
    gen_validation_select_flag(false);
    return rc == 0 ? 0 : -1;
}

extern "C" int dm_set_ptocc(int field, char *, int occ, int flags)
{
    TM_TRANSACTION *t = tm_state().current;
    if (!(flags & K_ENTRY) || !t)
        return 0;
    WIDGET_REC *w = widget_of(field);
    TVIEW_REC *tv = tm_widget_tview(w);
    TM_TV_INFO *info = nullptr;
    for (TM_TV_INFO *v = t->tv_list; tv && v; v = v->next)
        if (v->tv_object == tv)
            info = v;
    if (!info)
        return 0;
    /* a word-wrapped field's text spans its occurrences: it is one row */
    int current = w && (w->elements[0].flags[1] & FB1_WORD_WRAP) ? 1 : occ;
    for (TM_TV_INFO *v = t->tv_list; v; v = v->next)
        if (v == info || (info->sv_head && v->sv_head == info->sv_head))
            v->cur_occ = current;
    return 0;
}
