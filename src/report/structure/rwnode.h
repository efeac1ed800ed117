/*
 * rwnode.h - report structure trees: the nodes of Reports, Formats,
 * Details, Groups and statements, their attributes, walks, copies and the
 * stored record stream.
 */
#ifndef KORV_REPORT_RWNODE_H
#define KORV_REPORT_RWNODE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "korv/model/screen.h"
#include "korv/report/rwtypes.h"
#include "rwdescribe.h"

enum { RW_OBJ_NODE = 9 };

enum { RW_NODE_REPORT = 1, RW_NODE_FORMAT = 2, RW_NODE_DETAIL = 3, RW_NODE_GROUP = 4, RW_NODE_STATEMENT = 5,
       RW_NODE_NAME = 6 };

/* Attribute kinds in bits 8-15 of an id. */
enum { RW_ATTR_TEXT = 0, RW_ATTR_INT = 1, RW_ATTR_BOOL = 2 };

constexpr uint32_t RW_ATTR(int type, int kind, int index)
{
    return static_cast<uint32_t>(type) | static_cast<uint32_t>(kind) << 8 | static_cast<uint32_t>(index) << 16;
}

/* Detail integer 0. */
enum { RW_DETAIL_FETCHES = 4, RW_DETAIL_INSTANCE = 5 };
/* Detail integer 1: data kinds. */
enum { RW_DATA_SQL = 15, RW_DATA_CURSOR = 16, RW_DATA_RECEIVE = 17, RW_DATA_TM = 27, RW_DATA_FUNCTION = 31 };
/* Statement integer 0: actions. */
enum { RW_ACT_PRINT = 20, RW_ACT_SUBREPORT = 21, RW_ACT_QPL_CALL = 22, RW_ACT_FUNCTION_CALL = 23,
       RW_ACT_END_PAGE = 26 };
/* Statement boolean 17: the action text holds a colon. */
enum { RW_STMT_HAS_COLON = 17 };

struct RW_NODE {
    OBJ_HEADER header; /* kind 9; the extension chain holds the node's edit list */
    int16_t type;
    char *name; /* null when unnamed */
    RW_NODE *next;
    int16_t text_count;
    int16_t int_count;
    char **texts;   /* null entries are empty */
    int32_t *ints;
    uint32_t bools;
    /* Report */
    RW_NODE *formats;
    RW_NODE *params;
    /* Format */
    RW_NODE *page_header;
    RW_NODE *page_trailer;
    RW_NODE *details;
    RW_NODE *first_fetching; /* first Detail of kind 4, set after loading */
    /* Detail or Instance */
    RW_NODE *statements;
    RW_NODE *groups;
    /* Group */
    RW_NODE *prev_group;
    RW_NODE *group_header;
    RW_NODE *group_trailer;
    RW_NODE *owner; /* the Detail, set after loading */
    int32_t group_flags;
    int32_t group_counter;
    void *break_values[2]; /* owned, freed with the node */
    RW_HANDLE break_list;
};

RW_NODE *sm_rw_node_new(int type);
const char *sm_rw_attr_str(const RW_NODE *node, uint32_t id);
int32_t sm_rw_attr_int(const RW_NODE *node, uint32_t id);
int sm_rw_attr_set_str(RW_NODE *node, uint32_t id, const char *text);
int sm_rw_attr_set_int(RW_NODE *node, uint32_t id, int32_t value);
int sm_rw_attr_copy(const RW_NODE *from, RW_NODE *to, uint32_t id);

/* Walk events. */
enum { RW_WALK_EXIT = 0, RW_WALK_ENTRY = 1, RW_WALK_GROUP_HEADER = 2, RW_WALK_GROUP_TRAILER = 3,
       RW_WALK_PAGE_HEADER = 4, RW_WALK_PAGE_TRAILER = 5 };
using rw_walk_fn = int (*)(RW_NODE **link, int event, void *context);
int sm_rw_structure_walk(RW_NODE **head, rw_walk_fn visitor, void *context);
void sm_rw_tree_free(RW_NODE **head);
/* Statement list positions, Format first-fetching links, Group owners. */
void sm_rw_structure_fixup(RW_NODE *head);
RW_NODE *sm_rw_tree_copy(RW_NODE *first);

/* One decoded record of the stored stream. */
struct RW_STRUCT_RECORD {
    int16_t code;
    uint32_t id;
    int16_t value;
    std::vector<unsigned char> data;
};

enum { RW_REC_REPORT = 1, RW_REC_NAME = 2, RW_REC_FORMAT = 3, RW_REC_GROUP = 4, RW_REC_DETAIL = 5,
       RW_REC_SELECT = 6, RW_REC_STATEMENT = 7, RW_REC_ATTR = 8, RW_REC_EDITS = 9, RW_REC_SHARED_GROUP = 10 };

/* The records of a list (with inclusions first when given); false when a
 * node of unknown type was met. */
bool sm_rw_records_write(RW_NODE *inclusions, RW_NODE *tree, std::vector<RW_STRUCT_RECORD> *out);
void sm_rw_records_encode(const std::vector<RW_STRUCT_RECORD> &records, std::vector<unsigned char> *out);
/* Decodes the stream into an inclusion list and a tree: 0, or -1 bad
 * format (nothing kept). */
int sm_rw_stream_read(const unsigned char *bytes, size_t size, RW_NODE **inclusions, RW_NODE **tree);
/* The type-61 edit items of a stream: full pieces, the rest, and the end
 * item [2][0]. */
void sm_rw_stream_to_items(const std::vector<unsigned char> &stream, std::vector<unsigned char> *items);
/* The joined payload of consecutive type-61 items from the first. */
std::vector<unsigned char> sm_rw_items_to_stream(const unsigned char *edit_list);

enum { RW_EDIT_STRUCTURE = 61, RW_PIECE = 252 };

/* Editing. */
int sm_rw_node_remove(RW_NODE *node);
void sm_rw_list_append(RW_NODE *node, RW_NODE *list);
/* Moves a node after its next sibling, repairing Group back links: 0, or 1
 * when it has none or is not in its screen's structure. */
int sm_rw_node_move_down(RW_NODE *node);
/* The same for the node before the one of that name. */
int sm_rw_node_move_down_before(SCREEN_REC *screen, const char *next_name);
/* Which list holds a statement; -1 when none does. */
enum { RW_LIST_STATEMENTS = 0, RW_LIST_PAGE_HEADER = 1, RW_LIST_PAGE_TRAILER = 2, RW_LIST_GROUP_HEADER = 3,
       RW_LIST_GROUP_TRAILER = 4 };
int sm_rw_node_list_of(const RW_NODE *node);
RW_NODE *sm_rw_node_copy_to_screen(SCREEN_REC *screen, RW_NODE *node);
/* Calls fn(9, node, data) on entry of every node but name nodes, of a
 * screen's structure or of the list at a node; the first non-zero answer. */
int sm_rw_node_visit(void *object, int (*fn)(int, RW_NODE *, void *), void *data);

/* Copied-value lists. */
struct RW_VLIST {
    size_t length;
    void *value; /* owned copy */
    RW_VLIST *next;
};
RW_VLIST *sm_rw_list_push(RW_VLIST *list, const void *value, size_t length);
RW_VLIST *sm_rw_list_pop(RW_VLIST *list, void *buffer, size_t size);
RW_VLIST *sm_rw_list_next(RW_VLIST *list, void *buffer, size_t size);
RW_VLIST *sm_rw_list_reverse(RW_VLIST *list);

#endif
