/*
 * tmstyles.cpp - styles: the look and behaviour a widget takes in each
 * transaction mode. A class names one style per mode; the built-in classes
 * and styles are always there and a style file adds and overrides them.
 * A widget's own appearance is saved once, so each style is applied on top
 * of it and a later style undoes an earlier one.
 *
 * The style file ("styles.sty"; numbers 16-bit big-endian):
 *
 *   offset  size  meaning
 *   0       4     "VOST" (full form) or "VOMD" (short form); else ignored
 *   4       1     not interpreted
 *   5       ...   style records, ended by one with an empty name
 *   ...     ...   class records, ended by an empty name or the end
 *
 * A string is a 16-bit length n and n bytes; reading stops early at a NUL
 * or LF byte or at the end, and keeps at most 31 characters. A style:
 * name, attr_mask, attr_values, protect_mask, protect_values, filter,
 * flags (bits 0-1 required, 4-5 active), in VOST only extra1, extra2,
 * text1, text2; then function. A class: name and six style names.
 * Every read checks the bytes left; a short record ends the lists there.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "korv/bitop.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/executive/menus.h"
#include "korv/foundation/objopen.h"
#include "korv/foundation/records.h"
#include "korv/menus.h"
#include "korv/model/objects.h"
#include "korv/props.h"
#include "korv/props/objid.h"
#include "korv/qpl/qplcallsvc.h"
#include "korv/tm/tm.h"
#include "tmcore.h"

namespace {
/* Extension tag of a widget's saved own appearance. */
constexpr int EXT_TM_STYLE_SAVE = 8;
// Modes run from 0 to 5 and index the per-class style arrays directly; tm_widget_style_apply
// refuses other numbers before it looks up a style.
constexpr int MODES = 6;
/* Protection bits of a style and the bit numbers they stand for. */
constexpr int k_protect_bits[4] = {N_EPROTECT, N_TPROTECT, N_CPROTECT, N_VPROTECT};
constexpr int WT_TEXT_LAST = 3, WT_BUTTON_FIRST = 4, WT_BUTTON_LAST = 7, WT_LIST_FIRST = 8, WT_LIST_LAST = 12;

// A mask tells which bits the style decides; bits outside it come from the widget's saved
// appearance. active is 1 for active and 2 for inactive, required is 1 for on and 2 for off, and 0
// in these or in filter means the style has no say.
struct Style {
    std::string name;
    unsigned attr_mask = 0, attr_values = 0, protect_mask = 0, protect_values = 0;
    int active = 0, filter = 0, required = 0;
    std::string function;
};

// Styles are held by name and resolved at lookup, so a class stays valid when a style of that name
// is replaced.
struct StyleClass {
    std::string name;
    std::string styles[MODES];
};

// Lives as plain bytes inside an extension block of the widget, hence the fixed arrays. protect
// uses bit i for k_protect_bits[i], while filter holds the bit number itself, or 0 for none.
struct Saved {
    uint32_t attribute;
    int32_t protect;
    int32_t filter;
    int32_t required;
    int32_t inactive;
    int32_t fg_type;
    int32_t bg_type;
    char fg_name[TM_NAME_SIZE];
    char bg_name[TM_NAME_SIZE];
};

/* The colour settings of a widget, through the property interface. */
/* A built-in property's id, looked up the first time it is known: every
   widget of a screen asks. */
int builtin_prop(int &id, const char *name)
{
    // A failed lookup leaves id at 0 or below, so the next call tries again instead of remembering
    // the failure.
    if (id <= 0)
        id = sm_prop_name_to_id(name);
    return id;
}
// The ids are cached in the static array, so building one of these for each widget costs name
// lookups only until the ids are known.
struct ColourIds {
    static inline int known[4] = {};
    int fg_type = builtin_prop(known[0], "fg_color_type");
    int fg_name = builtin_prop(known[1], "fg_color_name");
    int bg_type = builtin_prop(known[2], "bg_color_type");
    int bg_name = builtin_prop(known[3], "bg_color_name");
};
int widget_id(WIDGET_REC *w) { return sm_prop_objid_of(PROP_SPACE_API, w); }
// A null text becomes an empty one, and a long one is cut to fit with its NUL.
void copy_name(char *out, const char *text)
{
    std::snprintf(out, TM_NAME_SIZE, "%s", text ? text : "");
}

// Mask and values are equal, so a built-in style can add protection but takes none away: "visit"
// with 5 sets bits 0 and 2, and "edit" with 0 leaves the saved protection. Attribute bits are left
// alone by all of them.
Style builtin(const char *name, unsigned protect, int active)
{
    Style s;
    s.name = name;
    s.protect_mask = s.protect_values = protect;
    s.active = active;
    return s;
}
// The order counts: k_builtin_classes and ALL_DEF refer to these entries by index, so a new style
// belongs at the end.
const Style k_builtin[] = {
    builtin("edit", 0, 0),     builtin("visit", 5, 0), builtin("change", 0, 0),
    builtin("@ovi", 5, 0),     builtin("active", 0, 1), builtin("inactive", 0, 2),
    builtin("show", 7, 0),     builtin("@oprot", 7, 0), builtin("all_def", 0, 0),
};
enum { ALL_DEF = 8 };
/* A style file larger than this is not one. */
constexpr int32_t k_style_file_max = 1 << 20;

// styles holds one index into k_builtin for each mode.
struct BuiltinClass {
    const char *name;
    int styles[MODES];
};
// Read a row by mode: "updatable" has 1 at mode 2 and 2 at mode 3, which gives "visit" and then
// "change".
const BuiltinClass k_builtin_classes[] = {
    {"primary_key", {0, 0, 1, 1, 0, 0}},     {"updatable", {0, 0, 1, 2, 0, 0}},
    {"non_updatable", {0, 6, 1, 6, 6, 0}},   {"continue_button", {5, 5, 4, 4, 4, 5}},
    {"clear_button", {4, 4, 4, 4, 4, 5}},    {"close_button", {5, 4, 4, 4, 4, 5}},
    {"copy_button", {4, 4, 4, 4, 4, 5}},     {"new_button", {4, 5, 4, 5, 5, 5}},
    {"save_button", {5, 4, 5, 4, 4, 5}},     {"view_button", {4, 5, 4, 5, 5, 5}},
    {"", {8, 8, 8, 8, 8, 8}},                {"continue_view_button", {5, 5, 4, 5, 5, 5}},
    {"view_once_button", {4, 5, 5, 5, 5, 5}}, {"save_immed_button", {4, 4, 5, 4, 4, 5}},
    {"delete_button", {5, 5, 5, 4, 4, 5}},
};

// enabled gates the screen and table-view functions, not the menu ones called directly.
// protect_elements chooses whole-field protection over single occurrences. The lists hold what
// came from the style file; the built-in tables stay outside.
struct StyleState {
    bool enabled = false;
    int protect_elements = 0;
    std::vector<Style> styles;
    std::vector<StyleClass> classes;
};
StyleState g_styles;

bool same_nocase(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && nocase_compare(a.c_str(), b.c_str(), -1) == 0;
}

bool starts_nocase(const std::string &text, const char *prefix)
{
    size_t n = std::strlen(prefix);
    return text.size() >= n && nocase_compare(text.c_str(), prefix, static_cast<int>(n)) == 0;
}

// ok turns false at the first short read and is not set again, and the position stays where later
// reads fail as well. A whole record can therefore be read first and checked once.
struct Reader {
    const unsigned char *p, *end;
    bool ok = true;
    unsigned number()
    {
        if (end - p < 2) {
            ok = false;
            return 0;
        }
        // High byte first: the bytes 1 and 2 give 258.
        unsigned v = (p[0] << 8) | p[1];
        p += 2;
        return v;
    }
    std::string text()
    {
        unsigned n = number();
        std::string out;
        for (unsigned i = 0; ok && i < n; ++i) {
            if (p == end) {
                ok = false;
                break;
            }
            if (*p == 0 || *p == '\n')
                break;
            // Characters past the limit are dropped but still stepped over, so the next field
            // starts at its right place.
            if (out.size() < TM_NAME_SIZE - 1)
                out += static_cast<char>(*p);
            ++p;
        }
        return out;
    }
};

// Keeps names unique without regard to case. A later record replaces the earlier one in its old
// position.
template <class T> void keep(std::vector<T> &list, const T &item)
{
    for (T &old : list)
        if (same_nocase(old.name, item.name)) {
            old = item;
            return;
        }
    list.push_back(item);
}

// Looks just at the styles from the file. The pointer goes into the vector, so it must not be held
// across a new read or a reset.
const Style *find_file_style(const std::string &name)
{
    for (const Style &s : g_styles.styles)
        if (same_nocase(s.name, name))
            return &s;
    return nullptr;
}

/* The style of the empty class: the file's empty class, else "all_def". */
const Style *empty_class_style(int mode)
{
    for (const StyleClass &c : g_styles.classes)
        if (c.name.empty())
            return find_file_style(c.styles[mode]);
    // "all_def" has empty masks and no other settings, so applying it brings the saved appearance
    // back.
    return &k_builtin[ALL_DEF];
}

Saved *saved_of(WIDGET_REC *w)
{
    EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_TM_STYLE_SAVE);
    return b ? ext_data<Saved>(b) : nullptr;
}

// The call text is the function, the quoted style name, mode, field and occurrence, such as "fn
// 'edit' 2 7 0". A failed call or a result that is not an integer counts as 0, which callers take
// as success.
int run_function(const Style &s, int mode, int field, int occ)
{
    if (s.function.empty())
        return 0;
    char call[160];
    std::snprintf(call, sizeof call, "%s '%s' %d %d %d", s.function.c_str(), s.name.c_str(), mode, field, occ);
    QPL_VALUE v{};
    if (qpl_call_for_result(call, &v) != 0)
        return 0;
    // The integer must be taken out before the value is freed.
    int result = (v.type & QV_BASIC) == QV_INT ? v.v.integer : 0;
    calc_value_free(&v);
    return result;
}
} // namespace

int tm_styles_read_bytes(const unsigned char *bytes, size_t size)
{
    // The size test comes first: it protects both the tag comparison and the start of the records
    // at offset 5.
    if (size < 5 || (std::memcmp(bytes, "VOST", 4) != 0 && std::memcmp(bytes, "VOMD", 4) != 0))
        return 0;
    // The two tags differ in their last letter, so the fourth byte alone tells the full form.
    bool full = bytes[3] == 'T';
    Reader r{bytes + 5, bytes + size};
    // A new file replaces the lists of the previous one instead of adding to them. This waits for
    // the tag check, so an ignored file leaves the current styles in force.
    g_styles.styles.clear();
    g_styles.classes.clear();
    // An empty name leaves ok true and lets the class loop start; a short record makes it false,
    // which skips the classes as well. Records completed before that are kept.
    while (r.ok) {
        Style s;
        s.name = r.text();
        if (!r.ok || s.name.empty())
            break;
        s.attr_mask = r.number();
        s.attr_values = r.number();
        s.protect_mask = r.number();
        s.protect_values = r.number();
        s.filter = static_cast<int>(r.number());
        unsigned flags = r.number();
        // Flags 0x12 give required 2 (off) and active 1.
        s.required = flags & 3;
        s.active = (flags >> 4) & 3;
        // The extra fields of the full form are not used here, but they must be read to reach the
        // function name.
        if (full) {
            r.number();
            r.number();
            r.text();
            r.text();
        }
        s.function = r.text();
        if (!r.ok)
            break;
        // The bits of a colour group are decided together: a mask of 0x0100 grows to 0xc700, so
        // attr_values then settles all of that group and nothing of the saved background bits
        // shows through. The next test does the same for the foreground group 0x87.
        if (s.attr_mask & 0xc700)
            s.attr_mask |= 0xc700;
        if (s.attr_mask & 0x87)
            s.attr_mask |= 0x87;
        // Bit 0x4000 excludes the others of its group: values of 0xc100 become 0x4000.
        if (s.attr_values & 0x4000)
            s.attr_values &= ~0x8700u;
        keep(g_styles.styles, s);
    }
    // The test against the end lets a file stop after its last class without an empty name and
    // without counting as a short read.
    while (r.ok && r.p < r.end) {
        StyleClass c;
        c.name = r.text();
        if (!r.ok || c.name.empty())
            break;
        // An empty style name is accepted. No stored style has an empty name, so tm_style_find
        // gives null for that mode.
        for (std::string &m : c.styles)
            m = r.text();
        if (!r.ok)
            break;
        keep(g_styles.classes, c);
    }
    return 0;
}

// A file that cannot be opened is no error: the result is 0 and the current styles stay.
int tm_styles_read(const char *path)
{
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return 0;
    std::vector<unsigned char> bytes;
    unsigned char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return tm_styles_read_bytes(bytes.data(), bytes.size());
}

int tm_styles_read_default()
{
    /* a member of the open libraries, else a file along the search path */
    QFILE *f = object_file_open("styles.sty", KIND_ANY, 0);
    if (!f)
        return 0;
    int32_t size = vofile_size(f);
    std::vector<unsigned char> bytes;
    int rc = 0;
    // A size out of range leaves bytes empty and rc at 0, so the file is passed over quietly and
    // the styles stay as they were.
    if (size > 0 && size <= k_style_file_max) {
        // The exception is turned into a code here so that control still reaches the close below.
        try {
            bytes.resize(static_cast<size_t>(size));
        } catch (const std::bad_alloc &) {
            rc = SM_MALLOC;
        }
        if (rc == 0) {
            vofile_seek(f, 0, 0);
            int32_t got = vofile_read(f, bytes.data(), size);
            // Cut to what was really read, else the zero bytes left over from resize would be
            // parsed as records.
            bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
        }
    }
    vofile_close(f, 0);
    if (rc == 0 && !bytes.empty())
        rc = tm_styles_read_bytes(bytes.data(), bytes.size());
    return rc;
}

/* The style of a class for a mode, or null. */
static const Style *tm_style_find(const std::string &name, int mode)
{
    // File classes are searched first and so hide built-in ones of the same name. Once a class
    // matches, its answer is final, even if its style is unknown and the result is null.
    for (const StyleClass &c : g_styles.classes)
        if (same_nocase(c.name, name))
            return find_file_style(c.styles[mode]);
    // Built-in names are compared exactly, unlike those of the file, which ignore case.
    for (const BuiltinClass &c : k_builtin_classes)
        if (name == c.name)
            return &k_builtin[c.styles[mode]];
    return nullptr;
}

// Derives the class from the widget's properties, the first rule that fits winning: version
// column, no table view, table view not updatable, key column, then plain updatable. "-none-"
// tells tm_widget_style_apply to leave the widget alone.
std::string tm_widget_class(WIDGET_REC *w)
{
    EXT_BLOCK **chain = &w->h.extensions;
    const char *version = tm_item_text(chain, DM_VERCOL, 0);
    if (w->widget_type != WT_LINK && version && (version[0] == 'Y' || version[0] == 'y'))
        return "non_updatable";
    TVIEW_REC *tv = tm_widget_tview(w);
    if (!tv)
        return "-none-";
    const char *updatable = tm_tv_prop_text(tv, DM_UPDATABLE, 0);
    if (!updatable || nocase_compare(updatable, "y", -1) != 0)
        return "non_updatable";
    const char *column = tm_item_text(chain, DM_COLUMN, 0);
    int keys = tm_tv_prop_count(tv, DM_PKEY);
    // A widget without a column name skips the search and ends as "updatable".
    for (int i = 0; column && i < keys; ++i)
        if (std::strcmp(tm_tv_prop_text(tv, DM_PKEY, i), column) == 0)
            return "primary_key";
    return "updatable";
}

// Must run before the first style is applied. A second call changes nothing, because by then the
// widget may wear a style that would be saved as its own look.
int tm_widget_style_save(WIDGET_REC *w)
{
    if (saved_of(w))
        return 0;
    EXT_BLOCK *b = ext_block_new(EXT_TM_STYLE_SAVE, EXT_HEAD + sizeof(Saved));
    if (!b)
        return SM_MALLOC;
    int field = widget_fldno(w);
    Saved s{};
    // Attribute and protection are taken from the first occurrence, which stands for the whole
    // widget.
    s.attribute = w->elements[0].base_attribute;
    for (int i = 0; i < 4; ++i)
        if (sm_o_bitop(field, 1, BIT_TST, k_protect_bits[i]) > 0)
            s.protect |= 1 << i;
    // At most one filter is saved, the first found in this order.
    for (int bit : {N_DIGIT, N_YES_NO, N_ALPHA, N_NUMERIC, N_ALPHNUM, N_FCMASK, N_EDMASK})
        if (sm_o_bitop(field, 1, BIT_TST, bit) > 0) {
            s.filter = bit;
            break;
        }
    s.required = sm_o_bitop(field, 1, BIT_TST, N_REQD) > 0;
    // Bit 1 of protect is tab protection, which is how a push button shows that it is inactive.
    s.inactive = w->widget_type >= WT_BUTTON_FIRST && w->widget_type <= WT_BUTTON_LAST && (s.protect & 2);
    ColourIds c;
    if (int id = widget_id(w); id > 0 && c.fg_type > 0 && c.bg_type > 0) {
        s.fg_type = sm_prop_get_int(id, c.fg_type) & 3;
        s.bg_type = sm_prop_get_int(id, c.bg_type) & 3;
        if (c.fg_name > 0)
            copy_name(s.fg_name, sm_prop_get_str(id, c.fg_name));
        if (c.bg_name > 0)
            copy_name(s.bg_name, sm_prop_get_str(id, c.bg_name));
    }
    *ext_data<Saved>(b) = s;
    // Linked in only after it is filled, so saved_of does not meet a block without its data.
    ext_block_push(&w->h.extensions, b);
    return 0;
}

namespace {
// Occurrence 0 means the whole field.
void bit(int field, int occ, bool on, int which)
{
    if (occ > 0)
        sm_o_bitop(field, occ, on ? BIT_SET : BIT_CLR, which);
    else
        sm_bitop(field, on ? BIT_SET : BIT_CLR, which);
}

/* A style that sets colour bits drops the widget's own colour settings,
   else they come back as saved. */
void apply_colours(const Style &st, const Saved &s, WIDGET_REC *w)
{
    ColourIds c;
    int id = widget_id(w);
    if (id <= 0 || c.fg_type <= 0 || c.bg_type <= 0)
        return;
    // With bits of 0xc700 in the mask the background type becomes 0 so that the attribute decides;
    // otherwise the saved type returns. The foreground works alike with 0x87. A type is written
    // only if it differs, and a name is restored only for type 1.
    int bg = st.attr_mask & 0xc700 ? 0 : s.bg_type;
    int fg = st.attr_mask & 0x87 ? 0 : s.fg_type;
    if (sm_prop_get_int(id, c.bg_type) != bg)
        sm_prop_set_int(id, c.bg_type, bg);
    if (bg == 1 && s.bg_name[0] && c.bg_name > 0)
        sm_prop_set_str(id, c.bg_name, s.bg_name);
    if (sm_prop_get_int(id, c.fg_type) != fg)
        sm_prop_set_int(id, c.fg_type, fg);
    if (fg == 1 && s.fg_name[0] && c.fg_name > 0)
        sm_prop_set_str(id, c.fg_name, s.fg_name);
}

// Computes each setting from the saved appearance and the style, not from what the widget shows
// now, so styles do not pile up. Which parts apply depends on the widget type; the style's
// function runs for all types.
int tm_style_apply(const Style &st, int mode, WIDGET_REC *w, int occ)
{
    // A widget that was never saved is treated as if its own settings were all zero.
    Saved none{};
    const Saved &s = saved_of(w) ? *saved_of(w) : none;
    int field = widget_fldno(w);
    int type = w->widget_type;
    bool text_like = type <= WT_TEXT_LAST;
    bool button = type >= WT_BUTTON_FIRST && type <= WT_BUTTON_LAST;
    bool list = type >= WT_LIST_FIRST && type <= WT_LIST_LAST;
    if (text_like || button || list) {
        apply_colours(st, s, w);
        // Saved 0x0107 with mask 0x87 and values 0x04 gives 0x0104: the masked bits come from the
        // style, the rest from the widget.
        unsigned attribute = (s.attribute & ~st.attr_mask) | (st.attr_values & st.attr_mask);
        // The whole field is written even with an empty mask, since that is what undoes an earlier
        // style. A single occurrence is written only when the style has attribute bits to set.
        if (occ == 0) {
            sm_chg_attr(field, attribute);
        } else if (st.attr_mask) {
            sm_o_achg(field, occ, attribute);
        }
    }
    if (text_like || list) {
        // Saved protection 2 under "visit" (mask and values 5) gives 7.
        int bits = (s.protect & ~static_cast<int>(st.protect_mask)) |
                   static_cast<int>(st.protect_values & st.protect_mask);
        bool one = occ > 0 && !g_styles.protect_elements;
        // When single occurrences are not to be protected, the whole field is set once, at
        // occurrence 0 or 1, and higher occurrences would only repeat it.
        if (one || occ <= 1) {
            if (one)
                sm_o_bitop(field, occ, BIT_CLR, N_ALLPROTECT);
            for (int i = 0; i < 4; ++i) {
                if (one)
                    sm_o_bitop(field, occ, (bits >> i) & 1 ? BIT_SET : BIT_CLR, k_protect_bits[i]);
                else
                    sm_bitop(field, (bits >> i) & 1 ? BIT_SET : BIT_CLR, k_protect_bits[i]);
            }
        }
    }
    if (text_like) {
        // Only the low 15 bits name a filter, so 0x8000 counts as none and the saved filter is
        // used.
        int filter = st.filter & 0x7fff ? st.filter & 0x7fff : s.filter;
        if (filter)
            bit(field, occ, true, filter);
        // 1 forces required on and 2 forces it off; 0 and 3 fall back to the saved setting.
        bit(field, occ, st.required == 1 || (st.required != 2 && s.required), N_REQD);
    }
    if (button) {
        bool inactive = st.active == 2 || (st.active == 0 && s.inactive);
        /* A push button is inactive while it is tab-protected. */
        int last = occ > 0 ? occ : std::max(w->elem_count, static_cast<uint8_t>(1));
        for (int o = occ > 0 ? occ : 1; o <= last; ++o)
            sm_o_bitop(field, o, inactive ? BIT_SET : BIT_CLR, N_TPROTECT);
    }
    // Runs last so that the function meets the widget with its style already on.
    return run_function(st, mode, field, occ);
}
} // namespace

// Picks the class and then the style. The widget's own class name wins, "-none-" opts out, and an
// empty name or "-default-" derives the class through tm_widget_class. occ 0 styles the whole
// field; otherwise count occurrences from occ on are styled.
int tm_widget_style_apply(int mode, WIDGET_REC *w, int occ, int count)
{
    if (mode < 0 || mode >= MODES)
        return DM_TM_BAD_MODE;
    const char *own = tm_item_text(&w->h.extensions, DM_MODALITY, 0);
    std::string cls = own ? own : "";
    const Style *st;
    if (same_nocase(cls, "-none-"))
        return 0;
    if (!cls.empty() && !same_nocase(cls, "-default-")) {
        st = tm_style_find(cls, mode);
        // An own class that is unknown, or has no style for this mode, falls back to the empty
        // class rather than leaving an earlier style on.
        if (!st || starts_nocase(st->name, "-none-"))
            st = empty_class_style(mode);
    } else {
        cls = tm_widget_class(w);
        if (cls == "-none-")
            return 0;
        st = tm_style_find(cls, mode);
    }
    if (!st)
        return 0;
    if (occ == 0)
        return tm_style_apply(*st, mode, w, 0);
    int result = 0;
    // The loop does not stop at an error, and the result is that of the last occurrence; a count
    // of 0 gives 0.
    for (int o = occ; o < occ + count; ++o)
        result = tm_style_apply(*st, mode, w, o);
    return result;
}

int tm_styles_save_screen()
{
    SCREEN_REC *s = model().current_screen;
    if (!g_styles.enabled || !s)
        return 0;
    for (int f = 1; f <= s->field_count; ++f) {
        WIDGET_REC *w = screen_widget_of(s, f);
        // A widget is taken only at the field number it reports as its own, so it is not handled
        // twice.
        if (w && widget_fldno(w) == f)
            if (int rc = tm_widget_style_save(w))
                return rc;
    }
    return 0;
}

int tm_styles_apply_screen(int mode)
{
    SCREEN_REC *s = model().current_screen;
    if (!g_styles.enabled || !s)
        return 0;
    // The results are dropped on purpose of this loop: a scope without a menu returns -1, which is
    // no error for the screen.
    for (int scope = 0; scope < MNS_SCOPES; ++scope)
        tm_menu_styles_apply(scope, mode);
    int first = 0;
    for (int f = 1; f <= s->field_count; ++f) {
        WIDGET_REC *w = screen_widget_of(s, f);
        if (w && widget_fldno(w) == f) {
            int rc = tm_widget_style_apply(mode, w, 0, 0);
            // Goes on after a failure so that the rest of the screen is still styled; the first
            // code is the one reported.
            if (rc && !first)
                first = rc;
        }
    }
    return first;
}

namespace {
// Bounds the recursion of menu_apply, so a submenu that leads back to itself comes to an end.
constexpr int k_menu_depth = 16;

int run_menu_function(const Style &st, int mode, const char *menu, int position)
{
    if (st.function.empty())
        return 0;
    char call[200];
    std::snprintf(call, sizeof call, "%s '%s' %d '%s' %d", st.function.c_str(), st.name.c_str(), mode, menu, position);
    QPL_VALUE v{};
    if (qpl_call_for_result(call, &v) == 0)
        calc_value_free(&v);
    return 0;
}

void menu_apply(int location, const char *script, const std::string &menu, int mode, int depth)
{
    if (depth > k_menu_depth || menu.empty())
        return;
    // Items are visited by position until one has no type, which marks the end of the menu.
    for (int pos = 0;; ++pos) {
        int type = sm_mnitem_get_int(location, script, menu.c_str(), pos, MNI_TYPE);
        if (type <= 0)
            break;
        const char *cls = sm_mnitem_get_str(location, script, menu.c_str(), pos, MNI_TM_CLASS);
        if (cls && *cls) {
            if (const Style *st = tm_style_find(cls, mode)) {
                // A style with active 0 leaves the item's state alone, though its function still
                // runs.
                if (st->active == 1 || st->active == 2)
                    sm_mnitem_change(location, script, menu.c_str(), pos, MNI_ACTIVE, st->active == 1 ? 1 : 0,
                                     nullptr);
                run_menu_function(*st, mode, menu.c_str(), pos);
            }
        }
        if (type == MI_SUBMENU) {
            const char *sub = sm_mnitem_get_str(location, script, menu.c_str(), pos, MNI_SUBMENU);
            // The call builds its own string from sub, so the name stays good while the deeper
            // level fetches other texts.
            if (sub && *sub)
                menu_apply(location, script, sub, mode, depth + 1);
        }
    }
}
} // namespace

// Does not look at the enabled flag; tm_styles_apply_screen tests it before coming here. Gives -1
// when the scope has no named menu.
int tm_menu_styles_apply(int scope, int mode)
{
    MENU_INSTALLED *bar = menu_scope_top_get(scope);
    if (!bar || !bar->menu_name)
        return -1;
    menu_apply(bar->location, bar->script_name, bar->menu_name, mode, 0);
    return 0;
}

int tm_menu_styles()
{
    TM_TRANSACTION *t = tm_state().current;
    // Without a current transaction the menu takes the styles of the initial mode.
    return tm_menu_styles_apply(menu_shown_scope(), t ? t->mode : TM_INITIAL_MODE);
}

// Applies one mode to all members of a table view, past failures too, and returns the first
// non-zero code.
int tm_styles_apply_tv(int mode, TVIEW_REC *tv, int occ, int count)
{
    if (!g_styles.enabled)
        return 0;
    int first = 0;
    for (WIDGET_REC *w = tm_tv_first_member(tv); w; w = tm_tv_next_member(w)) {
        int rc = tm_widget_style_apply(mode, w, occ, count);
        if (rc && !first)
            first = rc;
    }
    return first;
}

// Also turns styles off and clears the protection flag, as a fresh state starts that way. The
// built-in tables remain.
void tm_styles_reset() { g_styles = StyleState{}; }

// Returns the former setting so that a caller can put it back. It neither saves nor styles widgets
// by itself.
extern "C" int dm_enable_styles(void)
{
    int previous = g_styles.enabled;
    g_styles.enabled = true;
    return previous;
}

// Widgets keep the style they have; it is just that later screen and table-view calls do nothing.
extern "C" int dm_disable_styles(void)
{
    int previous = g_styles.enabled;
    g_styles.enabled = false;
    return previous;
}

// Values other than 0 and 1 change nothing, so such a call serves to ask for the setting.
extern "C" int dm_set_tm_protect_elements(int flag)
{
    if (flag == 0 || flag == 1)
        g_styles.protect_elements = flag;
    return g_styles.protect_elements;
}
