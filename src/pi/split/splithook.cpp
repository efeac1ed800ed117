/*
 * splithook.cpp - the splitter model's handler of the splitter hook, its
 * installation, and the name lookup and visit of splitters and panes.
 */
#include <cstring>

#include "korv/emsg.h"
#include "korv/foundation/fcells.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "splitint.h"

namespace {

// Answer of list_make when the list block cannot be allocated. It reaches the hook's caller only
// through SPLIT_CODE_READ sent without data.
enum { LIST_NOMEM = -5 };

// A null name on either side never matches, so unnamed objects are passed over instead of being
// compared.
bool named(void *object, const char *name)
{
    const char *n = obj_name(object);
    return n && name && std::strcmp(n, name) == 0;
}

// Answers 0 for a splitter and 1 for a pane. A miss also answers 0 and leaves *req->result
// untouched, so the caller tells a miss from a splitter only by the value it put there beforehand.
int find(OBJ_FIND_REQ *req)
{
    for (SPLITTER_REC *s = split_first(req->screen); s; s = s->next) {
        if (named(s, req->name)) {
            *req->result = s;
            return 0;
        }
        // The panes of a grid are one block starting at grid[0], so a single counter covers all
        // rows.
        for (int i = 0; i < s->rows * s->columns; ++i)
            if (named(&s->grid[0][i], req->name)) {
                *req->result = &s->grid[0][i];
                return 1;
            }
    }
    return 0;
}

// The first nonzero answer of the visitor ends the walk and is both stored in the request and
// returned. A pane holding a nested splitter is not visited; that splitter stands in the same
// screen list and gets its own turn.
int visit(VISIT_REQ *req)
{
    for (SPLITTER_REC *s = split_first(req->screen); s; s = s->next) {
        int answer = req->visitor(OBJ_SPLITTER, s, req->user);
        for (int i = 0; answer == 0 && i < s->rows * s->columns; ++i)
            if (!split_holds_splitter(&s->grid[0][i]))
                answer = req->visitor(OBJ_SPLITTER_PANE, &s->grid[0][i], req->user);
        if (answer) {
            req->result = answer;
            return answer;
        }
    }
    return 0;
}

// Without a current screen there is nothing to prepare, and that counts as success.
int list_make()
{
    SCREEN_REC *screen = model().current_screen;
    if (!screen)
        return 0;
    if (split_list_make(screen) != 0) {
        sm_fqui_msg(SM_MALLOC, nullptr);
        return LIST_NOMEM;
    }
    return 0;
}

} // namespace

// Null data is answered with 0 for most codes. For SPLIT_CODE_READ it instead means making the
// current screen's list, and the property handlers check their request themselves.
extern "C" int sm_split_model_hook(int code, void *data)
{
    switch (code) {
    case SPLIT_CODE_READ: return data ? split_record_read(static_cast<RECORD_REQ *>(data)) : list_make();
    case SPLIT_CODE_FREED: return data ? split_screen_freed(static_cast<SCREEN_REC *>(data)) : 0;
    case SPLIT_CODE_LINK: {
        auto *req = static_cast<SPLIT_SCREEN_REQ *>(data);
        return req && req->screen ? split_link(req->screen, req->value) : 0;
    }
    case SPLIT_CODE_WRITE: return data ? split_records_write(static_cast<SECTION_REQ *>(data)) : 0;
    case SPLIT_CODE_FIND: return data ? find(static_cast<OBJ_FIND_REQ *>(data)) : 0;
    case SPLIT_CODE_PROP_GET: return split_prop_get(static_cast<PROP_REQUEST *>(data));
    case SPLIT_CODE_PROP_SET: return split_prop_set(static_cast<PROP_REQUEST *>(data));
    case SPLIT_CODE_FORM: return data ? split_form_changed(static_cast<PANE_REC *>(data)) : 0;
    case SPLIT_CODE_VISIT: return data ? visit(static_cast<VISIT_REQ *>(data)) : 0;
    case SPLIT_CODE_RAISE: return split_raise();
    case SPLIT_CODE_FIRST: return split_first_member(static_cast<SCREEN_REC **>(data));
    case SPLIT_CODE_NESTED: {
        auto *req = static_cast<SPLIT_FREE_REQ *>(data);
        if (req && req->splitter)
            split_free(req->splitter, req->flag != 0);
        return 0;
    }
    default: return 0;
    }
}

extern "C" void sm_split_hook_install(void)
{
    // Only an empty cell is filled, so a handler put there earlier stays in place and repeated
    // calls change nothing.
    if (!hook_cells().splitter_hook)
        hook_cells().splitter_hook = sm_split_model_hook;
}
