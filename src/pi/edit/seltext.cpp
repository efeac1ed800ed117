/*
 * seltext.cpp - the texts of a field's occurrences as the selection
 * commands read them, and the cursor moves they queue.
 */
#include "seltext.h"

#include "fieldcursor.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/pi/pi.h"

// Reads and measures the texts of occurrences and queues cursor moves to them. Occurrences count
// from 0 here and are raised by one for the model. A shared widget is addressed through its base
// field; otherwise the element itself is used and the occurrence is ignored.
std::string pi_occ_text(FIELD_REC *f, bool shared, int occurrence)
{
    char buffer[256] = {};
    if (shared)
        sm_o_getfield(buffer, pi_base_field(f)->field_no, occurrence + 1);
    else
        sm_getfield(buffer, f->field_no);
    return buffer;
}

int pi_data_length(const std::string &text, bool right)
{
    size_t end = text.find_last_not_of(' ');
    if (end == std::string::npos)
        return 0;
    // With right set, leading blanks are dropped instead of trailing ones: "  ab" gives 4 - 2 = 2,
    // otherwise 4.
    return right ? static_cast<int>(text.size() - text.find_first_not_of(' ')) : static_cast<int>(end + 1);
}

int pi_occurrences_in_use(FIELD_REC *f)
{
    ARRAY_INFO *info = elem_array_info(f);
    return info ? array_count(info) : 1;
}

int pi_push_goto(FIELD_REC *f, bool shared, int occurrence, int offset)
{
    FIELD_REC *target = shared ? pi_base_field(f) : f;
    return sm_pi_queue_event_4131_at(model().current_screen, target->field_no, shared ? occurrence + 1 : 0, offset);
}

bool pi_place_before(int occ_a, int off_a, int occ_b, int off_b)
{
    return occ_a < occ_b || (occ_a == occ_b && off_a < off_b);
}
