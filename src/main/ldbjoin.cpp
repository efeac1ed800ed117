/*
 * ldbjoin.cpp - local data blocks joined to the layers above the model: a
 * block's handle is its screen's object id, dates travel between formats
 * through the executive's date record, and an application property decides
 * how far a scrolling array is cut.
 */
#include "ldbjoin.h"

#include "korv/datetime.h"
#include "korv/executive/datetext.h"
#include "korv/model/ldb.h"
#include "korv/props/cells.h"
#include "korv/props/objid.h"

namespace {
/* The application's second compatibility word, and its qor70_scrolling_merge bit. */
enum { BEHAVIOUR_WORD = 2, SCROLLING_MERGE = 0x1 };

int screen_objid(SCREEN_REC *s) { return sm_prop_objid_make(PROP_SPACE_API, OBJ_SCREEN, s); }
int record_days() { return date_to_days(&date_record()); }
const char *record_format(const char *format) { return sm_udtime(&date_record(), format); }
int scrolling_merge() { return (app_compat_word(BEHAVIOUR_WORD) & SCROLLING_MERGE) ? 1 : 0; }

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
    c.scrolling_merge = scrolling_merge;
}
