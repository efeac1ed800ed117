/*
 * splitlist.cpp - the splitters of a screen: the list in the screen's
 * extension 30 (its first splitter is the top-level one), pane grids, and
 * the pane membership (extension 31) of a screen shown in a pane.
 */
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "korv/foundation.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/model/watchers.h"
#include "splitint.h"

namespace {

// The zero fill matters: split_add and split_grid_new set only a few fields and rely on null
// links, contents and extensions in the rest.
template <class T> T *alloc_zeroed(size_t count)
{
    void *p = sm_fmalloc(sizeof(T) * count);
    if (p)
        std::memset(p, 0, sizeof(T) * count);
    return static_cast<T *>(p);
}

// Gives the address of the list head inside the extension, so callers can change the head itself.
// Null means the screen has no extension; a cell holding null means it has one with no splitters
// yet. split_has_list tells these apart, split_first does not.
SPLITTER_REC **list_cell(SCREEN_REC *screen)
{
    EXT_BLOCK *b = screen ? ext_block_find(screen->h.extensions, EXT_SPLITTER) : nullptr;
    return b ? ext_data<SPLITTER_REC *>(b) : nullptr;
}

} // namespace

bool split_has_list(SCREEN_REC *screen) { return list_cell(screen) != nullptr; }

SPLITTER_REC *split_first(SCREEN_REC *screen)
{
    SPLITTER_REC **cell = list_cell(screen);
    return cell ? *cell : nullptr;
}

// Calling it again is harmless: an existing list is kept with its splitters.
int split_list_make(SCREEN_REC *screen)
{
    if (list_cell(screen))
        return 0;
    EXT_BLOCK *b = ext_block_new(EXT_SPLITTER, EXT_HEAD + sizeof(SPLITTER_REC *));
    if (!b)
        return -1;
    *ext_data<SPLITTER_REC *>(b) = nullptr;
    ext_block_attach(screen, b);
    return 0;
}

// A single pane is no split, so 1 by 1 is refused while 1 by 2 and 2 by 1 pass.
bool split_dimensions_fit(int rows, int columns)
{
    return rows >= 1 && columns >= 1 && rows <= SPLIT_MAX && columns <= SPLIT_MAX && rows * columns >= 2;
}

// Two allocations make a grid: a table of row pointers and one block with all panes, row after
// row. With 2 rows of 3 columns, grid[1] is panes + 3, so grid[0][4] and grid[1][1] are the same
// pane. Code that counts panes through grid[0] depends on this layout.
PANE_REC **split_grid_new(SPLITTER_REC *splitter, int rows, int columns)
{
    PANE_REC **grid = alloc_zeroed<PANE_REC *>(static_cast<size_t>(rows));
    PANE_REC *panes = grid ? alloc_zeroed<PANE_REC>(static_cast<size_t>(rows) * static_cast<size_t>(columns)) : nullptr;
    if (!panes) {
        sm_ffree(grid);
        return nullptr;
    }
    for (int r = 0; r < rows; ++r) {
        grid[r] = panes + static_cast<ptrdiff_t>(r) * columns;
        for (int c = 0; c < columns; ++c) {
            PANE_REC *p = &grid[r][c];
            p->h.obj_kind = OBJ_SPLITTER_PANE;
            p->h.owner = splitter->h.owner;
            p->splitter = splitter;
        }
    }
    return grid;
}

// Frees only the pane block and the row table. Extensions and contents of the panes must be
// released before this, as split_free does.
void split_grid_free(PANE_REC **grid)
{
    if (!grid)
        return;
    sm_ffree(grid[0]);
    sm_ffree(grid);
}

// The new splitter goes to the end of the list, so the first one added stays the top-level
// splitter. Nothing is linked until the grid exists, which lets a failure simply free the record.
SPLITTER_REC *split_add(SCREEN_REC *screen, int rows, int columns)
{
    if (!screen || !split_dimensions_fit(rows, columns) || split_list_make(screen) != 0)
        return nullptr;
    SPLITTER_REC *s = alloc_zeroed<SPLITTER_REC>(1);
    if (!s)
        return nullptr;
    s->h.obj_kind = OBJ_SPLITTER;
    s->h.owner = screen;
    s->rows = rows;
    s->columns = columns;
    s->grid = split_grid_new(s, rows, columns);
    if (!s->grid) {
        sm_ffree(s);
        return nullptr;
    }
    SPLITTER_REC **at = list_cell(screen);
    while (*at)
        at = &(*at)->next;
    *at = s;
    return s;
}

SPLITTER_REC *split_last(SCREEN_REC *screen)
{
    SPLITTER_REC *s = split_first(screen);
    while (s && s->next)
        s = s->next;
    return s;
}

// Walks the links rather than the records, so removing the head needs no special case. A splitter
// that is not in the list leaves it unchanged. The owner must still be valid here.
void split_unlink(SPLITTER_REC *splitter)
{
    SPLITTER_REC **at = list_cell(splitter->h.owner);
    while (at && *at && *at != splitter)
        at = &(*at)->next;
    if (at && *at)
        *at = splitter->next;
    splitter->next = nullptr;
}

SPLITTER_REC *split_by_name(SCREEN_REC *screen, const char *name)
{
    for (SPLITTER_REC *s = split_first(screen); s; s = s->next) {
        const char *n = obj_name(s);
        if (n && std::strcmp(n, name) == 0)
            return s;
    }
    return nullptr;
}

PANE_REC *split_pane_of_screen(SCREEN_REC *screen)
{
    EXT_BLOCK *b = screen ? ext_block_find(screen->h.extensions, EXT_SPLITTER_PANE) : nullptr;
    return b ? *ext_data<PANE_REC *>(b) : nullptr;
}

// Also used to point a shown screen at its new pane when a grid is rebuilt. Only the screen's side
// is written; the caller sets pane->content.
int split_membership_set(SCREEN_REC *screen, PANE_REC *pane)
{
    EXT_BLOCK *b = ext_block_get_or_add(screen, EXT_SPLITTER_PANE, EXT_HEAD + sizeof(PANE_REC *));
    if (!b)
        return -1;
    *ext_data<PANE_REC *>(b) = pane;
    return 0;
}

void split_membership_drop(SCREEN_REC *screen) { ext_block_detach(screen, EXT_SPLITTER_PANE, 1); }

bool split_holds_splitter(const PANE_REC *pane)
{
    return pane->content && obj_kind(pane->content) == OBJ_SPLITTER;
}

SCREEN_REC *split_pane_screen(const PANE_REC *pane)
{
    return pane->content && obj_kind(pane->content) == OBJ_SCREEN ? static_cast<SCREEN_REC *>(pane->content)
                                                                  : nullptr;
}

// The stored length bounds the search for the terminator, so text without one is not read past its
// end. A length of 5 with a zero at the third byte gives two characters.
std::string split_edit_text(EXT_BLOCK **chain, int type, int index)
{
    int length = 0;
    const edit_item *item = edit_find_index(chain, type, index, &length);
    if (!item || length <= 0)
        return std::string();
    const char *text = reinterpret_cast<const char *>(item);
    return std::string(text, strnlen(text, static_cast<size_t>(length)));
}

// The target's own edits are freed first, even when the source has none, so the target ends with
// exactly what the source had. The block changes owner without being copied.
void split_edits_move(PANE_REC *from, PANE_REC *to)
{
    while (ext_block_find(to->h.extensions, EXT_EDITS))
        ext_block_unlink(&to->h.extensions, EXT_EDITS, 1);
    if (EXT_BLOCK *edits = ext_block_unlink(&from->h.extensions, EXT_EDITS, 0))
        ext_block_push(&to->h.extensions, edits);
}

int split_hook_send(int code, void *data)
{
    splitter_hook_fn hook = hook_cells().splitter_hook;
    return hook ? hook(code, data) : 0;
}

// Each step goes from a screen to the screen that owns the pane it is shown in. If A is shown in a
// pane of B and B in a pane of C, the answer for A is C. A screen in no pane is its own root.
SCREEN_REC *split_root(SCREEN_REC *screen)
{
    /* bounded: a membership loop in damaged state must not hang */
    for (int depth = 0; screen && depth < 1024; ++depth) {
        PANE_REC *pane = split_pane_of_screen(screen);
        if (!pane)
            return screen;
        screen = pane->h.owner;
    }
    return screen;
}

// Here the extension block itself is the platform record, header included, unlike the list and
// membership blocks, whose data follows the head.
SPLITTER_PI *split_platform(SPLITTER_REC *splitter)
{
    EXT_BLOCK *b = splitter ? ext_block_find(splitter->h.extensions, SPLIT_EXT_PLATFORM) : nullptr;
    return reinterpret_cast<SPLITTER_PI *>(b);
}

// The buffer is always terminated when it has room for at least one byte; longer text is cut. A
// missing splitter or edit gives an empty string.
void split_size_text(SPLITTER_REC *splitter, int type, int index, char *buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    std::string text = splitter ? split_edit_text(&splitter->h.extensions, type, index) : std::string();
    std::snprintf(buffer, size, "%s", text.c_str());
}

// Null text is stored as an empty string. The index counts from 0, while the row and column
// properties count from 1.
int split_size_put(SPLITTER_REC *splitter, int type, int index, const char *text)
{
    return splitter && edit_put_indexed(&splitter->h.extensions, type, index, text ? text : "", 0) == 0 ? 0 : -1;
}
