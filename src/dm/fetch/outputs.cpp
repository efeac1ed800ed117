/*
 * outputs.cpp - output values of an execution (procedure parameters and
 * the like): described by the driver after the execution and stored into
 * the variables of their names like fetched columns.
 */
#include <cstring>
#include <vector>

#include "fetch.h"
#include "stmtstate.h"

namespace {
/* Indicator shared by values the driver gives none for: not null. */
short g_not_null[1] = {0};

void outputs_free(DM_RESULT_COLUMN *list)
{
    while (list) {
        DM_RESULT_COLUMN *next = list->next;
        sm_ffree(list->last_value);
        sm_ffree(list->dest_name);
        sm_ffree(list);
        list = next;
    }
}
} // namespace

int dm_cursor_output_values(DM_CURSOR *cursor)
{
    DM_ENGINE *e = dm_current();
    e->arg_index = 0;
    dm_driver_request(DM_REQ_OUTPUT_COUNT);
    int count = e->arg_index;
    if (count <= 0)
        return 0;
    DM_RESULT_COLUMN *list = nullptr, **tail = &list;
    std::vector<int> occurrences;
    char *work = dm_work_buffer();
    for (int i = 1; i <= count; ++i) {
        e->arg_index = i;
        e->arg_int = DM_KEYWORD_MAX;
        e->arg_text = work;
        e->row_count = 1;
        e->arg_row = 0;
        void *data = nullptr, *indicators = nullptr;
        if (dm_driver_request_answer(DM_REQ_OUTPUT_DESCRIBE, nullptr, &data, &indicators) != 0) {
            outputs_free(list);
            return DM_SM_MALLOC;
        }
        if (e->arg_int <= 0)
            break;
        auto *v = static_cast<DM_RESULT_COLUMN *>(sm_fmalloc(sizeof(DM_RESULT_COLUMN)));
        if (!v) {
            outputs_free(list);
            return DM_SM_MALLOC;
        }
        std::memset(v, 0, sizeof *v);
        size_t length = static_cast<size_t>(e->arg_int) < DM_NAME_SIZE - 1 ? static_cast<size_t>(e->arg_int)
                                                                          : DM_NAME_SIZE - 1;
        std::memcpy(v->name, e->arg_text ? e->arg_text : "", length);
        v->number = i;
        v->precision = e->arg_type;
        v->type_flags = v->bind_flags = static_cast<unsigned>(e->arg_flags);
        v->data = data;
        v->length = e->arg_index & 0xffff;
        v->row_len = e->arg_row > 0 ? e->arg_row : v->length;
        v->indicators = static_cast<short *>(indicators);
        if (!v->indicators && e->arg_index == 0) {
            v->bind_flags |= DM_COL_INDICATORS;
            v->indicators = g_not_null;
        }
        v->last_length = -1;
        v->dest.kind = DM_DEST_NONE;
        occurrences.push_back(e->row_count > 0 ? e->row_count : 1);
        *tail = v;
        tail = &v->next;
    }
    size_t n = 0;
    for (DM_RESULT_COLUMN *v = list; v; v = v->next, ++n) {
        DM_RESULT_COLUMN *saved = v->next;
        v->next = nullptr;
        DM_CURSOR probe{};
        probe.columns = v;
        probe.start_occ = 1;
        probe.max_occ = 2147483647;
        dm_fetch_rows_wanted(&probe);
        int rows = occurrences[n];
        if (rows > 1 && v->indicators == g_not_null)
            rows = 1; /* one shared indicator answers for one row */
        /* A procedure's parameters replace what the destination held. */
        if (cursor && (cursor->flags & DM_CUR_PROC_BINDING) && v->dest_name)
            dm_dest_clear_all(v->dest_name);
        if (v->dest.kind != DM_DEST_NONE && v->data)
            dm_column_store(v, 1, rows);
        /* The driver's buffers stay the driver's. */
        v->data = nullptr;
        v->indicators = nullptr;
        v->next = saved;
    }
    outputs_free(list);
    return 0;
}
