/*
 * rwscreen.cpp - loading and saving a screen's report structure.
 */
#include "rwscreen.h"
#include "rwpicture.h"

#include <vector>

#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "rwalloc.h"
#include "rwlinepos.h"

namespace {

// Moves a report structure between a screen's edit items and its report extension. Loading joins
// the stored pieces, decodes them and puts the tree and the inclusion list in the extension, which
// from then on owns both; saving encodes them back and takes over the given tree. Saving, storing
// and freeing all replace the structure items through one routine, which keeps the screen's other
// items.
enum { EDIT_END = 0, EDIT_LOADED_A = 84, EDIT_LOADED_B = 85, LOADED_VALUE = 2 };

RW_REPORT_EXT *ext_make(SCREEN_REC *screen)
{
    if (RW_REPORT_EXT *ext = sm_rw_report_ext(screen))
        return ext;
    EXT_BLOCK *block = ext_block_get_or_add(screen, RW_EXT_REPORT, EXT_HEAD + sizeof(RW_REPORT_EXT));
    if (!block)
        return nullptr;
    RW_REPORT_EXT *ext = ext_data<RW_REPORT_EXT>(block);
    ext->cell_unit = -1;
    sm_rw_cell_size_compute(screen, ext);
    return ext;
}

int owner_visitor(RW_NODE **link, int event, void *screen)
{
    if (event == RW_WALK_ENTRY)
        (*link)->header.owner = static_cast<SCREEN_REC *>(screen);
    return 0;
}

void set_owner(RW_NODE *head, SCREEN_REC *screen) { sm_rw_structure_walk(&head, owner_visitor, screen); }

/* The screen's edit list without its structure items, then extra. */
void replace_structure_items(SCREEN_REC *screen, const std::vector<unsigned char> &extra)
{
    EXT_BLOCK **chain = &screen->h.extensions;
    // Built apart and set at the end. Each item starts with its own length, and a 0 length ends
    // the list. Items of type 0 are left out too, or the [2][0] closing the old structure would
    // stay behind at each save.
    std::vector<unsigned char> list;
    for (const edit_item *it = edits_list_find(chain); *it; it += *it)
        if (it[1] != RW_EDIT_STRUCTURE && it[1] != EDIT_END)
            list.insert(list.end(), it, it + *it);
    list.insert(list.end(), extra.begin(), extra.end());
    list.push_back(0);
    edit_list_set(chain, list.data(), list.size());
}

} // namespace

RW_REPORT_EXT *sm_rw_report_ext(SCREEN_REC *screen)
{
    EXT_BLOCK *block = screen ? ext_block_find(screen->h.extensions, RW_EXT_REPORT) : nullptr;
    return block ? ext_data<RW_REPORT_EXT>(block) : nullptr;
}

RW_NODE *sm_rw_structure_get(SCREEN_REC *screen)
{
    RW_REPORT_EXT *ext = sm_rw_report_ext(screen);
    return ext ? ext->root : nullptr;
}

RW_NODE *sm_rw_inclusions_get(SCREEN_REC *screen)
{
    RW_REPORT_EXT *ext = sm_rw_report_ext(screen);
    return ext ? ext->inclusions : nullptr;
}

void sm_rw_structure_load(SCREEN_REC *screen)
{
    std::vector<unsigned char> stream = sm_rw_items_to_stream(edits_list_find(&screen->h.extensions));
    if (stream.empty())
        return;
    RW_NODE *inclusions = nullptr, *tree = nullptr;
    // Decoded before anything is replaced, so with a bad stream the earlier structure stays.
    if (sm_rw_stream_read(stream.data(), stream.size(), &inclusions, &tree) != 0 || !tree)
        return;
    RW_REPORT_EXT *ext = ext_make(screen);
    if (!ext) {
        // Nothing else owns the two lists yet.
        sm_rw_tree_free(&inclusions);
        sm_rw_tree_free(&tree);
        return;
    }
    sm_rw_tree_free(&ext->root);
    sm_rw_tree_free(&ext->inclusions);
    ext->root = tree;
    ext->inclusions = inclusions;
    set_owner(tree, screen);
    set_owner(inclusions, screen);
    sm_rw_layout_convert(screen);
    const unsigned char loaded = LOADED_VALUE;
    edit_put(&screen->h.extensions, EDIT_LOADED_A, &loaded, 1);
    edit_put(&screen->h.extensions, EDIT_LOADED_B, &loaded, 1);
}

// Once the extension is there the tree belongs to it, and the previous root is freed unless it is
// the same tree. A null tree removes the stored items and the root and answers 1.
int sm_rw_structure_save(SCREEN_REC *screen, RW_NODE *tree)
{
    RW_REPORT_EXT *ext = ext_make(screen);
    if (!ext)
        return 1;
    std::vector<RW_STRUCT_RECORD> records;
    std::vector<unsigned char> stream, items;
    bool ok = sm_rw_records_write(ext->inclusions, tree, &records);
    if (ok && tree) {
        sm_rw_records_encode(records, &stream);
        sm_rw_stream_to_items(stream, &items);
    }
    replace_structure_items(screen, items);
    if (ext->root != tree)
        sm_rw_tree_free(&ext->root);
    ext->root = tree;
    set_owner(tree, screen);
    set_owner(ext->inclusions, screen);
    return items.empty() ? 1 : 0;
}

// The tree stays the caller's and the inclusion list is not written. On a null tree or an unknown
// node type the old items are kept.
int sm_rw_structure_store(SCREEN_REC *screen, RW_NODE *tree)
{
    std::vector<RW_STRUCT_RECORD> records;
    std::vector<unsigned char> stream, items;
    if (!sm_rw_records_write(nullptr, tree, &records) || !tree)
        return 1;
    sm_rw_records_encode(records, &stream);
    sm_rw_stream_to_items(stream, &items);
    replace_structure_items(screen, items);
    return items.empty() ? 1 : 0;
}

void sm_rw_structure_free(SCREEN_REC *screen)
{
    if (!screen || screen->h.obj_kind != OBJ_SCREEN)
        return;
    if (RW_REPORT_EXT *ext = sm_rw_report_ext(screen)) {
        // Before the unlink, as the cache's list hangs in the extension.
        sm_rw_picture_cache_free(screen);
        sm_rw_tree_free(&ext->root);
        sm_rw_tree_free(&ext->inclusions);
        ext_block_unlink(&screen->h.extensions, RW_EXT_REPORT, 1);
    }
    // The stored items go as well, so a later load finds nothing.
    replace_structure_items(screen, {});
}

int sm_rw_inclusion_add(SCREEN_REC *screen, const char *name)
{
    RW_REPORT_EXT *ext = ext_make(screen);
    if (!ext)
        return 1;
    if (!name) {
        sm_rw_tree_free(&ext->inclusions);
        return 0;
    }
    RW_NODE *node = sm_rw_node_new(RW_NODE_NAME);
    if (!node)
        return 1;
    node->name = sm_rw_strdup(name);
    // The name is kept twice, as in Reader::make: in the node and as a NAMED edit item.
    edit_put_text(&node->header.extensions, NAMED, name);
    node->header.owner = screen;
    // Added at the end, so inclusions are stored in the order they were added; a name given twice
    // is listed twice.
    RW_NODE **tail = &ext->inclusions;
    while (*tail)
        tail = &(*tail)->next;
    *tail = node;
    return 0;
}
