/*
 * breaklist.cpp - break lists (the texts a trailer must show after the
 * next row was fetched, swapped in and out) and break-field resolution.
 */
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "korv/model.h"
#include "korv/model/fieldset.h"
#include "rwalloc.h"
#include "rwcompose.h"
#include "rwexec.h"
#include "rwgroup.h"
#include "rwhandle.h"
#include "rwmsg.h"

namespace {

// Keeps snapshots of field texts so that a trailer can print the values of rows already passed,
// and parses the references that name break fields. sm_rw_break_list_new collects the fields a
// group or page trailer depends on and copies their current texts. sm_rw_break_list_swap then
// exchanges the stored texts with the live ones, and a second swap undoes the first, so swaps must
// come in pairs around the trailer. Lists are owned through handles, and each must be given to
// sm_rw_break_list_free. The resolver is separate and fills an RW_BREAK with field, occurrence and
// the part to compare.
enum { KIND_GROUP = 1, KIND_PAGE = 2 };

RW_BREAK_LIST *list_of(RW_HANDLE h) { return rw_handle_object<RW_BREAK_LIST>(RW_CLASS_BREAK_LIST, h); }

/* The fields of the visited elements whose context is the one asked for,
   each once. */
struct Fields {
    // Changed between the walks, so that one vector gathers the fields of both contexts without
    // duplicates.
    int context;
    std::vector<int> found;
};

// Elements without a field or with another context are passed over. The return is 0 in every case.
int field_visitor(RW_AREA_TABLE *t, int32_t i, void *data)
{
    auto *f = static_cast<Fields *>(data);
    int field = sm_rw_table_query(t, i, RW_EQ_FIELD, nullptr);
    if (field <= 0 || sm_rw_table_query(t, i, RW_EQ_CONTEXT, nullptr) != f->context)
        return 0;
    for (int known : f->found)
        if (known == field)
            return 0;
    f->found.push_back(field);
    return 0;
}

} // namespace

// Returns 0 for a missing instance, for a node that is neither group nor format, and when memory
// for the list or its values runs out.
RW_HANDLE sm_rw_break_list_new(RW_HANDLE ih, RW_NODE *node)
{
    RW_INSTANCE *in = sm_rw_instance(ih);
    if (!in || !node || (node->type != RW_NODE_GROUP && node->type != RW_NODE_FORMAT))
        return 0;
    int kind = node->type == RW_NODE_GROUP ? KIND_GROUP : KIND_PAGE;
    Fields collected{kind, {}};
    sm_rw_area_visit(in->table, in->areas, nullptr, field_visitor, &collected);
    /* what the trailer prints of widgets without report settings */
    collected.context = RW_NO_CONTEXT;
    RW_NODE *trailer = kind == KIND_GROUP ? node->group_trailer : node->page_trailer;
    // Only print statements matter in this second walk, as it looks for the areas a trailer
    // prints.
    for (RW_NODE *s = trailer; s; s = s->next)
        if (s->ints && s->ints[0] == RW_ACT_PRINT)
            sm_rw_area_visit(in->table, in->areas, s, field_visitor, &collected);
    const std::vector<int> &fields = collected.found;
    RW_HANDLE h = sm_rw_handle_new(RW_CLASS_BREAK_LIST, sizeof(RW_BREAK_LIST));
    RW_BREAK_LIST *l = list_of(h);
    if (!l)
        return 0;
    l->kind = kind;
    if (!fields.empty()) {
        l->values = static_cast<RW_BREAK_ENTRY *>(sm_rw_alloc(sizeof(RW_BREAK_ENTRY) * fields.size()));
        if (!l->values) {
            // The count is still 0 here, so freeing the half-built list touches no entries.
            sm_rw_break_list_free(h);
            return 0;
        }
        for (int f : fields) {
            // The count grows with each entry, which keeps it equal to the number of entries
            // filled in.
            RW_BREAK_ENTRY &e = l->values[l->count++];
            e.field = f;
            e.text = sm_rw_strdup(sm_rw_ref_text(f).c_str());
        }
    }
    // A page trailer can fall in the middle of group processing, so a page list also records every
    // group's flags for the swap to exchange.
    if (kind == KIND_PAGE) {
        int n = 0;
        for (RW_NODE *g = in->groups; g; g = g->next)
            ++n;
        if (n > 0) {
            l->groups = static_cast<RW_GROUP_STATE *>(sm_rw_alloc(sizeof(RW_GROUP_STATE) * static_cast<size_t>(n)));
            // If the array could not be allocated the loop does not run and the list simply has no
            // group states.
            for (RW_NODE *g = in->groups; g && l->groups; g = g->next)
                l->groups[l->group_count++] = {g, g->group_flags};
        }
    }
    return h;
}

void sm_rw_break_list_swap(RW_HANDLE h)
{
    RW_BREAK_LIST *l = list_of(h);
    if (!l)
        return;
    for (int32_t i = 0; i < l->count; ++i) {
        RW_BREAK_ENTRY &e = l->values[i];
        // The live text must be read before the store below overwrites it.
        std::string now = sm_rw_ref_text(e.field);
        sm_rw_ref_store(e.field, e.text);
        char *copy = sm_rw_strdup(now.c_str());
        if (copy) {
            // The old text is released only once its replacement exists.
            sm_rw_free(e.text);
            e.text = copy;
        }
    }
    for (int32_t i = 0; i < l->group_count; ++i) {
        int32_t flags = l->groups[i].group->group_flags;
        l->groups[i].group->group_flags = l->groups[i].flags;
        l->groups[i].flags = flags;
    }
}

// A handle that yields no list is ignored, so callers may free without testing first.
void sm_rw_break_list_free(RW_HANDLE h)
{
    RW_BREAK_LIST *l = list_of(h);
    if (!l)
        return;
    for (int32_t i = 0; i < l->count; ++i)
        sm_rw_free(l->values[i].text);
    sm_rw_free(l->values);
    sm_rw_free(l->groups);
    // The handle goes last, because the texts and arrays are reached through the list it stands
    // for.
    sm_rw_handle_free(h);
}

/* "name", "name[occurrence]", either followed by "(offset)" or
 * "(offset,length)" to compare a part of the value. */
int sm_rw_break_field_resolve(const char *reference, RW_BREAK *b)
{
    *b = RW_BREAK{};
    char *expanded = nullptr;
    // Colon expansion comes first, so a reference may name its field through a variable. A failed
    // expansion ends here with -1.
    if (sm_rw_expand_text(&expanded, reference ? reference : "") != 0)
        return -1;
    std::string text = expanded ? expanded : (reference ? reference : "");
    b->expanded = expanded != nullptr;
    sm_rw_free(expanded);
    size_t at = text.find_first_not_of(" \t");
    text = at == std::string::npos ? "" : text.substr(at);
    size_t end = 0;
    // The cast is needed because isalnum is undefined for negative char values.
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_' ||
                                 text[end] == '@' || text[end] == '.'))
        ++end;
    std::string name = text.substr(0, end), rest = text.substr(end);
    int occurrence = 0, offset = 0, length = -1;
    // The name must leave room for its terminator, since the memcpy below copies size + 1 bytes.
    bool ok = !name.empty() && name.size() < sizeof b->name;
    if (ok && !rest.empty() && rest[0] == '[') {
        char *stop = nullptr;
        occurrence = static_cast<int>(std::strtol(rest.c_str() + 1, &stop, 10));
        // Occurrences count from 1; the closing bracket must follow the digits directly.
        ok = *stop == ']' && occurrence > 0;
        rest = ok ? std::string(stop + 1) : rest;
    }
    if (ok && !rest.empty() && rest[0] == '(') {
        char *stop = nullptr;
        offset = static_cast<int>(std::strtol(rest.c_str() + 1, &stop, 10));
        // The length is optional. "amount(3,2)" gives offset 3 and length 2, while "amount(3)"
        // leaves length at -1, to be filled from the field below.
        if (*stop == ',')
            length = static_cast<int>(std::strtol(stop + 1, &stop, 10));
        ok = *stop == ')' && offset > 0;
        rest = ok ? std::string(stop + 1) : rest;
    }
    // Anything but blanks after the parsed parts makes the reference invalid.
    ok = ok && rest.find_first_not_of(" \t") == std::string::npos;
    int field = ok ? sm_n_fldno(name.c_str()) : -1;
    // On this path b->field stays 0, which the group code reads as a break that was tried and not
    // resolved.
    if (field <= 0) {
        sm_rw_set_context(RW_CTX_EXTRA, reference ? reference : "");
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_NODE, RW_MSG_BREAK_FIELD));
        return -1;
    }
    std::memcpy(b->name, name.c_str(), name.size() + 1);
    b->field = field;
    b->occurrence = occurrence > 0 ? occurrence : 1;
    b->length = sm_i_finquire(b->name, b->occurrence, FD_LENG);
    if (b->length < 0)
        b->length = 0;
    b->offset = offset;
    // Without a length of its own the comparison starts from the field's full length.
    b->compare = length >= 0 ? length : b->length;
    if (offset > 0 && offset >= b->length) {
        b->offset = b->length > 0 ? b->length - 1 : 0;
        b->compare = 0;
    } else if (offset > 0 && offset - 1 + b->compare > b->length) {
        // Cuts the compared part at the end of the field. With a field of 10, offset 8 and length
        // 5, 7 + 5 passes 10, so 10 - 7 = 3 characters are compared.
        b->compare = b->length - (offset - 1);
    }
    return 0;
}
