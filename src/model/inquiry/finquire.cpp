/*
 * finquire.cpp - the shape and scrolling state of a field (the FD_ codes),
 * field groups and the names of fields.
 */
#include <cstring>

#include "attrs.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/model/fieldset.h"
#include "korv/model/groups.h"
#include "korv/model/inquiry.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"

namespace {
// Codes answered by both group_ref_inquire and sm_gp_inquire; any other code gets -1 there.
enum { GP_FLAGS = 16384, GP_NOCCS = 16385 };
constexpr int NOT_ANSWERED = -1;
// The range of widget types whose elem_length includes 4 columns that length_of leaves out.
enum { CHECK_TYPE_FIRST = 6, CHECK_TYPE_LAST = 7, CHECK_MARK_WIDTH = 4 };

// Common path of the sm_ field inquiries: resolve a reference, ask it, release it. The release
// also runs when resolving failed, which is why ref starts zeroed.
int inquire_core(const char *name, int field_number, int element, int occurrence, int code)
{
    DATA_REF ref{};
    // FD_SCATTR looks at the occurrence's own attribute override, so it needs a reading reference;
    // for the other codes the position is enough.
    int mode = code == FD_SCATTR ? DR_READ : DR_POSITION;
    int answer = dataref_resolve(&ref, name, field_number, element, occurrence, mode)
                     ? field_inquire_ref(&ref, code)
                     : NOT_ANSWERED;
    dataref_release(&ref, 0);
    return answer;
}

// Answers for a reference that is not a field: codes from FD_SHLENG to FD_SCINCR give 0 and
// FD_FELT gives 1, the same values as a field without shift or array data gives for shift
// increment, offset, scroll increment and first element.
int other_reference(int code)
{
    if (code >= FD_SHLENG && code <= FD_SCINCR)
        return 0;
    return code == FD_FELT ? 1 : NOT_ANSWERED;
}

SHIFT_INFO *shift_of(WIDGET_REC *w)
{
    EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_SHIFT);
    return b ? ext_data<SHIFT_INFO>(b) : nullptr;
}

// For widget types 6 and 7 an elem_length of 14 is reported as 10; other types report it
// unchanged.
int length_of(WIDGET_REC *w)
{
    bool check = w->widget_type >= CHECK_TYPE_FIRST && w->widget_type <= CHECK_TYPE_LAST;
    return w->elem_length - (check ? CHECK_MARK_WIDTH : 0);
}
} // namespace

// Rejects null, codes outside FD_LINE to FD_TASIZE and property references before touching an
// element. Optional array and shift data may be missing, and each case below picks its own answer
// for that.
int field_inquire_ref(DATA_REF *ref, int code)
{
    if (!ref || code < FD_LINE || code > FD_TASIZE || dataref_base_kind(ref) == DR_PROPERTY)
        return NOT_ANSWERED;
    if (!dataref_is_field(ref))
        return other_reference(code);
    FIELD_REC *e = dataref_element(ref);
    if (!e)
        return NOT_ANSWERED;
    WIDGET_REC *w = e->widget;
    ARRAY_INFO *array = w->array_info ? ext_data<ARRAY_INFO>(w->array_info) : nullptr;
    SHIFT_INFO *shift = shift_of(w);
    // An offscreen occurrence has no line or column to report, but the other codes still answer
    // from its widget.
    bool shown = dataref_base_kind(ref) != DR_OFFSCREEN;
    switch (code) {
    case FD_LINE: return shown ? e->row : NOT_ANSWERED;
    case FD_COLM: return shown ? e->column : NOT_ANSWERED;
    case FD_ATTR: return static_cast<int>(field_attr_resolve(e));
    case FD_LENG:
    case FD_TLENG: return length_of(w);
    case FD_ASIZE:
    case FD_TASIZE: return w->elem_count;
    // Position within the widget counted from 1, by pointer difference: the third element gives 2
    // + 1 = 3. This needs e to point into w->elements.
    case FD_ELT: return static_cast<int>(e - w->elements) + 1;
    case FD_SHLENG: return widget_data_length(w);
    case FD_SHINCR: return shift ? shift->increment : 0;
    case FD_SHOFS: return shift ? shift->offset : 0;
    case FD_SCINCR: return array ? array->scroll_increment : 0;
    case FD_SCFLAG: return array ? ((array->flags & AF_CIRCULAR) ? 1 : 0) : NOT_ANSWERED;
    case FD_SCATTR:
        if (!array)
            return NOT_ANSWERED;
        // An override of 0 means none is set, so the field's resolved attribute is given instead.
        return static_cast<int>(ref->attr_override ? ref->attr_override : field_attr_resolve(e));
    case FD_FELT: return array ? array->first_shown : 1;
    case FD_LUID: return array ? static_cast<int>(array->held_count) : NOT_ANSWERED;
    // Spacing is measured between the first two elements, so columns 5 and 17 give 12. With a
    // single element there is no distance and the answer is 0.
    case FD_HOFF: return w->elem_count > 1 ? w->elements[1].column - w->elements[0].column : 0;
    case FD_VOFF: return w->elem_count > 1 ? w->elements[1].row - w->elements[0].row : 0;
    case FD_WIDGET: return w->widget_type;
    default: return NOT_ANSWERED;
    }
}

int group_ref_inquire(DATA_REF *ref, int code)
{
    if (!ref || dataref_base_kind(ref) != DR_GROUP || !ref->object)
        return NOT_ANSWERED;
    auto *g = static_cast<GROUP_REC *>(ref->object);
    return code == GP_FLAGS ? g->group_flags : code == GP_NOCCS ? g->total_occurrences : NOT_ANSWERED;
}

// The five entries differ just in how they name the field: by number or by name, with 0 for each
// part not given.
extern "C" int sm_finquire(int f, int code) { return inquire_core(nullptr, f, 0, 0, code); }
extern "C" int sm_o_finquire(int f, int o, int code) { return inquire_core(nullptr, f, 0, o, code); }
extern "C" int sm_n_finquire(const char *n, int code) { return inquire_core(n, 0, 0, 0, code); }
extern "C" int sm_e_finquire(const char *n, int e, int code) { return inquire_core(n, 0, e, 0, code); }
extern "C" int sm_i_finquire(const char *n, int o, int code) { return inquire_core(n, 0, 0, o, code); }

extern "C" int sm_gp_inquire(const char *name, int code)
{
    SCREEN_REC *s = model().current_screen;
    // Without a screen or a name the index becomes -1, and the test below returns before s is
    // used.
    int index = s && name ? group_index_by_name(name) : -1;
    // Index 0 is refused as well: groups count from 1, and SC_NGRPS in the screen codes likewise
    // leaves slot 0 out.
    if (index < 1 || index >= s->group_count || !s->groups[index])
        return NOT_ANSWERED;
    GROUP_REC *g = s->groups[index];
    return code == GP_FLAGS ? g->group_flags : code == GP_NOCCS ? g->total_occurrences : NOT_ANSWERED;
}

// Returns a scratch buffer, empty when there is no such widget or it has no name, so the result
// needs no null check for those cases.
extern "C" char *sm_name(int field_number)
{
    char *out = scratch_buffer();
    out[0] = 0;
    WIDGET_REC *w = screen_widget_of(model().current_screen, field_number);
    if (const char *name = w ? obj_name(w) : nullptr) {
        std::strncpy(out, name, SCRATCH_SIZE - 1);
        // strncpy adds no terminator when the name fills the whole space, so the last byte is set
        // explicitly.
        out[SCRATCH_SIZE - 1] = 0;
    }
    return out;
}
