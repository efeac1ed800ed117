/*
 * tmroot.cpp - the root table view of the current screen: its 'root'
 * property, else the only table view, else the one parent that the links
 * lead down from.
 */
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "korv/model/modelstate.h"
#include "korv/tm/tm.h"
#include "tmcore.h"

namespace {
// Works out which table view heads the current screen's tree. tm_find_root takes the screen's own
// root item if there is one, then a lone table view; failing both, it collects the parent and
// child names of the links, has tm_links_sort order them and lets root_of_links pick the one
// parent that no earlier link led to. A worked-out name sits in a static string, so that pointer
// holds only until a later call rewrites it.
struct LinkPair {
    std::string parent, child;
};

/* Orders the links so that each parent comes before its children. */
std::vector<LinkPair> tm_links_sort(std::vector<LinkPair> waiting)
{
    std::vector<LinkPair> ordered;
    if (waiting.empty())
        return ordered;
    ordered.push_back(waiting.front());
    waiting.erase(waiting.begin());
    while (!waiting.empty()) {
        bool placed = false;
        for (size_t i = 0; i < waiting.size();) {
            const LinkPair &l = waiting[i];
            // One past the last valid insert position means no place found yet, and both scans
            // stop once at drops to a real one. With A>B ordered, X>A has A>B's parent as its
            // child and goes to 0, while B>C starts from A>B's child and goes to 1.
            size_t at = ordered.size() + 1;
            for (size_t k = 0; k < ordered.size() && at > ordered.size(); ++k)
                if (ordered[k].parent == l.child || ordered[k].parent == l.parent)
                    at = k;
            for (size_t k = 0; k < ordered.size() && at > ordered.size(); ++k)
                if (ordered[k].child == l.parent)
                    at = k + 1;
            if (at > ordered.size()) {
                ++i;
                continue;
            }
            ordered.insert(ordered.begin() + static_cast<long>(at), l);
            waiting.erase(waiting.begin() + static_cast<long>(i));
            placed = true;
        }
        // A full pass placed nothing, so no waiting link connects to the ordered ones by the tests
        // above. One of them starts a new group in front, which also guarantees that the outer
        // loop ends.
        if (!placed && !waiting.empty()) {
            ordered.insert(ordered.begin(), waiting.front());
            waiting.erase(waiting.begin());
        }
    }
    return ordered;
}

std::string root_of_links(const std::vector<LinkPair> &links, SCREEN_REC *s)
{
    std::set<std::string> marked;
    std::string root;
    for (const LinkPair &l : links) {
        if (!tm_tv_find_on(l.parent.c_str(), s) || !tm_tv_find_on(l.child.c_str(), s))
            continue;
        if (!marked.count(l.parent)) {
            // A second parent that no earlier link reached means separate trees: A>B and C>D give
            // no root.
            if (!root.empty())
                return "";
            root = l.parent;
            marked.insert(l.parent);
        }
        marked.insert(l.child);
    }
    return root;
}
} // namespace

const char *tm_find_root()
{
    static std::string found;
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return nullptr;
    if (const char *root = tm_item_text(&s->h.extensions, DM_ROOT, 0))
        return std::strcmp(root, "-none-") == 0 ? nullptr : root;
    try {
        TVIEW_REC *first = tm_tv_first_on(s);
        if (!first)
            return nullptr;
        if (!tm_tv_next(first)) {
            const char *n = tm_tv_name(first);
            found = n ? n : "";
            return found.empty() ? nullptr : found.c_str();
        }
        std::vector<LinkPair> links;
        for (WIDGET_REC *l = tm_link_first_on(s); l; l = tm_link_next(l)) {
            const char *p = tm_item_text(&l->h.extensions, DM_PTABLE, 0);
            const char *c = tm_item_text(&l->h.extensions, DM_CHTABLE, 0);
            if (p && c)
                links.push_back({p, c});
            else
                links.push_back({"", " "});
        }
        found = root_of_links(tm_links_sort(links), s);
        return found.empty() ? nullptr : found.c_str();
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
