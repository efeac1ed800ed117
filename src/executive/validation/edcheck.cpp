/*
 * edcheck.cpp - the field side of the regular-expression and date checks,
 * and the cells through which the screen model reaches the edit engines.
 */
#include "edcheck.h"

#include <cstring>

#include "korv/model/datacells.h"
#include "dtime.h"
#include "korv/model/fieldacc.h"
#include "edstate.h"
#include "korv/emsg.h"
#include "korv/executive.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "maskref.h"
#include "rxedit.h"

namespace {
/* The element of a field number's occurrence on the current screen, without
 * fetching its value; null when there is none. */
FIELD_REC *field_element(int field_number, int occurrence, DATA_REF *ref)
{
    dataref_init(ref);
    if (!dataref_resolve(ref, nullptr, field_number, 0, occurrence, DR_POSITION))
        return nullptr;
    return dataref_element(ref);
}

/* The field number showing the occurrence, its array scrolled to it. */
int occurrence_field(int field_number, int occurrence)
{
    if (!occurrence)
        return field_number;
    if (ARRAY_INFO *info = fldno_array_info(field_number))
        return array_occurrence_fldno(info, occurrence);
    DATA_REF ref;
    FIELD_REC *e = field_element(field_number, occurrence, &ref);
    int kind = e ? dataref_base_kind(&ref) : -1;
    int shown = (kind == DR_ELEMENT || kind == DR_SHOWN) ? e->field_no : 0;
    dataref_release(&ref, 0);
    return shown;
}

} // namespace

int regex_check(int field_number, const char *text, const unsigned char *program, int mode, int occurrence)
{
    if (!text || !program)
        return -1;
    DATA_REF ref;
    MASK_VIEW view = editmask_view(field_element(field_number, occurrence, &ref));
    dataref_release(&ref, 0);
    int display_offset = 0, msgno = 0;
    if (regex_check_core(view, text, program, mode, &display_offset, &msgno) == 0)
        return 0;
    if (mode == 0)
        return -1;
    int shown = occurrence_field(field_number, occurrence);
    if (shown > 0)
        sm_off_gofield(shown, display_offset);
    sm_fquiet_err(msgno, nullptr);
    return -1;
}

int date_field_check(const char *text, int field_number, int occurrence, const char *format)
{
    DATA_REF ref;
    bool system_date = field_element(field_number, occurrence, &ref) && dataref_edit_find(&ref, SDATETIME);
    dataref_release(&ref, 0);
    char *canonical = nullptr;
    int msgno = 0;
    int answer = date_value_check(text ? text : "", format ? format : "", system_date, &canonical, &msgno);
    if (answer < 0) {
        sm_o_gofield(field_number, occurrence);
        sm_fquiet_err(msgno, nullptr);
        return answer;
    }
    /* The canonical text lives in a scratch buffer that the store may reuse. */
    char value[256];
    std::strncpy(value, canonical, sizeof value - 1);
    value[sizeof value - 1] = '\0';
    return sm_o_putfield(field_number, occurrence, value) < 0 ? -1 : 0;
}
