/*
 * syslibreport.cpp - report definitions described as text: a screen's
 * "reports" (Reports, Formats, Details and Instances, Groups and their
 * statements), its "areas" and its widgets' "report" settings.
 *
 *   "reports": [{"name": "r", "parameters": ["FIELD"], "formats": [{
 *       "name": "f", "lines": "66", "columns": "80", "left_margin": "0",
 *       "floating_footer": true, "page_header": [...], "page_trailer": [...],
 *       "details": [{"name": "rows", "kind": "sql", "query": "select ...",
 *           "default_cursor": false, "one_per_page": false, "pre_break": "f1;f2",
 *           "groups": [{"name": "g", "break_on": "FIELD", "repeat": 1,
 *               "one_detail_footer": false, "custom_space": "1c",
 *               "one_per_page": false, "keep_on_page": false,
 *               "running_header": false, "local_header_only": false,
 *               "header": [...], "trailer": [...]}],
 *           "statements": [...]},
 *         {"name": "end", "instance": true, "statements": [...]}]}]}]
 *
 * A statement is {"print": area} (with "indent", "reserve", "keep"),
 * {"subreport": run text} (with "caller_layout", "caller_groups"),
 * {"qpl": call}, {"call": function call} or {"end_page": true}. Kinds of
 * data: "sql", "cursor", "tm" and "function".
 */
#include "syslibreport.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "korv/model/build.h"
#include "korv/model/addin.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "rwalloc.h"
#include "rwnode.h"
#include "rwscreen.h"

using nlohmann::json;

namespace {

// SETTINGS_EDIT is the edit code under which report_settings_add stores a widget's settings bytes.
enum { SETTINGS_EDIT = 61, MARKER_COLUMNS = 1 };

// Errors leave by exception, so control does not come back from here; the returns that follow a
// call in data_kind and named_value only give those functions a value on each path.
void fail(const std::string &what) { throw std::runtime_error(what); }

// The name is kept twice, as a string on the node and as a NAMED edit in its extension chain, so a
// change to one must be made to the other. A node without "name" gets neither.
RW_NODE *node(int type, const json &j)
{
    RW_NODE *n = sm_rw_node_new(type);
    if (!n)
        fail("out of memory");
    if (j.contains("name")) {
        std::string name = j.at("name").get<std::string>();
        n->name = sm_rw_strdup(name.c_str());
        if (!n->name)
            fail("out of memory");
        edit_put_text(&n->header.extensions, NAMED, name.c_str());
    }
    return n;
}

// An absent key leaves the attribute unset. The value must be a JSON string even for a count: "66"
// is accepted, while a bare 66 makes get throw. The index counts within the node's own type, so
// index 0 is "lines" on a Format but "query" on a Detail.
void text(RW_NODE *n, int index, const json &j, const char *key)
{
    if (j.contains(key))
        sm_rw_attr_set_str(n, RW_ATTR(n->type, RW_ATTR_TEXT, index), j.at(key).get<std::string>().c_str());
}

// With inverted set, the stored bit means the opposite of the key. An absent key reads as the
// value of inverted, so it always stores 0. For "one_detail_footer", which is inverted, true or
// absent stores 0 and false stores 1.
void flag(RW_NODE *n, int bit, const json &j, const char *key, bool inverted = false)
{
    bool on = j.value(key, inverted);
    sm_rw_attr_set_int(n, RW_ATTR(n->type, RW_ATTR_BOOL, bit), on != inverted ? 1 : 0);
}

/* Links a list of built nodes in order. */
RW_NODE *chain(const std::vector<RW_NODE *> &nodes)
{
    // Writing i + 1 < size rather than i < size - 1 keeps the unsigned arithmetic from wrapping
    // when the list is empty.
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
        nodes[i]->next = nodes[i + 1];
    // An empty list becomes a null pointer, which is how an absent header, trailer or parameter
    // list appears in the tree.
    return nodes.empty() ? nullptr : nodes.front();
}

// The keys are tested in a fixed order and the first one present decides the action: a statement
// with both "print" and "call" becomes a print and its "call" is ignored.
RW_NODE *statements(const json &list)
{
    std::vector<RW_NODE *> out;
    for (const json &s : list) {
        RW_NODE *n = node(RW_NODE_STATEMENT, s);
        std::string action;
        if (s.contains("print")) {
            n->ints[0] = RW_ACT_PRINT;
            action = s.at("print").get<std::string>();
        } else if (s.contains("subreport")) {
            n->ints[0] = RW_ACT_SUBREPORT;
            action = s.at("subreport").get<std::string>();
        } else if (s.contains("qpl")) {
            n->ints[0] = RW_ACT_QPL_CALL;
            action = s.at("qpl").get<std::string>();
        } else if (s.contains("call")) {
            n->ints[0] = RW_ACT_FUNCTION_CALL;
            action = s.at("call").get<std::string>();
        } else if (s.value("end_page", false)) {
            // Ending a page needs no operand, so action stays empty and the text attribute is not
            // set below. An "end_page" of false does not count as an action and ends in the error.
            n->ints[0] = RW_ACT_END_PAGE;
        } else {
            fail("statement without an action: " + s.dump());
        }
        if (!action.empty())
            sm_rw_attr_set_str(n, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0), action.c_str());
        text(n, 1, s, "indent");
        text(n, 2, s, "reserve");
        flag(n, 13, s, "caller_layout");
        flag(n, 14, s, "caller_groups");
        flag(n, 16, s, "keep");
        out.push_back(n);
    }
    return chain(out);
}

int data_kind(const std::string &kind)
{
    if (kind == "sql")
        return RW_DATA_SQL;
    if (kind == "cursor")
        return RW_DATA_CURSOR;
    if (kind == "tm")
        return RW_DATA_TM;
    if (kind == "function")
        return RW_DATA_FUNCTION;
    fail("unknown data kind " + kind);
    return 0;
}

RW_NODE *groups(const json &list)
{
    std::vector<RW_NODE *> out;
    for (const json &g : list) {
        RW_NODE *n = node(RW_NODE_GROUP, g);
        text(n, 0, g, "break_on");
        text(n, 1, g, "custom_space");
        n->ints[0] = g.value("repeat", 0);
        flag(n, 0, g, "one_per_page");
        flag(n, 5, g, "keep_on_page");
        flag(n, 6, g, "running_header");
        flag(n, 7, g, "local_header_only");
        flag(n, 8, g, "one_detail_footer", true);
        n->group_header = statements(g.value("header", json::array()));
        n->group_trailer = statements(g.value("trailer", json::array()));
        // The back link must be taken before this node is pushed, while out.back() is still the
        // group before it. The forward links are made afterwards by chain.
        if (!out.empty())
            n->prev_group = out.back();
        out.push_back(n);
    }
    return chain(out);
}

RW_NODE *details(const json &list)
{
    std::vector<RW_NODE *> out;
    for (const json &d : list) {
        RW_NODE *n = node(RW_NODE_DETAIL, d);
        bool instance = d.value("instance", false);
        n->ints[0] = instance ? RW_DETAIL_INSTANCE : RW_DETAIL_FETCHES;
        // For an instance the kind is stored as 0 and "kind" is not read, so even an unknown word
        // there raises no error. Otherwise an absent kind counts as "sql".
        n->ints[1] = instance ? 0 : data_kind(d.value("kind", "sql"));
        text(n, 0, d, "query");
        text(n, 1, d, "bundle");
        text(n, 2, d, "pre_break");
        flag(n, 0, d, "one_per_page");
        flag(n, 1, d, "default_cursor");
        n->statements = statements(d.value("statements", json::array()));
        n->groups = groups(d.value("groups", json::array()));
        out.push_back(n);
    }
    return chain(out);
}

RW_NODE *formats(const json &list)
{
    std::vector<RW_NODE *> out;
    for (const json &f : list) {
        RW_NODE *n = node(RW_NODE_FORMAT, f);
        text(n, 0, f, "lines");
        text(n, 1, f, "columns");
        text(n, 2, f, "left_margin");
        text(n, 3, f, "feed_lines");
        text(n, 4, f, "page_size");
        flag(n, 0, f, "floating_footer");
        n->page_header = statements(f.value("page_header", json::array()));
        n->page_trailer = statements(f.value("page_trailer", json::array()));
        n->details = details(f.value("details", json::array()));
        out.push_back(n);
    }
    return chain(out);
}

// The high byte goes first whatever the host's byte order: 9999 is 0x270F and is written as 0x27,
// 0x0F.
void be16(std::vector<unsigned char> &out, int value)
{
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
    out.push_back(static_cast<unsigned char>(value & 0xFF));
}

// The result is the word's position in names, so the order of the callers' lists is part of the
// stored format: "center" as a placement gives 3. New words belong at the end. The default applies
// only to an absent key; an unknown word throws.
int named_value(const json &s, const char *key, const std::vector<std::string> &names, int dflt)
{
    if (!s.contains(key))
        return dflt;
    std::string v = s.at(key).get<std::string>();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == v)
            return static_cast<int>(i);
    fail(std::string("unknown ") + key + " " + v);
    return dflt;
}

} // namespace

// Both "line" and "name" are required, since at throws when either is missing. The box starts and
// ends on the same line.
void report_markers_add(SCREEN_REC *screen, const json &areas)
{
    for (const json &a : areas) {
        int line = a.at("line").get<int>();
        BOX_REC *b = box_new(screen, line, 0, line, MARKER_COLUMNS, 7);
        if (!b)
            fail("area marker");
        b->box_flags |= BX_LAYOUT;
        if (edit_put_text(obj_ext_chain(b), NAMED, a.at("name").get<std::string>().c_str()) != 0)
            fail("area name");
        if (a.contains("gui"))
            gui_positions_add(obj_ext_chain(b), a.at("gui"));
    }
}

void gui_positions_add(EXT_BLOCK **chain, const json &gui)
{
    static const std::pair<const char *, int> codes[] = {
        {"column", 15}, {"row", 16},   {"end_row", 37},    {"end_column", 38},  {"width", 39},
        {"height", 40}, {"x", 41},     {"y", 42},          {"gap", 43},         {"cell_width", 44},
        {"cell_height", 45}, {"y2", 46}, {"x2", 47},
    };
    for (const auto &item : gui.items()) {
        /* named copies, not a structured binding: clang 14 cannot capture one */
        const std::string &key = item.key();
        const json &value = item.value();
        const auto *code = std::find_if(std::begin(codes), std::end(codes),
                                        [&key](const auto &c) { return key == c.first; });
        // Booleans and strings are refused as well as unknown names, because is_number holds only
        // for JSON numbers.
        if (code == std::end(codes) || !value.is_number())
            fail("gui position " + key);
        char text[32];
        // Values are stored as text, and the JSON type picks the form: 12 gives "12", 12.5 gives
        // "12.50" and 12.0 gives "12.00".
        if (value.is_number_integer())
            std::snprintf(text, sizeof text, "%d", value.get<int>());
        else
            std::snprintf(text, sizeof text, "%.2f", value.get<double>());
        if (addin_prop_set(chain, code->second, 0, text) != 0)
            fail("gui position " + key);
    }
}

// Packs the settings as three 16-bit numbers (placement, value, context) followed by three
// zero-terminated strings. A "value" of "total" with "source" "AMT" alone gives 00 00, 00 04, 27
// 0F, then AMT and its zero, then two lone zeros: 12 bytes.
void report_settings_add(WIDGET_REC *widget, const json &s)
{
    std::vector<unsigned char> bytes;
    be16(bytes, named_value(s, "placement", {"fixed", "left_float", "right_float", "center"}, 0));
    be16(bytes, named_value(s, "value", {"normal", "page_number", "copy", "history", "total"}, 0));
    // The default of -1 tells an absent context from "current", which is 0; absence is then stored
    // as 9999.
    int context = named_value(s, "context", {"current", "group", "page"}, -1);
    be16(bytes, context < 0 ? 9999 : context);
    // An absent string still writes its terminator, so the later ones keep their place in the
    // sequence.
    for (const char *key : {"source", "initialize_in", "update_in"}) {
        std::string t = s.value(key, "");
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.push_back(0);
    }
    // The numbers and terminators take 9 bytes, which leaves 241 for the three strings together.
    // The size is tested first, so an oversized block never reaches edit_put.
    if (bytes.size() > 250 || edit_put(obj_ext_chain(widget), SETTINGS_EDIT, bytes.data(), bytes.size()) != 0)
        fail("widget report settings");
}

void report_structure_add(SCREEN_REC *screen, const json &reports)
{
    std::vector<RW_NODE *> out;
    for (const json &r : reports) {
        RW_NODE *n = node(RW_NODE_REPORT, r);
        std::vector<RW_NODE *> params;
        // Each parameter is a plain string, wrapped in a small object so that node can set its
        // name in the usual two places.
        for (const json &p : r.value("parameters", json::array()))
            params.push_back(node(RW_NODE_NAME, json{{"name", p.get<std::string>()}}));
        n->params = chain(params);
        n->formats = formats(r.value("formats", json::array()));
        out.push_back(n);
    }
    RW_NODE *tree = chain(out);
    // The result is held until the tree has been freed, because fail throws and would otherwise
    // skip the release.
    int rc = sm_rw_structure_store(screen, tree);
    sm_rw_tree_free(&tree);
    if (rc != 0)
        fail("report structure");
}
