/*
 * saveddata.cpp - saved data: the values of a range of fields of the
 * current screen, arrays and field groups included, copied into a flat
 * buffer of a ring of ten and written back later.
 *
 * Buffer: a 32-bit length word L (machine order), then L bytes; the address
 * handed out is the first data byte. For each field number in the range:
 *   plain field        value, 0
 *   array, 1st element n (16-bit big-endian), n x {element word (32-bit,
 *                      machine order), value, 0}, 0
 *   array, other       nothing
 * then, when the screen has groups, each group with a member in the range
 * once, in the order of its first member: value, 0.
 * Restoring never reads past L.
 */
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "korv/model.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"
#include "korv/model/groups.h"
#include "korv/model/objects.h"
#include "korv/foundation/smmem.h"
#include "korv/model/winint.h"

namespace {
// Copies the values of a range of fields into a heap block and later stores them back. sm_sv_data
// and sm_rs_data walk the range in the same order, and the data holds no field numbers, so a
// restore needs the same range and field layout as the save. The ring in sd_state owns the blocks:
// a save frees whatever its slot held, which ends the life of the pointer given out for it.
enum { RING_SLOTS = 10, LENGTH_WORD = 4, ELEMENT_WORD = 4, COUNT_WORD = 2 };

struct SavedDataState {
    char *slots[RING_SLOTS] = {}; /* each a block: length word, then data */
    int next = 0;                 /* next slot to use */
};

SavedDataState &sd_state()
{
    static SavedDataState state;
    return state;
}

bool is_array(WIDGET_REC *w) { return widget_max_occurrences(w) > 1; }

bool first_element(FIELD_REC *e) { return e == &e->widget->elements[0]; }

GROUP_REC *group_of(WIDGET_REC *w)
{
    GROUP_MEMBER *m = widget_group_member(w);
    return m ? m->group : nullptr;
}

std::string ref_text(DATA_REF *ref, WIDGET_REC *w)
{
    std::vector<char> buffer(static_cast<size_t>(widget_data_length(w)) + 257, 0);
    int n = dataref_copy_text(buffer.data(), ref);
    // Without a positive length the text is taken up to the first zero of the zero-filled buffer.
    return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string(buffer.data());
}

std::string group_text(GROUP_REC *g)
{
    DATA_REF ref;
    dataref_init(&ref);
    std::string text;
    if (dataref_of_object(&ref, g, 0, DR_READ, 0)) {
        std::vector<char> buffer(static_cast<size_t>(g->total_occurrences) * 4 + 257, 0);
        int n = dataref_copy_text(buffer.data(), &ref);
        text.assign(buffer.data(), n > 0 ? static_cast<size_t>(n) : std::strlen(buffer.data()));
    }
    dataref_release(&ref, 0);
    return text;
}

void put_text(std::string &out, const std::string &text)
{
    // Going through c_str cuts the text at an embedded zero, so each value has exactly one
    // terminator and Reader::text stays in step.
    out.append(text.c_str());
    out.push_back('\0');
}

/* The groups with a member among the fields, in the order of that member. */
std::vector<GROUP_REC *> groups_met(SCREEN_REC *s, int first, int last)
{
    std::vector<GROUP_REC *> groups;
    if (s->group_count <= 1)
        return groups;
    for (int f = first; f <= last; ++f) {
        FIELD_REC *e = s->fields[f - 1];
        // Later elements of an array share its widget, so looking at the first is enough to find
        // the group.
        if (!e || (is_array(e->widget) && !first_element(e)))
            continue;
        GROUP_REC *g = group_of(e->widget);
        bool seen = false;
        for (GROUP_REC *h : groups)
            seen = seen || h == g;
        if (g && !seen)
            groups.push_back(g);
    }
    return groups;
}

bool range_valid(SCREEN_REC *s, int first, int last)
{
    // Field numbers run from 1, while s->fields is indexed from 0, hence the f - 1 in the loops.
    return s && first >= 1 && last <= s->field_count && last >= first;
}

/* A bounded reader over the saved bytes. */
struct Reader {
    const char *p;
    // at never passes n, so n - at cannot wrap around.
    size_t n, at = 0;
    // Takes the bytes up to the next zero and steps over it. If no zero is left it fails and
    // leaves at where it was.
    bool text(std::string &out)
    {
        const void *zero = at < n ? std::memchr(p + at, 0, n - at) : nullptr;
        if (!zero)
            return false;
        size_t end = static_cast<size_t>(static_cast<const char *>(zero) - p);
        out.assign(p + at, end - at);
        at = end + 1;
        return true;
    }
    bool bytes(void *out, size_t k)
    {
        if (k > n - at)
            return false;
        std::memcpy(out, p + at, k);
        at += k;
        return true;
    }
};

/* Whether the array's synchronised partners all lie after it within the
   range, so that clearing the group loses nothing outside the range. */
bool clear_first(WIDGET_REC *w, int f, int last)
{
    if (!w->array_info)
        return true;
    ARRAY_INFO *info = ext_data<ARRAY_INFO>(w->array_info);
    for (ARRAY_INFO *o = info->ring_next; o && o != info; o = o->ring_next) {
        // A partner at or before f was either restored already or lies outside the range; clearing
        // would lose its values in both cases.
        int n = widget_fldno(o->widget);
        if (n <= f || n > last)
            return false;
    }
    return true;
}
} // namespace

// Ends the life of every pointer sm_sv_data has handed out.
void saved_data_reset()
{
    SavedDataState &st = sd_state();
    for (char *&slot : st.slots) {
        sm_ffree(slot);
        slot = nullptr;
    }
    st.next = 0;
}

extern "C" char *sm_sv_data(int first, int last)
{
    SCREEN_REC *s = model().current_screen;
    if (!range_valid(s, first, last))
        return nullptr;
    std::string data;
    // The data is built completely before the ring is touched, so running out of memory here
    // leaves earlier saves intact.
    try {
        for (int f = first; f <= last; ++f) {
            FIELD_REC *e = s->fields[f - 1];
            if (!e)
                continue;
            WIDGET_REC *w = e->widget;
            if (!is_array(w)) {
                DATA_REF ref;
                dataref_init(&ref);
                // A field that cannot be read still writes an empty value, because the restore
                // finds values by position alone.
                put_text(data, dataref_by_number(&ref, s, f, 0, 0, DR_READ) ? ref_text(&ref, w) : "");
                dataref_release(&ref, 0);
                continue;
            }
            if (!first_element(e))
                continue;
            int n = sm_num_occurs(f);
            if (n < 0)
                n = 0;
            // The count has to fit its two bytes; 300 is stored as 1, 44.
            if (n > 0xFFFF)
                n = 0xFFFF;
            data.push_back(static_cast<char>(n >> 8));
            data.push_back(static_cast<char>(n & 0xFF));
            for (int k = 1; k <= n; ++k) {
                DATA_REF ref;
                dataref_init(&ref);
                // An occurrence that cannot be read keeps its place with a zero word and an empty
                // value.
                uint32_t word = 0;
                std::string value;
                if (dataref_by_number(&ref, s, f, 0, k, DR_READ)) {
                    word = ref.attr_override;
                    value = ref_text(&ref, w);
                }
                dataref_release(&ref, 0);
                data.append(reinterpret_cast<const char *>(&word), ELEMENT_WORD);
                put_text(data, value);
            }
            data.push_back('\0');
        }
        for (GROUP_REC *g : groups_met(s, first, last))
            put_text(data, group_text(g));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    SavedDataState &st = sd_state();
    int slot = st.next % RING_SLOTS;
    sm_ffree(st.slots[slot]);
    st.slots[slot] = nullptr;
    auto length = static_cast<uint32_t>(data.size());
    auto *block = static_cast<char *>(sm_fmalloc(LENGTH_WORD + data.size()));
    // The slot is already empty at this point and next has not moved, so the following save tries
    // the same slot.
    if (!block)
        return nullptr;
    std::memcpy(block, &length, LENGTH_WORD);
    std::memcpy(block + LENGTH_WORD, data.data(), data.size());
    st.slots[slot] = block;
    st.next = (slot + 1) % RING_SLOTS;
    return block + LENGTH_WORD;
}

extern "C" char *sm_save_data(void)
{
    SCREEN_REC *s = model().current_screen;
    return s ? sm_sv_data(1, s->field_count) : nullptr;
}

// Returns -1 for a bad range or an array that cannot be cleared, otherwise 0. Data that ends early
// also gives 0, and the fields stored up to then keep their new values.
extern "C" int sm_rs_data(int first, int last, char *buffer)
{
    if (!buffer)
        return 0;
    SCREEN_REC *s = model().current_screen;
    if (!range_valid(s, first, last))
        return -1;
    uint32_t length = 0;
    // The length lies just before the address, so buffer must be a pointer obtained from
    // sm_sv_data or sm_save_data.
    std::memcpy(&length, buffer - LENGTH_WORD, LENGTH_WORD);
    Reader r{buffer, length};
    std::string value;
    for (int f = first; f <= last; ++f) {
        FIELD_REC *e = s->fields[f - 1];
        if (!e)
            continue;
        WIDGET_REC *w = e->widget;
        if (!is_array(w)) {
            if (!r.text(value))
                return 0;
            sm_putfield(f, value.c_str());
            continue;
        }
        if (!first_element(e))
            continue;
        // Clearing comes before the count is read, so a saved count of 0 leaves the array cleared.
        if (clear_first(w, f, last) && sm_clear_array(f) < 0)
            return -1;
        unsigned char count[COUNT_WORD];
        if (!r.bytes(count, COUNT_WORD))
            return 0;
        int n = (count[0] << 8) | count[1];
        for (int k = 1; k <= n; ++k) {
            uint32_t word = 0;
            if (!r.bytes(&word, ELEMENT_WORD) || !r.text(value))
                return 0;
            DATA_REF ref;
            dataref_init(&ref);
            if (dataref_by_number(&ref, s, f, 0, k, DR_WRITE)) {
                int kind = dataref_base_kind(&ref);
                // The saved element word is put back only for these two kinds of reference; for
                // others just the value is stored.
                if (kind == DR_SHOWN || kind == DR_OFFSCREEN)
                    ref.attr_override = word;
                dataref_store(&ref, value.c_str());
            }
            dataref_release(&ref, 0);
        }
        // Steps over the array's closing zero; its value is not checked.
        unsigned char end = 0;
        if (!r.bytes(&end, 1))
            return 0;
    }
    // Nothing is left when the save wrote no group values.
    if (r.at >= r.n)
        return 0;
    // groups_met gives the same order as during the save, which is what matches each value to its
    // group.
    for (GROUP_REC *g : groups_met(s, first, last)) {
        if (!r.text(value))
            return 0;
        DATA_REF ref;
        dataref_init(&ref);
        if (dataref_of_object(&ref, g, 0, DR_WRITE, 0))
            dataref_store(&ref, value.c_str());
        dataref_release(&ref, 0);
    }
    return 0;
}

extern "C" int sm_restore_data(char *buffer)
{
    SCREEN_REC *s = model().current_screen;
    return s ? sm_rs_data(1, s->field_count, buffer) : (buffer ? -1 : 0);
}

// Returns the slot that was freed, or -1 for null or an address the ring does not hold.
extern "C" int sm_sv_free(char *buffer)
{
    SavedDataState &st = sd_state();
    for (int slot = 0; buffer && slot < RING_SLOTS; ++slot) {
        if (!st.slots[slot] || st.slots[slot] + LENGTH_WORD != buffer)
            continue;
        sm_ffree(st.slots[slot]);
        st.slots[slot] = nullptr;
        // Freeing the latest save steps the ring back so its slot is used next. With slot 9 and
        // next at 0, next becomes 9.
        if ((slot + 1) % RING_SLOTS == st.next)
            st.next = slot;
        return slot;
    }
    return -1;
}
