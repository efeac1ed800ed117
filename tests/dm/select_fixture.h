/*
 * select_fixture.h - a scripted select for the mock driver: columns with a
 * name, type and length, and rows of values the driver delivers at request
 * 35, as many as asked for, then the end of the rows.
 */
#ifndef KORV_TEST_SELECT_FIXTURE_H
#define KORV_TEST_SELECT_FIXTURE_H

#include <optional>

#include "fetch.h"
#include "stmt_fixture.h"

struct ScriptColumn {
    std::string name;
    int type;   /* DM_COL_ type */
    int length; /* data length */
};
using ScriptValue = std::optional<std::string>; /* nullopt: null */

struct SelectScript {
    std::vector<ScriptColumn> columns;
    std::vector<std::vector<ScriptValue>> rows;
    size_t next = 0;              /* next row to deliver */
    std::vector<int> asked;       /* arg_index of each request 35 */
};

inline SelectScript &select_script()
{
    static SelectScript s;
    return s;
}

inline void put_value(DM_RESULT_COLUMN *c, int row, const ScriptValue &v, int type)
{
    if (!c->data)
        return;
    char *at = static_cast<char *>(c->data) + static_cast<size_t>(row) * static_cast<size_t>(c->row_len);
    if (!v) {
        if (c->indicators)
            c->indicators[row] = -1;
        return;
    }
    if (c->indicators)
        c->indicators[row] = 0;
    if (type == DM_COL_DOUBLE) {
        double d = std::stod(*v);
        std::memcpy(at, &d, sizeof d);
    } else if (type == DM_COL_INT32) {
        int32_t i = std::stoi(*v);
        std::memcpy(at, &i, sizeof i);
    } else {
        size_t n = std::min(v->size(), static_cast<size_t>(c->row_len > 0 ? c->row_len - 1 : 0));
        std::memcpy(at, v->data(), n);
        at[n] = '\0';
    }
}

/* Scripts the driver of a slot to answer a select. */
inline void script_select(MockDriver &d, SelectScript script)
{
    select_script() = std::move(script);
    d.actions[DM_REQ_COLUMN_COUNT] = [](DM_ENGINE *e) {
        e->arg_index = static_cast<int>(select_script().columns.size());
        return 0;
    };
    d.actions[DM_REQ_DESCRIBE] = [](DM_ENGINE *e) {
        const auto &cols = select_script().columns;
        size_t n = static_cast<size_t>(e->arg_index);
        if (n < 1 || n > cols.size()) {
            e->arg_int = 0;
            return 0;
        }
        const ScriptColumn &c = cols[n - 1];
        std::strcpy(e->arg_text, c.name.c_str());
        e->arg_int = static_cast<int>(c.name.size());
        e->arg_index = c.length;
        e->arg_type = c.length;
        e->arg_flags = c.type | DM_COL_INDICATORS;
        return 0;
    };
    d.actions[DM_REQ_FETCH] = [](DM_ENGINE *e) {
        SelectScript &s = select_script();
        s.asked.push_back(e->arg_index);
        int rows = 0;
        while (rows < e->arg_index && s.next < s.rows.size()) {
            int col = 0;
            for (DM_RESULT_COLUMN *c = e->cur_cursor->columns; c; c = c->next, ++col)
                put_value(c, rows, s.rows[s.next][static_cast<size_t>(col)], s.columns[static_cast<size_t>(col)].type);
            ++rows;
            ++s.next;
        }
        e->row_count = rows;
        return rows ? 0 : DM_NO_MORE_ROWS;
    };
}

#endif
