/*
 * qplshape.cpp - the frame where a plan's run hands back.
 */
#include "qplshape.h"

// Points the frame at the statement to resume from, then rebuilds its block list from the open
// chains.
int qpl_shape_hand_back(QPL_FRAME *f, QPL_STMT *at, int braces, const ShapeOpen *opens, int count)
{
    f->stmt = at;
    f->braces = static_cast<uint16_t>(braces);
    for (int k = 0; k < count; ++k) {
        BLOCK_NODE *n = qpl_block_node_new();
        if (!n)
            return SM_MALLOC;
        n->kind = opens[k].kind;
        n->depth = opens[k].depth;
        // Each node goes in at the head, so opens A, B leave B, A, then the older blocks.
        n->next = f->blocks;
        f->blocks = n;
    }
    return 0;
}
