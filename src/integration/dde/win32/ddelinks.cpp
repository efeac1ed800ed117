/*
 * ddelinks.cpp - the exported client functions: links made, dropped and
 * refreshed on a field of the current screen, paste links, and executes
 * and pokes sent over the conversations links have opened.
 */
#include "ddestate.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "korv/display/status.h"
#include "korv/emsg.h"
#include "korv/integration/dde.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/pi/access.h"
#include "korv/pi/platform.h"
#include "lookup.h"
#include "mwstate.h"

namespace {

// Lets QPL code make, drop and refresh links by field name, and send commands and values to
// servers. The field functions go through on_field, which finds the field on the matching screens
// and runs an operation there; the operation fills or reads the link data in the field's widget
// record and calls into ddeclient.cpp. Executes and pokes name no field: they look up a
// conversation by service and topic, so a link must have opened it before. The modes noted in the
// shared state decide how advise data is handled later.
enum { TIMEOUT_MS = 5000, MESSAGE_ATTRIBUTE = 7 };

using FieldOp = std::function<int(SCREEN_REC *screen, FIELD_REC *field, int number, const char *name)>;

/* The first element of the widget named exactly so on a screen; its
   field number in *number. */
FIELD_REC *named_field(SCREEN_REC *s, const char *name, int *number)
{
    for (int i = 0; s->fields && i < s->field_count; ++i) {
        FIELD_REC *f = s->fields[i];
        WIDGET_REC *w = f ? sm_pi_field_widget(f) : nullptr;
        const char *n = w ? sm_pi_widget_ext1_text(w) : nullptr;
        // Comparing with the widget's element 1 makes sure that an array is represented by its
        // first element. The number counts from 1, so index 4 gives 5.
        if (n && std::strcmp(n, name) == 0 && sm_pi_widget_element(w, 1) == f) {
            *number = i + 1;
            return f;
        }
    }
    return nullptr;
}

/* The operation on the named field of each screen of the window stack
   that bears the current screen's name, made current for the call. */
int on_field(const char *name, bool first_screen_only, const FieldOp &op)
{
    SCREEN_REC *current = sm_pi_current_screen();
    if (!name || !current || !current->name)
        return 0;
    int answer = 0;
    for (SCREEN_REC *s = sm_pi_window_stack(); s; s = sm_pi_stack_next(s)) {
        if (!s->name || _stricmp(s->name, current->name) != 0)
            continue;
        int number = 0;
        if (FIELD_REC *f = named_field(s, name, &number)) {
            sm_pi_fake_wselect_push(s);
            // The operation gets the widget's own text in place of the caller's string, because a
            // link record keeps this pointer after the call has returned.
            answer = op(s, f, number, sm_pi_widget_ext1_text(sm_pi_field_widget(f)));
            sm_pi_fake_wselect_push(nullptr);
        }
        // With first_screen_only the search ends at the first screen of that name, even if the
        // field is not on it.
        if (first_screen_only)
            break;
    }
    return answer;
}

MW_WIDGET *record_of(FIELD_REC *f)
{
    PI_ELEMENT *e = sm_pi_element_of_field(f);
    return e ? static_cast<MW_WIDGET *>(e->platform) : nullptr;
}

// Gives the widget's spec, made zeroed on first use and then owned by the widget record; null when
// memory runs out.
DDE_LINK_SPEC *spec_of(MW_WIDGET *mw)
{
    if (!mw->dde_link)
        mw->dde_link = std::calloc(1, sizeof(DDE_LINK_SPEC));
    return static_cast<DDE_LINK_SPEC *>(mw->dde_link);
}

char *copy(const char *text) { return text ? _strdup(text) : nullptr; }

int connect(const char *service, const char *topic, const char *item, const char *field, int mode)
{
    DDE_STATE *st = dde_state();
    if (sm_inquire(I_INXFORM) || !st)
        return 0;
    return on_field(field, false, [&](SCREEN_REC *s, FIELD_REC *f, int, const char *name) {
        MW_WIDGET *mw = record_of(f);
        DDE_LINK_SPEC *spec = mw ? spec_of(mw) : nullptr;
        if (!spec)
            return 0;
        // The pointers dangle only until the three assignments below. A null argument becomes a
        // null name, which sm_dde_link_connect refuses.
        for (char **t : {&spec->service, &spec->topic, &spec->item})
            std::free(*t);
        spec->service = copy(service);
        spec->topic = copy(topic);
        spec->item = copy(item);
        spec->mode = mode;
        // Both marks are set before connecting, because advise data may come in as soon as the
        // link is up and is judged by them.
        if (mode == DDE_COLD)
            st->cold_pending = 1;
        st->last_mode = mode;
        mw->dde_list = sm_dde_link_connect(spec, name, s);
        return mw->dde_list ? 1 : 0;
    });
}

int paste_link(const char *field, int mode)
{
    DDE_STATE *st = dde_state();
    if (sm_inquire(I_INXFORM) || !st)
        return 0;
    st->last_mode = mode;
    // Set for every mode here, unlike in connect, which sets it for cold links alone.
    st->cold_pending = 1;
    return on_field(field, true, [&](SCREEN_REC *s, FIELD_REC *f, int, const char *name) {
        TEXT_SELECTION transfer{};
        transfer.element = sm_pi_element_of_field(f);
        // The transfer record carries nothing but the element, which leads sm_dde_paste_link to
        // the widget record and its window. Its failure code is negative, so 0 or more counts as
        // success.
        return sm_dde_paste_link(s, name, &transfer, mode) >= 0 ? 1 : 0;
    });
}

/* A transaction with data sent to every server of an existing list. */
int send_all(const char *service, const char *topic, const char *item, const char *text, UINT type)
{
    DDE_STATE *st = dde_state();
    if (!service || !text || !st || !st->instance)
        return 0;
    HSZ s = DdeCreateStringHandleA(st->instance, service, st->code_page);
    HSZ t = topic ? DdeCreateStringHandleA(st->instance, topic, st->code_page) : nullptr;
    HSZ i = item ? DdeCreateStringHandleA(st->instance, item, st->code_page) : nullptr;
    DDE_CONV *cv = sm_dde_conv_find(s, t, nullptr);
    int answer = 0;
    if (cv && cv->list) {
        std::string data(text);
        // The size takes in the closing NUL, so the value "42" goes out as 3 bytes. The string
        // copy is there because DdeClientTransaction wants a writable pointer.
        for (HCONV c = dde_list_next(cv->list, nullptr); c; c = dde_list_next(cv->list, c))
            DdeClientTransaction(reinterpret_cast<BYTE *>(data.data()), static_cast<DWORD>(data.size() + 1), c, i,
                                 CF_TEXT, type, TIMEOUT_MS, nullptr);
        answer = 1;
    }
    for (HSZ h : {s, t, i})
        if (h)
            DdeFreeStringHandle(st->instance, h);
    return answer;
}

} // namespace

extern "C" {

int sm_dde_client_connect_cold(const char *service, const char *topic, const char *item, const char *field)
{
    return connect(service, topic, item, field, DDE_COLD);
}

int sm_dde_client_connect_warm(const char *service, const char *topic, const char *item, const char *field)
{
    return connect(service, topic, item, field, DDE_WARM);
}

int sm_dde_client_connect_hot(const char *service, const char *topic, const char *item, const char *field)
{
    return connect(service, topic, item, field, DDE_HOT);
}

// The service, topic and item arguments are not used: the names kept in the field's own spec tell
// which link to drop. The answer is 1 for a field that was found, linked or not.
int sm_dde_client_disconnect(const char *service, const char *topic, const char *item, const char *field)
{
    (void)service;
    (void)topic;
    (void)item;
    DDE_STATE *st = dde_state();
    if (sm_inquire(I_INXFORM) || !st)
        return 0;
    sm_d_msg_line("", MESSAGE_ATTRIBUTE);
    // Null brings back the standard notice, which sm_dde_advise_data installs at the next warm
    // change.
    st->warm_notice = nullptr;
    return on_field(field, false, [&](SCREEN_REC *s, FIELD_REC *f, int number, const char *) {
        sm_dde_link_remove(sm_pi_element_of_field(f), number, s);
        return 1;
    });
}

// Reads the item once, synchronously, over a conversation already open. The field must have a link
// of its own, but service and topic are taken from the arguments, so the data may come from a
// different conversation than the field's. The answer is 1 even if the server sent nothing.
int sm_dde_client_request(const char *service, const char *topic, const char *item, const char *field)
{
    DDE_STATE *st = dde_state();
    if (sm_inquire(I_INXFORM) || !st || !st->instance)
        return 0;
    sm_d_msg_line("", MESSAGE_ATTRIBUTE);
    return on_field(field, false, [&](SCREEN_REC *s, FIELD_REC *f, int, const char *name) {
        MW_WIDGET *mw = record_of(f);
        if (!mw)
            return 0;
        if (!mw->dde_list) {
            sm_emsg("Unknown transaction type!");
            return 0;
        }
        HSZ sh = DdeCreateStringHandleA(st->instance, service ? service : "", st->code_page);
        HSZ th = DdeCreateStringHandleA(st->instance, topic ? topic : "", st->code_page);
        DDE_CONV *cv = sm_dde_conv_find(sh, topic ? th : nullptr, nullptr);
        // The handles served only for the search; the record found has its own references, so cv
        // stays usable.
        DdeFreeStringHandle(st->instance, sh);
        DdeFreeStringHandle(st->instance, th);
        if (!cv || !cv->list)
            return 0;
        HSZ ih = DdeCreateStringHandleA(st->instance, item ? item : "", st->code_page);
        for (HCONV c = dde_list_next(cv->list, nullptr); c; c = dde_list_next(cv->list, c))
            if (HDDEDATA d = DdeClientTransaction(nullptr, 0, c, ih, CF_TEXT, XTYP_REQUEST, TIMEOUT_MS, nullptr)) {
                DWORD n = 0;
                if (const BYTE *p = DdeAccessData(d, &n)) {
                    // The text is copied so that the data handle can be released before the store,
                    // which gets a writable buffer.
                    std::string text(reinterpret_cast<const char *>(p), n);
                    DdeUnaccessData(d);
                    sm_dde_field_store(text.data(), static_cast<int>(text.size()), name, s);
                }
                DdeFreeDataHandle(d);
            }
        DdeFreeStringHandle(st->instance, ih);
        return 1;
    });
}

int sm_dde_client_paste_link_cold(const char *field) { return paste_link(field, DDE_COLD); }
int sm_dde_client_paste_link_warm(const char *field) { return paste_link(field, DDE_WARM); }
int sm_dde_client_paste_link_hot(const char *field) { return paste_link(field, DDE_HOT); }

// Only the switch changes here and in sm_dde_client_off; neither opens or closes a conversation.
void sm_dde_client_on(void)
{
    if (DDE_STATE *st = dde_state())
        st->client_off = 0;
}

void sm_dde_client_off(void)
{
    if (DDE_STATE *st = dde_state())
        st->client_off = 1;
}

int sm_dde_execute(const char *service, const char *topic, const char *command)
{
    // An execute has no item, so null is passed and the command travels as the transaction's data.
    return send_all(service, topic, nullptr, command, XTYP_EXECUTE);
}

int sm_dde_poke(const char *service, const char *topic, const char *item, const char *value)
{
    return send_all(service, topic, item, value, XTYP_POKE);
}

} // extern "C"
