/*
 * rwnode.cpp - structure nodes: creation, attributes, descriptions, the
 * walk, freeing and the fix-up of derived links.
 */
#include "rwnode.h"

#include <cstring>
#include <string>

#include "korv/foundation.h"
#include "korv/model/objects.h"
#include "rwalloc.h"
#include "rwkeyed.h"

namespace {

// Builds report nodes, reads and sets their attributes, puts them into words, and walks and frees
// whole trees. An attribute id packs node type, kind and index, and the text and integer counts of
// each type bound the index. subs_of names the lists under a node and the walk follows them with a
// visitor; freeing and the fix-up are both such visitors. The fix-up writes links and list
// positions that follow from the tree's shape, so it has to run again after the shape changes.
struct Shape {
    int texts;
    int ints;
};

bool type_ok(int type) { return type >= RW_NODE_REPORT && type <= RW_NODE_NAME; }

Shape shape_of(int type)
{
    switch (type) {
    case RW_NODE_FORMAT: return {5, 2};
    case RW_NODE_DETAIL: return {3, 2};
    case RW_NODE_GROUP: return {2, 1};
    case RW_NODE_STATEMENT: return {3, 3};
    default: return {0, 0};
    }
}

// RW_ATTR(5, 1, 2) is 0x00020105: type 5 in the low byte, kind 1 in the next, index 2 in the upper
// half.
int id_type(uint32_t id) { return static_cast<int>(id & 0xFF); }
int id_kind(uint32_t id) { return static_cast<int>((id >> 8) & 0xFF); }
int id_index(uint32_t id) { return static_cast<int>(id >> 16); }

const char *type_name(const RW_NODE *node)
{
    switch (node->type) {
    case RW_NODE_REPORT: return "Report";
    case RW_NODE_FORMAT: return "Format";
    case RW_NODE_DETAIL: return node->ints && node->ints[0] == RW_DETAIL_FETCHES ? "Detail" : "Instance";
    case RW_NODE_GROUP: return "Group";
    case RW_NODE_STATEMENT:
        switch (node->ints ? node->ints[0] : 0) {
        case RW_ACT_PRINT: return "Print";
        case RW_ACT_SUBREPORT: return "Subreport";
        case RW_ACT_QPL_CALL:
        case RW_ACT_FUNCTION_CALL: return "Call";
        case RW_ACT_END_PAGE: return "End Page";
        default: return "Unknown";
        }
    default: return "Unknown";
    }
}

const char *data_kind_text(int kind)
{
    switch (kind) {
    case RW_DATA_SQL: return "SQL ";
    case RW_DATA_CURSOR: return "Cursor ";
    case RW_DATA_RECEIVE: return "Receive ";
    case RW_DATA_TM: return "TM ";
    case RW_DATA_FUNCTION: return "Function ";
    default: return "";
    }
}

std::string text_or_empty(const char *t) { return t ? t : ""; }

/* The lists a node owns, in walk order, with the event announcing each. */
struct Sub {
    // None is -1 because 0 is already RW_WALK_EXIT.
    int event; /* -1: none */
    RW_NODE **list;
};

// The array needs room for three entries, the Format's count. The order is also the stored order:
// a Detail's statements must come before its Groups, because reading a Group record ends the
// Detail's own statement list.
int subs_of(RW_NODE *node, Sub *subs)
{
    switch (node->type) {
    case RW_NODE_REPORT:
        subs[0] = {-1, &node->params};
        subs[1] = {-1, &node->formats};
        return 2;
    case RW_NODE_FORMAT:
        subs[0] = {RW_WALK_PAGE_HEADER, &node->page_header};
        subs[1] = {RW_WALK_PAGE_TRAILER, &node->page_trailer};
        subs[2] = {-1, &node->details};
        return 3;
    case RW_NODE_DETAIL:
        subs[0] = {-1, &node->statements};
        subs[1] = {-1, &node->groups};
        return 2;
    case RW_NODE_GROUP:
        subs[0] = {RW_WALK_GROUP_HEADER, &node->group_header};
        subs[1] = {RW_WALK_GROUP_TRAILER, &node->group_trailer};
        return 2;
    default: return 0;
    }
}

// The keyed records go first, since the head of their list lies in the extension chain freed next.
// Nodes below or after this one are not touched.
void node_release(RW_NODE *node)
{
    sm_rw_keyed_release_all(node);
    ext_chain_free(node, &node->header.extensions);
    for (int i = 0; node->texts && i < node->text_count; ++i)
        sm_rw_free(node->texts[i]);
    sm_rw_free(node->break_values[0]);
    sm_rw_free(node->break_values[1]);
    sm_rw_free(node->name);
    sm_rw_free(node->texts);
    sm_rw_free(node->ints);
    sm_rw_free(node);
}

// Works on exit because by then the node's lists and later siblings have been walked and freed, so
// nothing has to be reached through a freed node.
int free_visitor(RW_NODE **link, int event, void *)
{
    if (event == RW_WALK_EXIT && *link) {
        node_release(*link);
        *link = nullptr;
    }
    return 0;
}

struct Fixup {
    // Where the statements now being met belong: 0 a Detail's own list, 1 page header, 2 page
    // trailer, 3 group header, 4 group trailer.
    int position = 0;
};

int fixup_visitor(RW_NODE **link, int event, void *context)
{
    Fixup *f = static_cast<Fixup *>(context);
    switch (event) {
    case RW_WALK_PAGE_HEADER: f->position = 1; return 0;
    case RW_WALK_PAGE_TRAILER: f->position = 2; return 0;
    case RW_WALK_GROUP_HEADER: f->position = 3; return 0;
    case RW_WALK_GROUP_TRAILER: f->position = 4; return 0;
    case RW_WALK_ENTRY: break;
    default: return 0;
    }
    RW_NODE *node = *link;
    if (node->type == RW_NODE_STATEMENT) {
        // Statements leave the position as it is, so the whole list gets the value its event set.
        if (node->ints)
            node->ints[2] = f->position;
        return 0;
    }
    // Entering any other node ends the previous list, so a Detail after a page trailer does not
    // inherit 2.
    f->position = 0;
    if (node->type == RW_NODE_FORMAT) {
        node->first_fetching = nullptr;
        for (RW_NODE *d = node->details; d; d = d->next)
            if (d->ints && d->ints[0] == RW_DETAIL_FETCHES) {
                node->first_fetching = d;
                break;
            }
    } else if (node->type == RW_NODE_DETAIL && node->ints && node->ints[0] == RW_DETAIL_FETCHES) {
        for (RW_NODE *g = node->groups; g; g = g->next)
            g->owner = node;
    }
    return 0;
}

} // namespace

RW_NODE *sm_rw_node_new(int type)
{
    if (!type_ok(type))
        return nullptr;
    RW_NODE *node = rw_new<RW_NODE>();
    if (!node)
        return nullptr;
    node->header.obj_kind = RW_OBJ_NODE;
    node->type = static_cast<int16_t>(type);
    node->group_counter = -1;
    Shape s = shape_of(type);
    if (s.texts) {
        node->texts = static_cast<char **>(sm_rw_alloc(sizeof(char *) * static_cast<size_t>(s.texts)));
        // The count is set only with its array. Without memory the node is still returned, and the
        // setters then refuse its attributes.
        if (node->texts)
            node->text_count = static_cast<int16_t>(s.texts);
    }
    if (s.ints) {
        node->ints = static_cast<int32_t *>(sm_rw_alloc(sizeof(int32_t) * static_cast<size_t>(s.ints)));
        if (node->ints)
            node->int_count = static_cast<int16_t>(s.ints);
    }
    return node;
}

// Looks at the index alone, so the caller must pass an id meant for this node's type.
const char *sm_rw_attr_str(const RW_NODE *node, uint32_t id)
{
    if (!node || !node->texts || id_index(id) >= node->text_count)
        return nullptr;
    return node->texts[id_index(id)];
}

int32_t sm_rw_attr_int(const RW_NODE *node, uint32_t id)
{
    if (!node)
        return 0;
    if (id_kind(id) == RW_ATTR_BOOL)
        return static_cast<int32_t>((node->bools >> (id_index(id) & 31)) & 1);
    if (!node->ints || id_index(id) >= node->int_count)
        return 0;
    return node->ints[id_index(id)];
}

int sm_rw_attr_set_str(RW_NODE *node, uint32_t id, const char *text)
{
    if (!node || node->type != id_type(id) || id_kind(id) != RW_ATTR_TEXT || !node->texts ||
        id_index(id) >= node->text_count)
        return 1;
    // Copied before the old text is freed, so a failed copy changes nothing and the text passed
    // may be the node's own.
    char *copy = nullptr;
    if (text && !(copy = sm_rw_strdup(text)))
        return 1;
    sm_rw_free(node->texts[id_index(id)]);
    node->texts[id_index(id)] = copy;
    return 0;
}

int sm_rw_attr_set_int(RW_NODE *node, uint32_t id, int32_t value)
{
    if (!node || node->type != id_type(id))
        return 1;
    if (id_kind(id) == RW_ATTR_INT) {
        if (!node->ints || id_index(id) >= node->int_count)
            return 1;
        node->ints[id_index(id)] = value;
        return 0;
    }
    if (id_kind(id) == RW_ATTR_BOOL) {
        uint32_t bit = 1u << (id_index(id) & 31);
        node->bools = value ? node->bools | bit : node->bools & ~bit;
        return 0;
    }
    return 1;
}

int sm_rw_attr_copy(const RW_NODE *from, RW_NODE *to, uint32_t id)
{
    if (!from || !to || from->type != to->type)
        return 1;
    if (from == to)
        return 0;
    // Id 0 stands for all integers and texts, since a real id has a type of at least 1; the
    // booleans are left alone.
    if (id != 0) {
        if (id_kind(id) == RW_ATTR_TEXT)
            return sm_rw_attr_set_str(to, id, sm_rw_attr_str(from, id));
        return sm_rw_attr_set_int(to, id, sm_rw_attr_int(from, id));
    }
    for (int i = 0; i < from->int_count && i < to->int_count; ++i)
        to->ints[i] = from->ints[i];
    for (int i = 0; i < from->text_count && i < to->text_count; ++i)
        sm_rw_attr_set_str(to, RW_ATTR(to->type, RW_ATTR_TEXT, i), from->texts[i]);
    return 0;
}

// In the long form an unnamed fetching Detail of data kind 15 with text 0 "orders" gives "Detail:
// SQL orders". In the short form the same Detail gives just "SQL ", and an empty result falls back
// to the type name.
char *sm_rw_node_describe(const RW_NODE *node, int long_form)
{
    if (!node)
        return nullptr;
    const char *t0 = node->texts && node->text_count > 0 ? node->texts[0] : nullptr;
    std::string middle, suffix;
    switch (node->type) {
    case RW_NODE_DETAIL:
        if (!node->name || !*node->name) {
            middle = data_kind_text(node->ints && node->int_count > 1 ? node->ints[1] : 0);
            suffix = text_or_empty(t0);
        }
        break;
    case RW_NODE_GROUP:
    case RW_NODE_STATEMENT: suffix = text_or_empty(t0); break;
    default: break;
    }
    std::string text;
    if (long_form) {
        std::string name = text_or_empty(node->name);
        if (name.empty() && middle.empty() && suffix.empty())
            name = "<Unnamed>";
        text = std::string(type_name(node)) + ": " + name + middle + suffix;
    } else {
        switch (node->type) {
        case RW_NODE_REPORT: text = text_or_empty(node->name); break;
        case RW_NODE_DETAIL: text = data_kind_text(node->ints && node->int_count > 1 ? node->ints[1] : 0); break;
        case RW_NODE_GROUP:
        case RW_NODE_STATEMENT: text = text_or_empty(t0); break;
        default: break;
        }
        if (text.empty())
            text = type_name(node);
    }
    return sm_strdup(text.c_str());
}

int sm_rw_structure_walk(RW_NODE **head, rw_walk_fn visitor, void *context)
{
    /* Iterative: sibling lists may be long. A frame's steps are the entry,
     * its sub-lists, the rest of its list, then its exit. */
    struct Frame {
        RW_NODE **link;
        int step;
    };
    if (!head || !*head)
        return 0;
    std::vector<Frame> stack;
    stack.push_back({head, 0});
    while (!stack.empty()) {
        // A copy, because push_back may move the frames; the step is counted up on the stack
        // before the visitor runs.
        Frame f = stack.back();
        // Read again at each step, so a visitor that empties the link on entry ends this frame
        // without an exit.
        RW_NODE *node = *f.link;
        if (!node) {
            stack.pop_back();
            continue;
        }
        Sub subs[3];
        int n = subs_of(node, subs);
        stack.back().step++;
        // A Format has n = 3: step 0 is the entry, 1 to 3 its lists, 4 the next sibling, 5 the
        // exit. Because the next sibling comes before the exit, a list A, B, C is left in the
        // order C, B, A.
        if (f.step == 0) {
            if (visitor(f.link, RW_WALK_ENTRY, context))
                return 1;
        } else if (f.step <= n) {
            Sub s = subs[f.step - 1];
            if (*s.list) {
                if (s.event >= 0 && visitor(s.list, s.event, context))
                    return 1;
                stack.push_back({s.list, 0});
            }
        } else if (f.step == n + 1) {
            if (node->next)
                stack.push_back({&node->next, 0});
        } else {
            // Off the stack first, so the visitor may free the node. The link itself lies in an
            // earlier sibling, the parent or the caller's variable, and those nodes are left
            // later.
            stack.pop_back();
            if (visitor(f.link, RW_WALK_EXIT, context))
                return 1;
        }
    }
    return 0;
}

void sm_rw_tree_free(RW_NODE **head)
{
    if (!head)
        return;
    sm_rw_structure_walk(head, free_visitor, nullptr);
    *head = nullptr;
}

void sm_rw_structure_fixup(RW_NODE *head)
{
    Fixup f;
    sm_rw_structure_walk(&head, fixup_visitor, &f);
}
