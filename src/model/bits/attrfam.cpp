/*
 * attrfam.cpp - the attribute families: the element attribute changed by
 * a mask (sm_mod_attr, sm_chg_attr) and the attribute an occurrence
 * carries with it when its array scrolls (sm_achg).
 */
#include "attrs.h"
#include "korv/wsrequests.h"
#include "korv/bitop.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"

namespace {
// Calls that take a name, number or element resolve a DATA_REF, hand it to one of two workers and
// release it; the dataref_ calls pass the caller's own reference straight through. mod_attr_ref
// edits the element's own attribute, while achg_ref edits the override that takes precedence over
// it and, for occurrences, the copy held with the data. Both combine old and new as attribute |
// (old & ~mask) and give the old value to the window system hook when one is installed. The sm_
// calls run with option 37 on; the others leave the option alone.
enum { ENTEXT_OPTION = 37 };
// As a mask this replaces the low 16 bits and keeps the high 16: old 0x12340007 with attribute
// 0x82 gives 0x12340082.
constexpr uint32_t LOW_WORD = 0xFFFF;

/* The option that marks an application text change, on for one call. */
struct EntextOn {
    // Holds what sm_option returned when the option was set to 1, so that the destructor can put
    // it back on every return path.
    int saved = sm_option(ENTEXT_OPTION, 1);
    ~EntextOn() { sm_option(ENTEXT_OPTION, saved); }
};

// The record lives on this stack frame, so its address is good only until the hook returns.
void notice(FIELD_REC *e, int value, uint32_t attribute, int which)
{
    if (ws_hook_fn hook = foundation_cells().ws_hook) {
        WS_ELEM_VALUE record{e, static_cast<int32_t>(attribute), which};
        hook(WSR_OCC_ATTRIBUTE, value, &record);
    }
}

void mark_changed(FIELD_REC *e) { field_mark_changed(e); }

int mod_attr_ref(DATA_REF *r, uint32_t attribute, uint32_t mask)
{
    int kind = r ? dataref_base_kind(r) : -1;
    FIELD_REC *e = r ? dataref_element(r) : nullptr;
    int answer = -1;
    if (e && (kind == DR_ELEMENT || kind == DR_SHOWN)) {
        uint32_t current = field_attr_resolve(e);
        // Bits of attribute outside mask are ORed in as well; the mask only decides which old bits
        // are dropped. Old 0x4107, mask 0xFF and attribute 0x02 give 0x4102.
        uint32_t fresh = attribute | (current & ~mask);
        if (fresh != current) {
            // The store also drops the resolved mark, so the next field_attr_resolve lays the
            // widget's colour edits over this value again.
            field_attr_store(e, fresh);
            notice(e, 0, current, 0);
            mark_changed(e);
        }
        answer = 0;
    }
    return answer;
}

int mod_attr(const char *name, int f, int element, int occurrence, uint32_t attribute, uint32_t mask)
{
    EntextOn on;
    DATA_REF ref{};
    int answer = mod_attr_ref(dataref_resolve(&ref, name, f, element, occurrence, DR_READ), attribute, mask);
    dataref_release(&ref, 0);
    return answer;
}

int achg_ref(DATA_REF *r, uint32_t attribute, uint32_t mask)
{
    FIELD_REC *e = r ? dataref_element(r) : nullptr;
    if (!e)
        return -1;
    int kind = dataref_base_kind(r);
    if (kind == DR_ELEMENT || kind == DR_SHOWN) {
        // Zero means no override, so the first change starts from the resolved element attribute.
        uint32_t d = e->attr_override ? e->attr_override : field_attr_resolve(e);
        uint32_t fresh = attribute | (d & ~mask);
        if (fresh != e->attr_override) {
            notice(e, 0, d, 1);
            field_attr_override(e, fresh);
            screen_attrs_invalidate(dataref_screen(r));
            mark_changed(e);
        }
        // A shown occurrence has its attribute in two places. The reference is switched to its
        // offscreen form so that the block below can store the change with the data too; if the
        // switch fails, the element change stands and the answer is still 0.
        if (kind == DR_SHOWN && !dataref_set_occurrence(r, r->occurrence, DR_OFFSCREEN_MODE))
            return 0;
    }
    if (r->kind == DR_OFFSCREEN) {
        // Fetched again because the reference may just have been switched.
        e = dataref_element(r);
        uint32_t d = r->attr_override ? r->attr_override : field_attr_resolve(e);
        uint32_t fresh = attribute | (d & ~mask);
        if (fresh == r->attr_override)
            return 0;
        notice(e, r->occurrence, d, 1);
        r->attr_override = fresh;
        dataref_commit(r, 0);
    }
    return 0;
}

int achg(const char *name, int f, int element, int occurrence, uint32_t attribute)
{
    EntextOn on;
    DATA_REF ref{};
    int answer = achg_ref(dataref_resolve(&ref, name, f, element, occurrence, DR_READ), attribute, LOW_WORD);
    dataref_release(&ref, 0);
    return answer;
}
} // namespace

int field_achg(int f, uint32_t attribute, uint32_t mask)
{
    DATA_REF ref{};
    int answer = achg_ref(dataref_resolve(&ref, nullptr, f, 0, 0, DR_READ), attribute, mask);
    dataref_release(&ref, 0);
    return answer;
}

// A null element becomes a null reference, which achg_ref answers with -1.
int element_achg(FIELD_REC *e, uint32_t attribute, uint32_t mask)
{
    DATA_REF ref{};
    int answer = achg_ref(e ? dataref_of_element(&ref, e, 0, DR_READ) : nullptr, attribute, mask);
    dataref_release(&ref, 0);
    return answer;
}

extern "C" int sm_mod_attr(int f, unsigned attribute, unsigned mask) { return mod_attr(nullptr, f, 0, 0, attribute, mask); }
extern "C" int sm_n_mod_attr(const char *name, unsigned attribute, unsigned mask)
{
    return mod_attr(name, 0, 0, 0, attribute, mask);
}
extern "C" int sm_e_mod_attr(const char *name, int element, unsigned attribute, unsigned mask)
{
    return mod_attr(name, 0, element, 0, attribute, mask);
}
extern "C" int sm_i_mod_attr(const char *name, int occurrence, unsigned attribute, unsigned mask)
{
    return mod_attr(name, 0, 0, occurrence, attribute, mask);
}
// The second number goes into the element slot here, while sm_o_achg passes its own as an
// occurrence.
extern "C" int sm_o_mod_attr(int f, int element, unsigned attribute, unsigned mask)
{
    return mod_attr(nullptr, f, element, 0, attribute, mask);
}
extern "C" int sm_chg_attr(int f, unsigned attribute) { return sm_mod_attr(f, attribute, LOW_WORD); }
extern "C" int sm_n_chg_attr(const char *name, unsigned attribute) { return sm_n_mod_attr(name, attribute, LOW_WORD); }
extern "C" int sm_e_chg_attr(const char *name, int element, unsigned attribute)
{
    return sm_e_mod_attr(name, element, attribute, LOW_WORD);
}
extern "C" int sm_i_chg_attr(const char *name, int occurrence, unsigned attribute)
{
    return sm_i_mod_attr(name, occurrence, attribute, LOW_WORD);
}
extern "C" int sm_o_chg_attr(int f, int element, unsigned attribute)
{
    return sm_o_mod_attr(f, element, attribute, LOW_WORD);
}
extern "C" int sm_achg(int f, unsigned attribute) { return achg(nullptr, f, 0, 0, attribute); }
extern "C" int sm_n_achg(const char *name, unsigned attribute) { return achg(name, 0, 0, 0, attribute); }
extern "C" int sm_e_achg(const char *name, int element, unsigned attribute)
{
    return achg(name, 0, element, 0, attribute);
}
extern "C" int sm_i_achg(const char *name, int occurrence, unsigned attribute)
{
    return achg(name, 0, 0, occurrence, attribute);
}
extern "C" int sm_o_achg(int f, int occurrence, unsigned attribute) { return achg(nullptr, f, 0, occurrence, attribute); }

int dataref_achg(DATA_REF *ref, uint32_t attribute, uint32_t mask) { return achg_ref(ref, attribute, mask); }

int dataref_mod_attr(DATA_REF *ref, uint32_t attribute, uint32_t mask) { return mod_attr_ref(ref, attribute, mask); }
