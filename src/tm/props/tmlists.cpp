/*
 * tmlists.cpp - the order lists of a screen's table-view structure: the
 * save order of a kind (children before or after their parent as the link
 * says), the server views below a table view and the table views one
 * server view reads, each walked through the links of the current screen.
 */
#include "tmlists.h"

#include <cstring>
#include <new>

#include "korv/dmdriver.h"
#include "korv/emsg.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/smmem.h"
#include "korv/messages.h"
#include "korv/props.h"
#include "korv/tm/tm.h"
#include "genrelation.h"
#include "tmcore.h"

namespace {
// Bounds the recursion of the three walks. Links that form a circle would otherwise never end;
// here they stop with DM_MAX_DEPTH once the depth reaches 81.
constexpr int k_max_depth = 80;

/* Names are kept to 31 characters, as the records hold them. */
void append(TM_TV_LIST *list, const char *name, WIDGET_REC *link, int level)
{
    list->nodes.push_back({link, std::string(name).substr(0, TM_NAME_SIZE - 1), level});
}

// A link with no type item matches no type at all.
bool link_type_is(WIDGET_REC *link, const char *type)
{
    const char *t = tm_item_text(&link->h.extensions, DM_LTYPE, 0);
    return t && nocase_compare(t, type, -1) == 0;
}

// A kind other than delete or insert is treated as update.
int order_number(int kind)
{
    return kind == TM_ORDER_DELETE ? DM_DELPFIRST : kind == TM_ORDER_INSERT ? DM_INSPFIRST : DM_UPDPFIRST;
}

// Every child is offered twice, in pass 0 before its parent is listed and in pass 1 after it. Its
// link's flag lets it through in just one of them, so it is listed once per link that reaches it.
int save_walk(TM_TV_LIST *list, const char *name, WIDGET_REC *link, int pass, int number, int depth)
{
    if (depth > k_max_depth)
        return DM_MAX_DEPTH;
    // A name with no table view on the current screen is passed over together with everything
    // below it.
    if (!tm_tv_find(name))
        return 0;
    const char *f = link ? tm_item_text(&link->h.extensions, number, 0) : nullptr;
    // A missing or empty flag means parent first, the same as y; a null link, as at the start of a
    // list, does too.
    bool parent_first = !f || !*f || nocase_compare(f, "y", -1) == 0;
    if (pass == 0 && parent_first)
        return 0;
    if (pass == 1 && !parent_first)
        return 0;
    // With A linked to B (flag n) and to C (flag y), round 0 lists B, then A itself is added, and
    // round 1 lists C: B, A, C.
    for (int p = 0; p < 2; ++p) {
        if (p == 1)
            append(list, name, link, depth);
        for (WIDGET_REC *l = tm_link_first_on(nullptr); l; l = tm_link_next(l)) {
            const char *child = tm_link_child_of(name, l);
            if (!child)
                continue;
            if (int rc = save_walk(list, child, l, p, number, depth + 1))
                return rc;
        }
    }
    return 0;
}

// Lists the start and each table view reached by a seq link. Others are not listed, but the walk
// still goes through them to find server views further down.
int sv_walk(TM_TV_LIST *list, const char *name, WIDGET_REC *link, int level, bool first, int depth)
{
    if (depth > k_max_depth)
        return DM_MAX_DEPTH;
    if (!tm_tv_find(name))
        return 0;
    // The level rises only when a node is listed. If A leads to B by srv and B to C by seq, the
    // list is A at level 0 and C at level 1.
    if (!link || first || link_type_is(link, "seq"))
        append(list, name, link, level++);
    for (WIDGET_REC *l = tm_link_first_on(nullptr); l; l = tm_link_next(l))
        if (const char *child = tm_link_child_of(name, l))
            if (int rc = sv_walk(list, child, l, level, false, depth + 1))
                return rc;
    return 0;
}

int tv_walk(TM_TV_LIST *list, const char *name, WIDGET_REC *link, int depth)
{
    if (depth > k_max_depth)
        return DM_MAX_DEPTH;
    append(list, name, link, depth);
    for (WIDGET_REC *l = tm_link_first_on(nullptr); l; l = tm_link_next(l)) {
        const char *child = tm_link_child_of(name, l);
        // Other link types are not followed, so the walk stays within one server view. Names are
        // listed without a check that the table view exists.
        if (child && link_type_is(l, "srv"))
            if (int rc = tv_walk(list, child, l, depth + 1))
                return rc;
    }
    return 0;
}

/* Every build reports its failure quietly and hands back no list. */
template <typename Walk> int build(TM_TV_LIST *list, Walk walk)
{
    if (!list) {
        sm_qui_msg(sm_msg_get(DM_BAD_ARGS));
        return DM_BAD_ARGS;
    }
    *list = TM_TV_LIST{};
    int rc;
    // A failed allocation becomes a message number here, so the builders' callers see one kind of
    // failure and the nodes gathered so far are dropped below.
    try {
        rc = walk();
    } catch (const std::bad_alloc &) {
        rc = SM_MALLOC;
    }
    if (rc) {
        *list = TM_TV_LIST{};
        sm_qui_msg(sm_msg_get(rc));
    }
    return rc;
}
} // namespace

int tm_save_order_list(TM_TV_LIST *list, const char *start, WIDGET_REC *link, int kind)
{
    int number = order_number(kind);
    return build(list, [&] {
        // The start goes through the same test as a child, so both passes are run and exactly one
        // of them lists it, as its link says. Without a link that is the second.
        int rc = save_walk(list, start ? start : "", link, 0, number, 0);
        return rc ? rc : save_walk(list, start ? start : "", link, 1, number, 0);
    });
}

int tm_sv_list(TM_TV_LIST *list, const char *start, WIDGET_REC *link)
{
    return build(list, [&] { return sv_walk(list, start ? start : "", link, 0, true, 0); });
}

int tm_tv_list(TM_TV_LIST *list, const char *start, WIDGET_REC *link)
{
    return build(list, [&] { return tv_walk(list, start ? start : "", link, 0); });
}

const char *tm_list_next(TM_TV_LIST *list, WIDGET_REC **link)
{
    // At the end the link is cleared as well, so the caller is not left with the previous one.
    if (!list || list->cursor >= list->nodes.size()) {
        if (link)
            *link = nullptr;
        return nullptr;
    }
    // Kept for tm_list_level, which reports on the node handed out last, even after the end has
    // been reached.
    list->last = static_cast<int>(list->cursor++);
    const TM_TV_LIST_NODE &n = list->nodes[static_cast<size_t>(list->last)];
    if (link)
        *link = n.link;
    // Points into the list's own node, so it is good only while the list is neither rebuilt nor
    // destroyed.
    return n.name.c_str();
}

int tm_list_level(const TM_TV_LIST *list)
{
    return list && list->last >= 0 ? list->nodes[static_cast<size_t>(list->last)].level : -1;
}

const char *tm_link_child_of(const char *name, WIDGET_REC *link)
{
    if (!name || !link)
        return nullptr;
    const char *parent = tm_item_text(&link->h.extensions, DM_PTABLE, 0);
    if (!parent || std::strcmp(parent, name) != 0)
        return nullptr;
    return tm_item_text(&link->h.extensions, DM_CHTABLE, 0);
}

int tm_relation_part(const char *text, WIDGET_REC *link, int item, int part, std::string *out)
{
    // A given text takes precedence and the link is then not looked at.
    if (!text)
        text = link ? tm_item_text(&link->h.extensions, DM_RELATIONS, item) : nullptr;
    if (!text || !*text || part < 1 || part > 3)
        return PR_E_PROP_ITEM;
    const char *p = text;
    // Steps over the elements before the wanted one: none for part 1, two for part 3.
    for (int i = 1; i < part; ++i)
        gen_skip_relation_element(&p);
    while (*p == ' ' || *p == '\t')
        ++p;
    const char *start = p;
    gen_skip_relation_element(&p);
    std::string element(start, p);
    // Blanks before the element were skipped above; those the element ends with are cut here, so
    // callers can compare or use it as it is.
    while (!element.empty() && (element.back() == ' ' || element.back() == '\t'))
        element.pop_back();
    *out = element;
    return 0;
}
