/*
 * ldbjoin.cpp - local data blocks joined to the layers above the model: a
 * block's handle is its screen's object id, and dates travel between
 * formats through the executive's date record.
 */
#include "ldbjoin.h"

#include "korv/datetime.h"
#include "korv/executive/datetext.h"
#include "korv/model/ldb.h"
#include "korv/props/objid.h"

namespace {

int screen_objid(SCREEN_REC *s) { return sm_prop_objid_make(PROP_SPACE_API, OBJ_SCREEN, s); }
int record_days() { return date_to_days(&date_record()); }
const char *record_format(const char *format) { return sm_udtime(&date_record(), format); }

} // namespace

void ldb_layer_install()
{
    ldb_install();
    LdbCells &c = ldb_cells();
    c.screen_objid = screen_objid;
    c.date_parse = date_parse;
    c.date_check = date_check;
    c.date_days = record_days;
    c.days_to_date = days_to_date;
    c.date_format = record_format;
}
