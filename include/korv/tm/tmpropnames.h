/*
 * tmpropnames.h - the names of the transaction manager's stored
 * properties and the numbers their '<' items carry (the property id is
 * 1024 + the number). Read by the manager and by the tool that builds
 * screens from their descriptions.
 */
#ifndef KORV_TM_TMPROPNAMES_H
#define KORV_TM_TMPROPNAMES_H

struct TmStoredName {
    const char *name;
    int number;
};

/* The stored properties by name. */
inline constexpr TmStoredName k_tm_stored_names[] = {
    {"child", 5},
    {"class", 104},
    {"column_length", 10},
    {"column_name", 30},
    {"column_precision", 15},
    {"column_scale", 20},
    {"column_type", 25},
    {"columns", 35},
    {"continue_function_name", 206},
    {"count_result", 221},
    {"count_select", 222},
    {"count_threshold", 223},
    {"count_warning", 224},
    {"delete_function_name", 204},
    {"delete_handling", 189},
    {"delete_order", 37},
    {"distinct", 41},
    {"fetch_directions", 220},
    {"function", 62},
    {"group_by", 49},
    {"having", 61},
    {"in_delete_where", 210},
    {"in_update_where", 205},
    {"insert_expression", 80},
    {"insert_function_name", 202},
    {"insert_handling", 187},
    {"insert_order", 82},
    {"join_type", 97},
    {"model", 157},
    {"parent", 120},
    {"primary_key", 110},
    {"regenerate_insert_sql", 197},
    {"regenerate_update_sql", 198},
    {"relations", 125},
    {"root", 135},
    {"save_function_name", 207},
    {"select_expression", 140},
    {"select_force_valid", 195},
    {"select_function_name", 201},
    {"select_handling", 186},
    {"select_set_valid", 145},
    {"sort_widgets", 146},
    {"synchronization", 200},
    {"table", 155},
    {"type", 95},
    {"update_expression", 170},
    {"update_function_name", 203},
    {"update_handling", 188},
    {"update_order", 172},
    {"updatable", 165},
    {"use_in_insert", 70},
    {"use_in_select", 75},
    {"use_in_update", 85},
    {"use_in_where", 185},
    {"validation_link", 190},
    {"version_column", 215},
    {"where_operator", 180},
    {"where_use_if_null", 65},
};

/* The number of a stored property's name, or -1. */
inline int tm_stored_number(const char *name)
{
    for (const TmStoredName &row : k_tm_stored_names) {
        const char *a = row.name, *b = name;
        while (*a && *a == *b)
            ++a, ++b;
        if (*a == *b)
            return row.number;
    }
    return -1;
}

#endif
