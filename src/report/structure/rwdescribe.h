/*
 * rwdescribe.h - the display text of a structure node, apart from the node
 * records so that the message layer can name nodes without them.
 */
#ifndef KORV_REPORT_RWDESCRIBE_H
#define KORV_REPORT_RWDESCRIBE_H

struct RW_NODE;

/* An owned display text (sm_ffree). */
char *sm_rw_node_describe(const RW_NODE *node, int long_form);

#endif
