/*
 * genrelation.h - the sides of a link's relation items: literals, "::"
 * field references with their occurrence, and columns.
 */
#ifndef KORV_GENRELATION_H
#define KORV_GENRELATION_H

#include <string>

#include "korv/model/screen.h"

struct DM_GEN_BIND {
    std::string value; /* field reference, literal or small expression */
    std::string name;  /* bind name */
    int occ = 0;
    int relative = 0;  /* counted from the base occurrence of its list */
};

/* The alias of a table-view name: the part after its last ".". */
std::string dm_gen_get_tv_alias_text(const char *name);
/* The member of a table view that supplies a column (one used in the
   select first), or null. */
WIDGET_REC *gen_tv_column_widget(TVIEW_REC *tv, const char *column);

/* Reads a field reference after its "::": 0, or DM_BAD_ARGS with the
   error text in *error. The cursor moves behind the reference. */
int gen_parse_field_ref(const char **cursor, std::string *name, int *occ, int *relative, std::string *error);
/* Moves the cursor behind one side of a relation item. */
void gen_skip_relation_element(const char **cursor);

/* What dm_parse_relation read of one side. */
struct GenRelationSide {
    std::string text;   /* the side's text in the statement */
    bool has_bind = false;
    DM_GEN_BIND bind;   /* the value it binds, when it binds one */
    std::string error;  /* error text of a DM_BAD_ARGS */
    int error_pos = 0;  /* where in the item the failing element began */
};
/* One side of a relation item (the cursor is behind it afterwards): 0,
   DM_BAD_ARGS with the error text, DM_TM_COL_NOT_FOUND (reported). */
int dm_parse_relation(const char **cursor, const char *item, int bind_number, const char *tv_name,
                      GenRelationSide *out, bool server, bool child_side, const char *link_name);

#endif
