/*
 * comnatives.cpp - the COM natives of CFunctions: each calls the COM
 * function through its cell; an empty cell answers as COM does when it
 * is not available.
 */
#include "comnatives.h"
#include "korv/java/comcells.h"

namespace {
// Passes each COM call on to the function pointer of the same purpose in one shared table, and
// gives a fixed answer while that pointer is empty. The integer calls then answer -1, except
// creating an object, which answers -10; the text calls answer null, and setting the error handler
// does nothing. The pointer is tested anew on each call, so a cell filled later takes effect from
// the next call on.
enum { COM_NOT_AVAILABLE = -10, COM_FAILED = -1 };
} // namespace

JavaComCells &java_com_cells()
{
    // Built on the first call, so the table exists even for code that runs during static
    // initialization. Callers get a reference, so a cell set through it is the one the adapters
    // below read.
    static JavaComCells cells;
    return cells;
}

int com_result() { return java_com_cells().result ? java_com_cells().result() : COM_FAILED; }
int com_delete_id(int id) { return java_com_cells().delete_id ? java_com_cells().delete_id(id) : COM_FAILED; }
int com_obj_destroy(int id, int release)
{
    return java_com_cells().obj_destroy ? java_com_cells().obj_destroy(id, release) : COM_FAILED;
}
int com_obj_create(const char *text)
{
    return java_com_cells().obj_create ? java_com_cells().obj_create(text) : COM_NOT_AVAILABLE;
}
int com_set_handler(int id, const char *event, const char *handler)
{
    return java_com_cells().set_handler ? java_com_cells().set_handler(id, event, handler) : COM_FAILED;
}
int com_set_property(int id, const char *name, const char *value)
{
    return java_com_cells().set_property ? java_com_cells().set_property(id, name, value) : COM_FAILED;
}
int com_set_prop(int id, const char *name, const char *value)
{
    return java_com_cells().set_prop ? java_com_cells().set_prop(id, name, value) : COM_FAILED;
}
char *com_result_msg() { return java_com_cells().result_msg ? java_com_cells().result_msg() : nullptr; }
char *com_call_method(const char *text)
{
    return java_com_cells().call_method ? java_com_cells().call_method(text) : nullptr;
}
char *com_call(const char *text) { return java_com_cells().call ? java_com_cells().call(text) : nullptr; }
char *com_get_property(int id, const char *name)
{
    return java_com_cells().get_property ? java_com_cells().get_property(id, name) : nullptr;
}
char *com_get_prop(int id, const char *name)
{
    return java_com_cells().get_prop ? java_com_cells().get_prop(id, name) : nullptr;
}
void com_onerror(const char *name)
{
    if (java_com_cells().onerror)
        java_com_cells().onerror(name);
}
