/*
 * hook.cpp - the database hook the manager installs at start-up: statements
 * from the script interpreter and others, literals, close-down, and the
 * kinds passed on to the transaction manager and the Java bridge.
 */
#include "binary.h"
#include "stmtstate.h"
#include "korv/dm/dmcells.h"
#include "korv/model/colon.h"

namespace {
bool spare_kind(int kind)
{
    return (kind >= 7 && kind <= 12) || kind == 18 || kind == 19 || kind == 24;
}
} // namespace

int dm_statement_hook(int kind, int, void *data)
{
    if (kind == DM_HOOK_DBMS || kind == DM_HOOK_SQL || kind == DM_HOOK_PREFIX)
        return dm_hook_statement(kind, data);
    if (kind == DM_HOOK_LITERAL) {
        if (!dm_current())
            return dm_statement_result(DM_NODATABASE);
        return dm_colon_format(static_cast<COLON_FORMAT_REQ *>(data));
    }
    if (kind == DM_HOOK_CLOSEDOWN) {
        dm_stmt().text = data ? static_cast<const char *>(data) : "";
        dm_stmt().name = nullptr;
        dm_set_conn_pool_size(0);
        dm_reset(nullptr);
        dm_bin_free_all();
        return 0;
    }
    if (spare_kind(kind))
        return 0;
    if (kind == DM_HOOK_TM_COUNT1 || kind == DM_HOOK_TM_COUNT2)
        return dm_cells().tm_property_query ? dm_cells().tm_property_query(kind, data) : -1;
    if (kind == DM_HOOK_JNI)
        return dm_cells().jni_register ? dm_cells().jni_register(data) : -1;
    return DM_HOOK_UNKNOWN;
}
