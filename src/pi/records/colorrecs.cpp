/*
 * colorrecs.cpp - the colour records of screens, elements, labels
 * and groups: derived from the objects' colour references, kept with a
 * change count, and compared through the comparison in force.
 */
#include "colorrecs.h"

#include <cstring>
#include <utility>

#include "colorref.h"
#include "displaytext.h"
#include "korv/platformops.h"
#include "korv/pi/pi.h"
#include "drawnrecs.h"
#include "piscreen.h"
#include "pistate.h"
#include "piwidget.h"

namespace {

/* A screen's attribute keeps only its background and these bits. */
enum : uint32_t { SCREEN_COLOUR_BITS = 0xc700 };

bool named(const char *name) { return name && *name; }

bool same_name(const char *a, const char *b)
{
    // strcmp is reached only with two real names. Null and an empty string count as the same.
    if (!named(a) || !named(b))
        return named(a) == named(b);
    return std::strcmp(a, b) == 0;
}

/* A name copied into the record's own buffer; false without memory. */
bool keep_name(char *&buffer, int32_t &capacity, const char *name)
{
    // The buffer and its capacity are kept for a later name, and only the text is emptied.
    if (!named(name)) {
        if (buffer)
            buffer[0] = '\0';
        return true;
    }
    size_t need = std::strlen(name) + 1;
    if (static_cast<size_t>(capacity) < need) {
        // The new buffer is obtained before the old one is freed, so a failure leaves the old name
        // whole. Going from "red" to "green" needs 6 bytes where 4 were enough.
        auto *grown = static_cast<char *>(pi_alloc(need));
        if (!grown)
            return false;
        pi_free(buffer);
        buffer = grown;
        capacity = static_cast<int32_t>(need);
    }
    std::memcpy(buffer, name, need);
    return true;
}

// Of the attribute only the reverse bit counts, since the other bits show through the names and
// flags. The parent's count is included, so a repainted parent makes its heirs differ.
bool differs(const COLOR_SPEC *kept, const COLOR_SPEC *fresh)
{
    return kept->flags != fresh->flags || ((kept->attribute ^ fresh->attribute) & ATTR_REVERSE) ||
           kept->inherited_from != fresh->inherited_from || kept->parent_count != fresh->parent_count ||
           !same_name(kept->foreground, fresh->foreground) || !same_name(kept->background, fresh->background);
}

/* -1 without memory (the kept names then stay as they were). */
int copy(COLOR_SPEC *kept, const COLOR_SPEC *fresh)
{
    if (!keep_name(kept->foreground, kept->fg_capacity, fresh->foreground) ||
        !keep_name(kept->background, kept->bg_capacity, fresh->background))
        return -1;
    // change_count is left out on purpose: derive leaves it at zero, and raising the kept one is
    // up to the comparison.
    kept->flags = fresh->flags;
    kept->attribute = fresh->attribute;
    kept->inherited_from = fresh->inherited_from;
    kept->parent_count = fresh->parent_count;
    kept->parent_object = fresh->parent_object;
    return 0;
}

/* A side's colour name: its own, or the platform's name of a basic colour. */
const char *side_name(int kind, const char *name, int index)
{
    switch (kind) {
    case CR_NAMED:
    case CR_NUMBER: return name;
    // The index is checked against the table, so one out of range gives no name.
    case CR_BASIC: return index >= 0 && index < PI_BASIC_COLOURS ? pi_state().colour_names[index] : nullptr;
    default: return nullptr;
    }
}

/* The fresh values of a colour reference; names point into the reference
   or the platform's table. */
COLOR_SPEC derive(const COLOR_REF &ref, bool screen)
{
    // The result borrows its names and must not reach pi_color_spec_free. Only copy gives a record
    // names of its own.
    COLOR_SPEC f{};
    uint32_t a = static_cast<uint32_t>(ref.attribute);
    f.attribute = static_cast<int32_t>(screen ? a & SCREEN_COLOUR_BITS : a);
    const char *fg = side_name(ref.fg_kind, ref.fg_name, ref.fg_index);
    const char *bg = side_name(ref.bg_kind, ref.bg_name, ref.bg_index);
    bool fg_named = (ref.fg_kind == CR_NAMED || ref.fg_kind == CR_NUMBER) && named(fg);
    bool bg_named = (ref.bg_kind == CR_NAMED || ref.bg_kind == CR_NUMBER) && named(bg);
    if (ref.bg_kind == CR_SCREEN) {
        auto *s = static_cast<SCREEN_REC *>(ref.inherit);
        PI_SCREEN *parent = sm_pi_screen_of_screen(s);
        f.flags |= CS_BG_SCREEN;
        f.inherited_from = parent;
        f.parent_object = s;
        // The parent's count is noted so that a later comparison sees when the parent has changed.
        // A parent without a colour record counts as 0.
        f.parent_count = parent && parent->colours ? parent->colours->change_count : 0;
    } else if (ref.bg_kind == CR_GROUP) {
        auto *box = static_cast<BOX_REC *>(ref.inherit);
        PI_GROUP *parent = sm_pi_group_of(box);
        f.flags |= CS_BG_GROUP;
        f.inherited_from = parent;
        f.parent_object = box;
        f.parent_count = parent && parent->colours ? parent->colours->change_count : 0;
    }
    // Blank text is drawn in its background colour. This comes before the swap for reverse, so
    // both sides are equal by then and the swap can't bring the text back.
    if (!screen && (a & ATTR_BLANK)) {
        fg = bg;
        fg_named = bg_named;
    }
    if (!screen && (a & ATTR_REVERSE)) {
        f.flags |= CS_REVERSE;
        // With both sides basic the colour reference has already turned reverse into explicit
        // colours, and a second swap would undo it. The reverse flag is set either way.
        if (!(ref.fg_kind == CR_BASIC && ref.bg_kind == CR_BASIC)) {
            std::swap(fg, bg);
            std::swap(fg_named, bg_named);
        }
    }
    if (fg_named)
        f.flags |= CS_FG_NAMED;
    if (bg_named)
        f.flags |= CS_BG_NAMED;
    f.foreground = const_cast<char *>(fg);
    f.background = const_cast<char *>(bg);
    return f;
}

// Makes the kept record on first use and hands both to the comparison in force. A zeroed record
// has no names, flags or parent, so under the default comparison the first real colours count as a
// change.
int compare(COLOR_SPEC **slot, const COLOR_SPEC &fresh)
{
    if (!*slot) {
        *slot = static_cast<COLOR_SPEC *>(pi_alloc(sizeof(COLOR_SPEC)));
        if (!*slot)
            return PI_NOMEM;
        std::memset(*slot, 0, sizeof(COLOR_SPEC));
    }
    pi_colour_compare_fn cmp = pi_state().colour_compare;
    return (cmp ? cmp : pi_colour_compare_default)(*slot, &fresh);
}

const char *shown(const char *name) { return named(name) ? name : nullptr; }

/* The outputs of an object's colour record; the answer its attribute. */
int answer(const COLOR_SPEC *c, const char **foreground, const char **background, int *flags, void **inherited)
{
    // Each output is optional. Empty names are handed out as null, so callers have one case to
    // test for.
    if (foreground)
        *foreground = shown(c->foreground);
    if (background)
        *background = shown(c->background);
    if (flags)
        *flags = c->flags;
    if (inherited) {
        // Callers get the platform's own object for the parent screen or group. It stays null when
        // nothing is inherited or the parent has no record.
        void *platform = nullptr;
        if (c->flags & CS_BG_SCREEN)
            platform = c->inherited_from ? static_cast<PI_SCREEN *>(c->inherited_from)->platform : nullptr;
        else if (c->flags & CS_BG_GROUP)
            platform = c->inherited_from ? sm_pi_group_platform_rec(static_cast<PI_GROUP *>(c->inherited_from)) : nullptr;
        *inherited = platform;
    }
    return c->attribute;
}

} // namespace

int pi_colour_compare_default(COLOR_SPEC *kept, const COLOR_SPEC *fresh)
{
    // Must come before copy, which makes the two records alike.
    bool changed = differs(kept, fresh);
    if (copy(kept, fresh) != 0)
        return PI_NOMEM;
    if (changed)
        ++kept->change_count;
    return changed ? 1 : 0;
}

// Frees the record and its two name buffers. The parent pointers are only references and are left
// alone.
void pi_color_spec_free(COLOR_SPEC *spec)
{
    if (!spec)
        return;
    pi_free(spec->foreground);
    pi_free(spec->background);
    pi_free(spec);
}

int pi_screen_colors_update(PI_SCREEN *ps)
{
    COLOR_REF ref{};
    if (!ps || sm_pi_color_ref_screen(ps->screen, &ref) != 0)
        return PI_NO_RECORD;
    // True selects the screen rules: the attribute is cut to the screen bits, and blank and
    // reverse are ignored.
    return compare(&ps->colours, derive(ref, true));
}

int pi_element_colors_update(PI_ELEMENT *e)
{
    COLOR_REF ref{};
    // The 0 lets an element's attribute override win over its own attribute.
    if (!e || sm_pi_color_ref_element(e->field, 0, &ref) != 0)
        return PI_NO_RECORD;
    return compare(&e->colours, derive(ref, false));
}

int pi_label_colors_update(PI_LABEL *l)
{
    COLOR_REF ref{};
    if (!l || sm_pi_color_ref_label(l->region, &ref) != 0)
        return PI_NO_RECORD;
    return compare(&l->colours, derive(ref, false));
}

int pi_group_colors_update(PI_GROUP *g)
{
    COLOR_REF ref{};
    if (!g || sm_pi_color_ref_group(g->box, &ref) != 0)
        return PI_NO_RECORD;
    return compare(&g->colours, derive(ref, false));
}

int sm_pi_screen_colors(PI_SCREEN *ps, const char **background, int *flags)
{
    if (!ps || !ps->screen)
        return PI_NO_RECORD;
    // Derived only when there is no record yet. Later calls answer from the kept one, so a changed
    // attribute shows only after an update.
    if (!ps->colours && pi_screen_colors_update(ps) < 0)
        return PI_NOMEM;
    return answer(ps->colours, nullptr, background, flags, nullptr);
}

int sm_pi_element_colors(PI_ELEMENT *e, const char **foreground, const char **background, int *flags,
                         void **inherited)
{
    if (!e || !e->field)
        return PI_NO_RECORD;
    // As with screens, an existing record is answered without being recomputed.
    if (!e->colours && pi_element_colors_update(e) < 0)
        return PI_NOMEM;
    return answer(e->colours, foreground, background, flags, inherited);
}

int sm_pi_label_colors(PI_LABEL *l, const char **foreground, const char **background, int *flags, void **inherited)
{
    if (!l || !l->region)
        return PI_NO_RECORD;
    if (!l->colours && pi_label_colors_update(l) < 0)
        return PI_NOMEM;
    return answer(l->colours, foreground, background, flags, inherited);
}

int sm_pi_group_colors(PI_GROUP *g, const char **foreground, const char **background, int *flags, void **inherited)
{
    if (!g || !g->box)
        return PI_NO_RECORD;
    if (!g->colours && pi_group_colors_update(g) < 0)
        return PI_NOMEM;
    return answer(g->colours, foreground, background, flags, inherited);
}

// Keeps no record and looks up no parent, so a transparent background gives a null name.
int sm_pi_attr_colors(uint32_t attribute, const char **foreground, const char **background)
{
    COLOR_REF ref{};
    sm_pi_color_ref_attr(attribute, &ref);
    COLOR_SPEC f = derive(ref, false);
    if (foreground)
        *foreground = shown(f.foreground);
    if (background)
        *background = shown(f.background);
    // The answer 7 can't be mistaken for real flags: both sides of a bare attribute are basic or
    // transparent, so the two named bits in it are never set here.
    return named(f.foreground) || named(f.background) ? int{f.flags} : int{CS_NO_COLOURS};
}

int sm_pi_ref_colors(DATA_REF *ref, const char **foreground, const char **background)
{
    // Without an element the answer is 0 and both outputs stay untouched.
    FIELD_REC *f = ref ? dataref_element(ref) : nullptr;
    if (!f)
        return 0;
    sm_pi_attr_colors(ref->attr_override ? ref->attr_override : f->attribute, foreground, background);
    return 1;
}

/* Recheck: a named colour or a changed parent is applied again; a basic
   name the platform no longer knows is re-applied without counting. */
int pi_colour_compare_recheck(COLOR_SPEC *kept, const COLOR_SPEC *fresh)
{
    bool parent = kept->parent_count != fresh->parent_count;
    bool changed = differs(kept, fresh);
    if (copy(kept, fresh) != 0)
        return PI_NOMEM;
    // A named colour counts as changed even when the name is the same, so that a new meaning of
    // the name gets applied.
    if (changed || parent || (kept->flags & (CS_FG_NAMED | CS_BG_NAMED))) {
        ++kept->change_count;
        return 1;
    }
    // Only basic names are left at this point. The count rises once even if both are unknown,
    // while the answer stays 0, so the change shows only to those who compare counts.
    for (const char *name : {kept->foreground, kept->background})
        if (named(name) && pi_platform(PO_COLOUR_KNOWN, 0, const_cast<char *>(name)) == 0) {
            ++kept->change_count;
            break;
        }
    return 0;
}

/* Refresh: whatever inherits from a record whose count moved re-applies. */
int pi_colour_compare_refresh(COLOR_SPEC *kept, const COLOR_SPEC *fresh)
{
    // Unlike the recheck, an unchanged named colour does not raise the count.
    bool changed = differs(kept, fresh) || kept->parent_count != fresh->parent_count;
    if (copy(kept, fresh) != 0)
        return PI_NOMEM;
    if (!changed)
        return 0;
    ++kept->change_count;
    return 1;
}
