/*
 * fieldedit.cpp - one edit of a field's widget or of a field group set or
 * removed by its ED_ code, in the addressing forms of the field families.
 */
#include <cstring>

#include "fsetint.h"
#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/model/ldb.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"

namespace {
/* Longest text an edit item carries. */
constexpr size_t EDIT_TEXT_MAX = 252;
/* Item head (length and type) and the text's terminator. */
constexpr size_t ITEM_OVERHEAD = 3;

// The edit goes on the chain of the field's widget, so the elements of one widget share it, or on
// the group when the reference stands for a group. The answer is 0 only if edit_replace succeeded;
// a null reference or a code outside BEDMODS up to NEDMODS gives -1 with no edit touched.
int edit_set_ref(DATA_REF *storage, DATA_REF *ref, int code, const char *text)
{
    int answer = -1;
    if (ref && code >= BEDMODS && code < NEDMODS) {
        int type = code - BEDMODS;
        void *object = nullptr;
        if (FIELD_REC *e = dataref_element(ref))
            object = e->widget;
        else if (dataref_base_kind(ref) == DR_GROUP)
            object = ref->object;
        if (object) {
            // The buffer starts zeroed, so null text passes on an empty list and edit_replace just
            // takes the old edit out. Longer text is cut at 252 characters, which keeps the item's
            // length at 255 or less.
            edit_item items[ITEM_OVERHEAD + EDIT_TEXT_MAX + 1] = {};
            edit_item *list = items;
            if (text) {
                size_t n = std::strlen(text);
                if (n > EDIT_TEXT_MAX)
                    n = EDIT_TEXT_MAX;
                // For "AB" the item is 5, type, 'A', 'B', 0, and one more 0 closes the list.
                items[0] = static_cast<edit_item>(n + ITEM_OVERHEAD);
                items[1] = static_cast<edit_item>(type);
                std::memcpy(items + 2, text, n);
                items[n + 2] = 0;
                items[n + ITEM_OVERHEAD] = 0; /* ends the list */
            }
            answer = edit_replace(obj_ext_chain(object), type, list) < 0 ? -1 : 0;
            // The screen's name index and the widget's cached twin were made from the old name, so
            // both are renewed; a group's name needs neither.
            if (answer == 0 && code == ED_NAMED && obj_kind(object) == OBJ_WIDGET) {
                auto *w = static_cast<WIDGET_REC *>(object);
                if (w->h.owner)
                    screen_name_index_build(w->h.owner);
                ldb_twin_cache_reset(w);
            }
        }
    }
    // Refusals pass through here too, so the callers leave the release to this function.
    dataref_release(storage, 0);
    return answer;
}

int edit_set_core(const char *name, int field_number, int element, int occurrence, int code, const char *text)
{
    DATA_REF ref{};
    return edit_set_ref(&ref, dataref_resolve(&ref, name, field_number, element, occurrence, DR_POSITION), code,
                        text);
}
} // namespace

int field_edit_set(int f, int code, const char *text) { return edit_set_core(nullptr, f, 0, 0, code, text); }
int n_field_edit_set(const char *name, int code, const char *text) { return edit_set_core(name, 0, 0, 0, code, text); }
int e_field_edit_set(const char *name, int element, int code, const char *text)
{
    return edit_set_core(name, 0, element, 0, code, text);
}
int i_field_edit_set(const char *name, int occurrence, int code, const char *text)
{
    return edit_set_core(name, 0, 0, occurrence, code, text);
}
int o_field_edit_set(int f, int occurrence, int code, const char *text)
{
    return edit_set_core(nullptr, f, 0, occurrence, code, text);
}

// An unset lookup cell or an object not found ends as a null reference, which edit_set_ref answers
// with -1.
int obj_id_field_edit_set(int space, int id, int occurrence, int code, const char *text)
{
    auto lookup = data_cells().prop_objid_object;
    int single = 0;
    void *object = lookup ? lookup(space, id, &single) : nullptr;
    DATA_REF ref{};
    return edit_set_ref(&ref, object ? dataref_of_object(&ref, object, occurrence, DR_POSITION, 0) : nullptr, code,
                        text);
}
