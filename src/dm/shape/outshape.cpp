/*
 * outshape.cpp - ALIAS, SELECT_ALIASES, FORMAT, COLUMN_NAMES, UNIQUE,
 * SUPREPS, TYPE and DESCRIBE: the settings of the current cursor that say
 * where the columns of a select go and how the driver sees them.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dmtext.h"
#include "namelists.h"
#include "shapelists.h"
#include "shapestmt.h"
#include "shapetext.h"
#include "stmtstate.h"
#include "korv/foundation/scan.h"
#include "korv/foundation/settings.h"
#include "korv/model/reftypes.h"

namespace {
// Turns the text of the shaping statements into lists that hang on the current cursor, where later
// code finds them. The cursor handlers first fetch that cursor and return DM_NO_CURSOR without
// one, then read the text item by item. ALIAS and FORMAT share one entry parser, COLUMN_NAMES and
// UNIQUE add through the list functions, and TYPE and DESCRIBE link their entries here. TYPE swaps
// in its new list only after the whole text succeeded, while the others drop the earlier list
// before they read. Printing needs no cursor and only passes a trimmed name on.
enum { SM_LPRINT = 32848, PRINT_NO_COMMAND = -2 };
constexpr size_t ITEM_MAX = 80, NAME_MAX = DM_NAME_SIZE - 1, TYPE_NAME_MAX = 30, DESCRIBE_NAME_MAX = 254;

// Null both without a current engine and when that engine has no current cursor, so the handlers
// need a single test.
DM_CURSOR *current_cursor()
{
    DM_ENGINE *e = dm_current();
    return e ? e->cur_cursor : nullptr;
}

enum { NAME_PLAIN = 0, NAME_FIELD_NUMBER = 1, NAME_SUBSCRIPTED = -1 };

/* A name item read as a field reference: a screen field given by number
   becomes "#n"; one that names an occurrence or element is refused (it
   would hide which occurrence the rows fill). */
int name_item_form(std::string *item)
{
    // Refused before any parsing, so a bracket anywhere in the item is enough.
    if (item->find('[') != std::string::npos)
        return NAME_SUBSCRIPTED;
    ScanCells &cells = scan_cells();
    PARSED_REF *ref = cells.parsed_new ? cells.parsed_new() : nullptr;
    if (!ref)
        return NAME_PLAIN;
    const char *cursor = item->c_str();
    int form = NAME_PLAIN;
    // The reference must use up the whole item; if other text follows it, the item stays a plain
    // name.
    if (field_ref_resolve(ref, &cursor, 0, 0, REF_PARSE_ONLY) && *dm_skip_space(cursor) == '\0') {
        if (ref->sub_kind & (PS_ELEMENT | PS_INDEX))
            form = NAME_SUBSCRIPTED;
        else if (ref->kind & PR_FLDNO) {
            *item = "#" + std::to_string(ref->field_no);
            form = NAME_FIELD_NUMBER;
        }
    }
    // Reached on every path once ref exists, because the branches above only set form and do not
    // return.
    if (cells.parsed_free)
        cells.parsed_free(ref);
    return form;
}

// Reads entries parted by commas. One item is tied to the running column, two items form a name
// pair, and an empty entry or a lone "-" skips a column. For "a,,b" a goes to column 0, column 1
// is skipped and b goes to column 2. Pairs leave the column count alone, so in "x y, b" the b
// still gets column 0.
int parse_entry_list(const char *text, void **list)
{
    const char *p = dm_skip_space(text);
    int column = 0;
    while (*p) {
        std::string items[2];
        int kinds[2] = {SHAPE_ITEM_NONE, SHAPE_ITEM_NONE};
        int n = 0;
        bool by_number = false;
        for (;;) {
            std::string item;
            int kind = dm_shape_item(&p, ITEM_MAX, &item);
            if (kind == SHAPE_ITEM_NONE)
                break;
            // A third item fails here, and so does a second one after a field number. A field
            // number may still be the second item, as in "x 3", since nothing follows it.
            if (kind == SHAPE_ITEM_BAD || n == 2 || by_number)
                return DM_BAD_ARGS;
            // Quoted items skip this test, so a quoted text may hold brackets or digits and is
            // stored as written.
            if (kind == SHAPE_ITEM_NAME && item != "-") {
                int form = name_item_form(&item);
                if (form == NAME_SUBSCRIPTED)
                    return DM_BAD_ARGS;
                /* nothing may follow a field number in its entry */
                by_number = form == NAME_FIELD_NUMBER;
            }
            kinds[n] = kind;
            items[n++] = item;
        }
        if (n == 1 && kinds[0] == SHAPE_ITEM_NAME && items[0] == "-")
            n = 0;
        int rc = 0;
        if (n == 1)
            rc = dm_name_list_add_number(list, column++, items[0].c_str());
        else if (n == 2)
            rc = dm_name_list_add_name(list, items[0].c_str(), items[1].c_str());
        else
            ++column;
        if (rc)
            return rc;
        // The item loop stops only at a comma or the end, so this step is what moves on to the
        // next entry. A trailing comma adds no entry.
        if (*p == ',')
            p = dm_skip_space(p + 1);
    }
    return 0;
}
} // namespace

int dm_name_list_parse(const char *text, void **list)
{
    // The old list goes first and a partial one is freed on failure, so after an error the cursor
    // has no list rather than half of one.
    dm_name_list_free(list);
    int rc = parse_entry_list(text, list);
    if (rc)
        dm_name_list_free(list);
    return rc;
}

int dm_stmt_alias(int, const char *rest)
{
    DM_CURSOR *cursor = current_cursor();
    if (!cursor)
        return DM_NO_CURSOR;
    return dm_name_list_parse(rest, &cursor->alias_list);
}

int dm_stmt_format(int, const char *rest)
{
    DM_CURSOR *cursor = current_cursor();
    if (!cursor)
        return DM_NO_CURSOR;
    return dm_name_list_parse(rest, &cursor->format_list);
}

// Numbers the entries from 1 by position and stores only those that have a name. With "a,,b"
// variable a gets column 1 and b gets column 3. A failure part way frees what was built, so the
// list is whole or absent.
int dm_stmt_column_names(int, const char *rest)
{
    DM_CURSOR *cursor = current_cursor();
    if (!cursor)
        return DM_NO_CURSOR;
    dm_column_names_free(&cursor->column_names_list);
    const char *p = dm_skip_space(rest);
    int number = 1;
    while (*p) {
        std::string name;
        int kind = dm_shape_item(&p, NAME_MAX, &name);
        if (kind == SHAPE_ITEM_BAD || (kind == SHAPE_ITEM_NONE && *p != ',')) {
            dm_column_names_free(&cursor->column_names_list);
            return DM_BAD_ARGS;
        }
        if (kind != SHAPE_ITEM_NONE) {
            int rc = dm_column_names_add(&cursor->column_names_list, number, name.c_str());
            if (rc) {
                dm_column_names_free(&cursor->column_names_list);
                return rc;
            }
        }
        // Counts empty entries too, which is how a column is passed over.
        ++number;
        if (*p == ',')
            p = dm_skip_space(p + 1);
        else if (*p) {
            dm_column_names_free(&cursor->column_names_list);
            return DM_BAD_ARGS;
        }
    }
    return 0;
}

// Sorts items into column numbers and column names. An empty text just clears the setting. Names
// with other characters, such as a subscript, are passed over without an error, and an
// unterminated quote ends the reading with the earlier entries kept.
int dm_stmt_unique(int, const char *rest)
{
    DM_CURSOR *cursor = current_cursor();
    if (!cursor)
        return DM_NO_CURSOR;
    dm_unique_list_free(&cursor->unique_list);
    const char *p = dm_skip_space(rest);
    if (!*p)
        return 0;
    auto *u = static_cast<DM_UNIQUE_LIST *>(sm_fmalloc(sizeof(DM_UNIQUE_LIST)));
    if (!u)
        return DM_SM_MALLOC;
    // Both heads must be null before the list is linked to the cursor, since a failed add frees it
    // through them.
    u->numbers = nullptr;
    u->names = nullptr;
    cursor->unique_list = u;
    while (*p) {
        std::string item;
        int kind = dm_shape_item(&p, NAME_MAX, &item);
        int rc = 0;
        if (kind == SHAPE_ITEM_BAD)
            break;
        // Only an unquoted "*" or leading digit has a special meaning: 5 is a column number, while
        // '5' in quotes is kept as a name.
        if (kind == SHAPE_ITEM_NAME && item == "*")
            rc = dm_unique_name_add(&u->names, "*");
        else if (kind == SHAPE_ITEM_NAME && item[0] >= '0' && item[0] <= '9')
            rc = dm_int_list_add(&u->numbers, std::atoi(item.c_str()));
        else if (kind != SHAPE_ITEM_NONE && dm_shape_plain_name(item))
            rc = dm_unique_name_add(&u->names, item.c_str());
        if (rc) {
            dm_unique_list_free(&cursor->unique_list);
            return rc;
        }
        if (*p == ',')
            p = dm_skip_space(p + 1);
        else if (kind == SHAPE_ITEM_NONE && *p)
            ++p;
    }
    return 0;
}

// Reads pairs of name and type, asks the driver to code the type, and keeps its answer. "id int,
// name char" becomes the pairs id with INT and name with CHAR. An empty text leaves an empty list,
// which clears the setting.
int dm_stmt_type(int, const char *rest)
{
    DM_CURSOR *cursor = current_cursor();
    if (!cursor)
        return DM_NO_CURSOR;
    /* commas read as white space, in a copy: the text may be a literal */
    std::string text = rest;
    for (char &c : text)
        if (c == ',')
            c = ' ';
    DM_ENGINE *e = dm_current();
    DM_TYPE_ENTRY *fresh = nullptr, **tail = &fresh;
    const char *p = dm_skip_space(text.c_str());
    int rc = 0;
    while (*p && rc == 0) {
        std::string name = dm_name_read(&p, TYPE_NAME_MAX);
        std::string type;
        int kind = dm_shape_item(&p, ITEM_MAX, &type);
        if (kind == SHAPE_ITEM_NONE || kind == SHAPE_ITEM_BAD) {
            rc = DM_BAD_ARGS;
            break;
        }
        // Only unquoted types are put in upper case; a quoted type reaches the driver as it was
        // written.
        if (kind == SHAPE_ITEM_NAME) {
            std::vector<char> upper(type.begin(), type.end());
            upper.push_back('\0');
            dm_text_upper(upper.data());
            type = upper.data();
        }
        std::vector<char> buffer(type.begin(), type.end());
        buffer.push_back('\0');
        // Cleared before each request, so a driver that sets no code leaves 0 and not the code of
        // the entry before. The engine cannot be null here, because the cursor came from it.
        e->arg_int = 0;
        void *given = nullptr;
        rc = dm_driver_request_answer(DM_REQ_TYPE, buffer.data(), &given);
        const char *answer = static_cast<const char *>(given);
        if (rc)
            break;
        auto *entry = static_cast<DM_TYPE_ENTRY *>(sm_fmalloc(sizeof(DM_TYPE_ENTRY)));
        if (!entry) {
            rc = DM_SM_MALLOC;
            break;
        }
        std::memset(entry, 0, sizeof *entry);
        std::snprintf(entry->name, sizeof entry->name, "%s", name.c_str());
        entry->code = e->arg_int;
        entry->text = sm_strdup(answer ? answer : "");
        *tail = entry;
        // The entry is linked before its text is checked, so a failed copy is still freed with the
        // list.
        tail = &entry->next;
        if (!entry->text)
            rc = DM_SM_MALLOC;
    }
    // The entries so far are dropped and the cursor keeps its earlier type list.
    if (rc) {
        void *list = fresh;
        dm_type_list_free(&list);
        return rc;
    }
    dm_type_list_free(&cursor->type_list);
    cursor->type_list = fresh;
    return 0;
}

// Reads entries of name, type and count, such as "price money 8". A name must have a type after it
// unless it ends the text. The comma after a count may be left out, because a further word simply
// starts the next entry.
int dm_stmt_describe(int, const char *rest)
{
    DM_CURSOR *cursor = current_cursor();
    if (!cursor)
        return DM_NO_CURSOR;
    dm_describe_list_free(cursor);
    DM_DESCRIBE_ENTRY *fresh = nullptr, **tail = &fresh;
    const char *p = dm_skip_space(rest);
    int rc = 0;
    auto word = [&p](size_t keep) {
        const char *start = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != ',')
            ++p;
        size_t n = static_cast<size_t>(p - start);
        // Only the stored copy is cut to keep characters; the cursor still passes the whole word.
        std::string w(start, n < keep ? n : keep);
        p = dm_skip_space(p);
        return w;
    };
    while (*p && rc == 0) {
        std::string name = word(DESCRIBE_NAME_MAX);
        if (name.empty() || *p == ',') {
            rc = DM_BAD_ARGS;
            break;
        }
        auto *entry = static_cast<DM_DESCRIBE_ENTRY *>(sm_fmalloc(sizeof(DM_DESCRIBE_ENTRY)));
        if (!entry) {
            rc = DM_SM_MALLOC;
            break;
        }
        std::memset(entry, 0, sizeof *entry);
        *tail = entry;
        tail = &entry->next;
        entry->name = sm_strdup(name.c_str());
        if (!entry->name) {
            rc = DM_SM_MALLOC;
            break;
        }
        if (*p && *p != ',') {
            std::string type = word(ITEM_MAX);
            entry->type = sm_strdup(type.c_str());
            if (!entry->type) {
                rc = DM_SM_MALLOC;
                break;
            }
            if (*p && *p != ',') {
                std::string count = word(ITEM_MAX);
                char *end = nullptr;
                long n = std::strtol(count.c_str(), &end, 10);
                // The count must be a whole number of at least 1, or -1. A written 0 is refused
                // because 0 in the entry means that no count was given.
                if (count.empty() || *end || (n < 1 && n != -1) || n > 2147483647L) {
                    rc = DM_BAD_ARGS;
                    break;
                }
                entry->count = static_cast<int>(n);
            }
        }
        if (*p == ',')
            p = dm_skip_space(p + 1);
    }
    // Linked even after a failure, because the free function works through the cursor and releases
    // the partial list from there.
    cursor->describe_list = fresh;
    if (rc)
        dm_describe_list_free(cursor);
    return rc;
}

int dm_stmt_print(int, const char *rest)
{
    std::string file = dm_skip_space(rest);
    // For a text of blanks only the search gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased.
    file.erase(file.find_last_not_of(" \t\r\n") + 1);
    if (file.empty())
        return DM_ARGS_NEEDED;
    int status = print_command_program(file.c_str());
    if (status == PRINT_NO_COMMAND)
        return SM_LPRINT;
    return status == 0 ? 0 : DM_ABORTED;
}
