/*
 * ddestore.cpp - text received from another program (a poke, a
 * request's answer, advise data) spread over a field's occurrences.
 */
#include "ddestate.h"

#include "ddetext.h"
#include "korv/integration/dde.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/model/ldb.h"
#include "korv/model/screen.h"
#include "korv/pi/access.h"
#include "lookup.h"

namespace {

bool on_window_stack(SCREEN_REC *screen)
{
    for (SCREEN_REC *s = sm_pi_window_stack(); s; s = sm_pi_stack_next(s))
        if (s == screen)
            return true;
    return false;
}

/* The screen made current for the length of one call. */
template <class F> auto on_screen(SCREEN_REC *screen, F f)
{
    sm_pi_fake_wselect_push(screen);
    auto answer = f();
    sm_pi_fake_wselect_push(nullptr);
    return answer;
}

} // namespace

extern "C" {

void sm_dde_occurrences_put(char *data, int length, const char *field_name, SCREEN_REC *screen)
{
    SCREEN_REC *block = nullptr;
    int number = 0;
    bool in_ldb = ldb_field_find(field_name, &block, &number) > 0;
    int max = on_screen(screen, [&] { return sm_n_max_occur(field_name); });
    if (max < 1 || length <= 0)
        return;
    dde_occurrences_split(data, static_cast<size_t>(length), max, [&](int occurrence, const char *text) {
        on_screen(screen, [&] { return sm_i_putfield(field_name, occurrence, text); });
        /* a screen under another keeps its local data block's copy too */
        if (in_ldb && sm_pi_window_stack() != screen)
            sm_i_putfield(field_name, occurrence, text);
    });
}

void sm_dde_field_store(char *data, int length, const char *field_name, SCREEN_REC *screen)
{
    DDE_STATE *st = dde_state();
    if (!data || !field_name || !screen || sm_inquire(I_INXFORM) || (st && st->client_off) || !on_window_stack(screen))
        return;
    sm_dde_occurrences_put(data, length, field_name, screen);
}

} // extern "C"
