/*
 * ddeclient.cpp - fields linked to items of other programs' DDE
 * servers: conversation lists per service and topic, cold, warm and hot
 * links, the data that advise links bring, links from the settings'
 * link table and from the "Link" clipboard format.
 */
#include "ddestate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ddetext.h"
#include "ini.h"
#include "korv/bitop.h"
#include "korv/display/status.h"
#include "korv/emsg.h"
#include "korv/integration/dde.h"
#include "korv/model.h"
#include "korv/pi/access.h"
#include "korv/pi/platform.h"
#include "mwstate.h"
#include "nametable.h"

namespace {

// Keeps one record per service and topic in the list at client_lists of the DDE state, each with
// its conversation and the links (item, field, screen) that use it. Links from the settings and
// from the clipboard both end in sm_dde_link_connect, which finds or makes the record, connects,
// adds the link, starts the advise loop and reads the first value. Later changes arrive through
// sm_dde_advise_data, which looks up the record again and either stores the data or gives a
// notice. sm_dde_link_remove takes links out and closes the conversation with the last one.
enum { TIMEOUT_MS = 5000, PASTE_FAILED = -15, NOTICE_ATTRIBUTE = 10 };

char *copy(const std::string &text) { return _strdup(text.c_str()); }

HSZ handle(DDE_STATE *st, const char *text)
{
    return DdeCreateStringHandleA(st->instance, text ? text : "", st->code_page);
}

void handle_free(DDE_STATE *st, HSZ h)
{
    if (h)
        DdeFreeStringHandle(st->instance, h);
}

// Leaves null pointers behind, so a second call does no harm and sm_dde_link_connect refuses the
// spec until new names are set. The mode is kept.
void spec_clear(DDE_LINK_SPEC *spec)
{
    for (char **t : {&spec->service, &spec->topic, &spec->item}) {
        std::free(*t);
        *t = nullptr;
    }
}

/* Received data stored into the field: the data handle's own bytes are
   not written to. */
void data_store(HDDEDATA data, const char *field, SCREEN_REC *screen)
{
    DWORD length = 0;
    const BYTE *p = DdeAccessData(data, &length);
    if (!p)
        return;
    std::string copy_of(reinterpret_cast<const char *>(p), length);
    DdeUnaccessData(data);
    sm_dde_field_store(copy_of.data(), static_cast<int>(copy_of.size()), field, screen);
}

// Stores advised data into the field of each link on the item, so one item can feed several
// fields. The answer is DDE_FACK even when no link matches; null is returned only when the data
// cannot be read.
HDDEDATA advise_store(DDE_STATE *st, HDDEDATA data, HSZ item, CONVINFO *info)
{
    DWORD length = 0;
    const BYTE *p = DdeAccessData(data, &length);
    if (!p)
        return nullptr;
    std::string text(reinterpret_cast<const char *>(p), length);
    DdeUnaccessData(data);
    if (DDE_CONV *cv = sm_dde_conv_find(info->hszSvcPartner, info->hszTopic, info))
        for (DDE_LINK *l = cv->links; l; l = l->next) {
            if (DdeCmpStringHandles(l->item, item) != 0)
                continue;
            // A cold link takes data only while cold_pending is set, and the first cold match uses
            // it up. With a hot and a cold link on one item, the hot field follows each change and
            // the cold one changes once.
            bool cold = l->spec && l->spec->mode == DDE_COLD;
            if (!cold || st->cold_pending) {
                // sm_dde_field_store gets a writable buffer, so each link is given a fresh copy
                // and one field's store cannot alter the text for the next.
                std::string piece = text;
                sm_dde_field_store(piece.data(), static_cast<int>(piece.size()), l->field, l->screen);
            }
            if (cold)
                st->cold_pending = 0;
        }
    return reinterpret_cast<HDDEDATA>(DDE_FACK);
}

/* Settings keys and values are written from names another program gave:
   nothing that would end a line of the file. */
bool one_line(const std::string &text)
{
    // Reading the bytes as unsigned keeps those from 0x80 up from turning negative, so accented
    // letters pass while TAB, CR, LF and other control characters are refused.
    for (unsigned char c : text)
        if (c < ' ')
            return false;
    return true;
}

// What an HCONVLIST really points to here: a heap record with a single conversation. It is not a
// DDEML list, so it must go only to the dde_list functions, not to DdeQueryNextServer or
// DdeDisconnectList.
struct OwnList {
    HCONV conversation;
};

} // namespace

// Gives back the same pointer both when the conversation is still connected and when a lost one is
// replaced by a new one, so copies of the pointer held in widget records stay usable.
HCONVLIST dde_list_connect(HSZ service, HSZ topic, HCONVLIST reuse)
{
    DDE_STATE *st = dde_state();
    auto *list = reinterpret_cast<OwnList *>(reuse);
    CONVINFO info{};
    info.cb = sizeof info;
    if (list && list->conversation && DdeQueryConvInfo(list->conversation, QID_SYNC, &info) &&
        (info.wStatus & ST_CONNECTED))
        return reuse;
    HCONV c = st ? DdeConnect(st->instance, service, topic, nullptr) : nullptr;
    if (!c)
        return nullptr;
    if (!list && !(list = static_cast<OwnList *>(std::calloc(1, sizeof(OwnList))))) {
        DdeDisconnect(c);
        return nullptr;
    }
    if (list->conversation)
        DdeDisconnect(list->conversation);
    list->conversation = c;
    return reinterpret_cast<HCONVLIST>(list);
}

// Answers the conversation for a null previous and null for anything else, so the loops written
// over a list run at most once.
HCONV dde_list_next(HCONVLIST list, HCONV previous)
{
    auto *l = reinterpret_cast<OwnList *>(list);
    return l && !previous ? l->conversation : nullptr;
}

void dde_list_disconnect(HCONVLIST list)
{
    auto *l = reinterpret_cast<OwnList *>(list);
    if (!l)
        return;
    if (l->conversation)
        DdeDisconnect(l->conversation);
    std::free(l);
}

extern "C" {

// The service must match in every case. With neither topic nor info the first record of that
// service is taken, which callers use for requests without a topic.
DDE_CONV *sm_dde_conv_find(HSZ service, HSZ topic, CONVINFO *info)
{
    DDE_STATE *st = dde_state();
    for (DDE_CONV *cv = st ? st->client_lists : nullptr; cv; cv = cv->next) {
        if (DdeCmpStringHandles(cv->service, service) != 0)
            continue;
        if ((!topic && !info) || (topic && DdeCmpStringHandles(cv->topic, topic) == 0) ||
            (info && cv->list && info->hConvList && info->hConvList == cv->list))
            return cv;
    }
    return nullptr;
}

// Disconnects before anything is freed, then takes the record out of client_lists and releases its
// links and string handles. The specs and field names that links point to are left alone, as they
// belong to others.
void sm_dde_conv_close(DDE_CONV *conv)
{
    DDE_STATE *st = dde_state();
    if (!st || !conv)
        return;
    if (conv->list)
        dde_list_disconnect(conv->list);
    for (DDE_CONV **p = &st->client_lists; *p; p = &(*p)->next)
        if (*p == conv) {
            *p = conv->next;
            break;
        }
    while (DDE_LINK *l = conv->links) {
        conv->links = l->next;
        handle_free(st, l->item);
        std::free(l);
    }
    handle_free(st, conv->service);
    handle_free(st, conv->topic);
    std::free(conv);
}

// The returned list stays owned by the conversation record: the caller may keep the pointer, but
// sm_dde_conv_close frees it. When the connection fails, the names in spec are cleared as well, so
// a caller that wants to try again must fill them in first.
HCONVLIST sm_dde_link_connect(DDE_LINK_SPEC *spec, const char *field, SCREEN_REC *screen)
{
    DDE_STATE *st = dde_state();
    if (!spec)
        return nullptr;
    if (spec->mode < DDE_COLD || spec->mode > DDE_HOT) {
        sm_emsg("Unknown type of DDE link");
        return nullptr;
    }
    if (!st || !st->instance || !spec->service || !spec->topic || !spec->item || !field)
        return nullptr;
    HSZ service = handle(st, spec->service), topic = handle(st, spec->topic), item = handle(st, spec->item);
    DDE_CONV *cv = sm_dde_conv_find(service, topic, nullptr);
    // Decides who owns the service and topic handles. A new record keeps them until it is closed;
    // with an existing record they are extra references that have to be freed before returning.
    const bool list_existed = cv != nullptr;
    if (!cv) {
        cv = static_cast<DDE_CONV *>(std::calloc(1, sizeof(DDE_CONV)));
        if (!cv) {
            handle_free(st, service);
            handle_free(st, topic);
            handle_free(st, item);
            return nullptr;
        }
        cv->service = service;
        cv->topic = topic;
        cv->next = st->client_lists;
        st->client_lists = cv;
    }
    st->client_link = 1;
    HCONVLIST list = dde_list_connect(service, topic, cv->list);
    if (!list) {
        cv->list = nullptr;
        st->client_link = 0;
        if (list_existed) {
            handle_free(st, service);
            handle_free(st, topic);
        }
        // A record made by this call stays in the list with its two handles, so a later attempt
        // finds it and connects again. The item handle has gone into no link yet and is freed
        // here.
        handle_free(st, item);
        spec_clear(spec);
        return nullptr;
    }
    cv->list = list;
    bool link_existed = false;
    for (DDE_LINK *l = cv->links; l && !link_existed; l = l->next)
        link_existed = DdeCmpStringHandles(l->item, item) == 0 && std::strcmp(l->field, field) == 0 && l->screen == screen;
    if (!link_existed) {
        // The link takes over the item handle but keeps field and spec as bare pointers. The name
        // must therefore live as long as the link, so callers pass the widget's own text, not a
        // temporary.
        auto *l = static_cast<DDE_LINK *>(std::calloc(1, sizeof(DDE_LINK)));
        if (l) {
            *l = DDE_LINK{item, field, screen, spec, cv->links};
            cv->links = l;
        } else {
            link_existed = true; /* the handle belongs to no record */
        }
    }
    /* The advise loop starts before the first value is read: no change
       between the two is lost, and Wine's server, which acknowledges a
       request it answered with data, cannot have that late acknowledgement
       taken for the advise start's reply. */
    for (HCONV c = dde_list_next(list, nullptr); c; c = dde_list_next(list, c)) {
        // A cold link starts no advise loop. With XTYPF_NODATA a warm link is told of a change
        // without receiving the data; a hot link gets the data with it.
        if (spec->mode != DDE_COLD)
            DdeClientTransaction(nullptr, 0, c, item, CF_TEXT,
                                 spec->mode == DDE_WARM ? (XTYP_ADVSTART | XTYPF_NODATA) : XTYP_ADVSTART, TIMEOUT_MS,
                                 nullptr);
        // If the server gives no answer within 5000 ms, the field keeps its content and the link
        // still stands. The returned data handle is the client's to free.
        if (HDDEDATA d = DdeClientTransaction(nullptr, 0, c, item, CF_TEXT, XTYP_REQUEST, TIMEOUT_MS, nullptr)) {
            data_store(d, field, screen);
            DdeFreeDataHandle(d);
        }
    }
    if (list_existed) {
        handle_free(st, service);
        handle_free(st, topic);
    }
    if (link_existed)
        handle_free(st, item);
    return list;
}

// Replaces the names in spec by those of the settings' table and connects. The mode is not
// touched, so the caller must have set it. Null when no row matches or its value lacks a mark.
HCONVLIST sm_dde_link_from_settings(DDE_LINK_SPEC *spec, const char *field, SCREEN_REC *screen)
{
    auto *table = static_cast<PI_NAME_TABLE *>(mw_state().dde_links);
    if (!spec || !field || !screen || !screen->name || !table || table->count <= 0)
        return nullptr;
    // Screen "forms\order.scr" and field "total" give the key "order.scr!total", looked up without
    // regard to case; the first matching row that has a value wins.
    std::string key = std::string(dde_base_name(screen->name)) + "!" + field;
    const char *value = nullptr;
    for (int i = 0; i < table->count && !value; ++i)
        if (table->rows[i].name && _stricmp(table->rows[i].name, key.c_str()) == 0)
            value = reinterpret_cast<const char *>(table->rows[i].value);
    std::string service, topic, item;
    if (!dde_link_value_split(value, &service, &topic, &item))
        return nullptr;
    spec_clear(spec);
    spec->service = copy(service);
    spec->topic = copy(topic);
    spec->item = copy(item);
    return sm_dde_link_connect(spec, field, screen);
}

// Needs the names still in the widget's spec, since they identify the record and link, and clears
// them at the end.
void sm_dde_link_remove(PI_ELEMENT *element, int field_number, SCREEN_REC *screen)
{
    (void)field_number;
    DDE_STATE *st = dde_state();
    auto *mw = element ? static_cast<MW_WIDGET *>(element->platform) : nullptr;
    if (!mw || !mw->dde_list)
        return;
    // Only the widget's pointer is dropped; the list itself belongs to the conversation record and
    // may serve other fields. A second call finds null and returns at once.
    mw->dde_list = nullptr;
    const char *field = element->widget ? sm_pi_widget_ext1_text(sm_pi_widget_object(element->widget)) : nullptr;
    auto *spec = static_cast<DDE_LINK_SPEC *>(mw->dde_link);
    if (!field || !spec || !st || !st->instance)
        return;
    HSZ service = handle(st, spec->service), topic = handle(st, spec->topic), item = handle(st, spec->item);
    if (DDE_CONV *cv = sm_dde_conv_find(service, topic, nullptr)) {
        for (DDE_LINK **p = &cv->links; *p;) {
            DDE_LINK *l = *p;
            if (DdeCmpStringHandles(l->item, item) == 0 && std::strcmp(l->field, field) == 0 && l->screen == screen) {
                *p = l->next;
                handle_free(st, l->item);
                std::free(l);
            } else {
                p = &l->next;
            }
        }
        // Other fields may share the conversation, so it is closed only when its last link is
        // gone.
        if (!cv->links)
            sm_dde_conv_close(cv);
    }
    handle_free(st, service);
    handle_free(st, topic);
    handle_free(st, item);
    spec_clear(spec);
}

void sm_dde_warm_notice(const char *screen, const char *field)
{
    char text[256];
    std::snprintf(text, sizeof text, "New data available for %s on %s", dde_base_name(screen ? screen : ""),
                  field ? field : "");
    sm_d_msg_line(text, NOTICE_ATTRIBUTE);
    int number = field ? sm_e_fldno(field, 0) : 0;
    int occurrence = 0;
    if (number > 0)
        if (char *group = sm_ftog(number + 1, &occurrence))
            sm_select(group, occurrence);
}

// st->last_mode, set by the latest connect or paste call in ddelinks.cpp, picks the path. Unless
// it is DDE_WARM, data goes to advise_store and a call without data is answered with null; for
// DDE_WARM the first link on the item gets a notice and its field is left unchanged.
HDDEDATA sm_dde_advise_data(UINT type, HSZ topic, HSZ item, HCONV conversation, HDDEDATA data, ULONG_PTR data1)
{
    (void)type;
    (void)topic;
    (void)data1;
    DDE_STATE *st = dde_state();
    if (!st || !conversation)
        return nullptr;
    CONVINFO info{};
    info.cb = sizeof info;
    if (!DdeQueryConvInfo(conversation, QID_SYNC, &info))
        return nullptr;
    if (data && st->last_mode != DDE_WARM)
        return advise_store(st, data, item, &info);
    if (st->last_mode != DDE_WARM)
        return nullptr;
    // sm_dde_client_disconnect resets this pointer to null, so the standard notice is put back
    // here on the next warm change.
    if (!st->warm_notice)
        st->warm_notice = sm_dde_warm_notice;
    DDE_CONV *cv = sm_dde_conv_find(info.hszSvcPartner, info.hszTopic, &info);
    for (DDE_LINK *l = cv ? cv->links : nullptr; l; l = l->next)
        if (DdeCmpStringHandles(l->item, item) == 0) {
            st->warm_notice(l->screen ? l->screen->name : "", l->field);
            return reinterpret_cast<HDDEDATA>(DDE_FACK);
        }
    return nullptr;
}

int sm_dde_paste_link(SCREEN_REC *screen, const char *field, TEXT_SELECTION *transfer, int mode)
{
    DDE_STATE *st = dde_state();
    auto *mw = transfer && transfer->element ? static_cast<MW_WIDGET *>(transfer->element->platform) : nullptr;
    if (!st || !mw || mode < DDE_COLD || mode > DDE_HOT || !screen || !field)
        return PASTE_FAILED;
    if (!OpenClipboard(mw->window))
        return PASTE_FAILED;
    HANDLE h = GetClipboardData(st->link_format);
    const char *p = h ? static_cast<const char *>(GlobalLock(h)) : nullptr;
    std::string service, topic, item;
    // GlobalSize bounds the read, as another program supplied the block. The names are copied into
    // strings because the memory may not be used after the clipboard is closed.
    bool read = p && dde_link_format_read(p, GlobalSize(h), &service, &topic, &item) && one_line(service) &&
                one_line(topic) && one_line(item);
    if (p)
        GlobalUnlock(h);
    CloseClipboard();
    if (!read)
        return PASTE_FAILED;
    auto *spec = static_cast<DDE_LINK_SPEC *>(mw->dde_link);
    if (!spec && !(spec = static_cast<DDE_LINK_SPEC *>(std::calloc(1, sizeof(DDE_LINK_SPEC)))))
        return PASTE_FAILED;
    // The widget record owns the spec from here on, even if the connection below fails; it then
    // stays with empty names.
    mw->dde_link = spec;
    spec_clear(spec);
    spec->service = copy(service);
    spec->topic = copy(topic);
    spec->item = copy(item);
    spec->mode = mode;
    HCONVLIST list = sm_dde_link_connect(spec, field, screen);
    if (!list)
        return PASTE_FAILED;
    mw->dde_list = list;
    HSZ item_handle = handle(st, item.c_str());
    for (HCONV c = dde_list_next(list, nullptr); c; c = dde_list_next(list, c)) {
        DWORD id = 0;
        // TIMEOUT_ASYNC makes these calls return at once; completion is reported later through the
        // DDEML callback.
        DdeClientTransaction(nullptr, 0, c, item_handle, CF_TEXT, XTYP_REQUEST, TIMEOUT_ASYNC, &id);
        if (mode != DDE_COLD)
            DdeClientTransaction(nullptr, 0, c, item_handle, CF_TEXT,
                                 mode == DDE_WARM ? (XTYP_ADVSTART | XTYPF_NODATA) : XTYP_ADVSTART, TIMEOUT_ASYNC,
                                 &id);
    }
    handle_free(st, item_handle);
    // Key and value have the form that sm_dde_link_from_settings looks up and dde_link_value_split
    // takes apart. The key is tested separately because the screen and field names have not passed
    // one_line yet; a refused key leaves the link working but not saved.
    std::string key = std::string(dde_base_name(screen->name ? screen->name : "")) + "!" + field;
    std::string value = service + "|" + topic + "!" + item;
    if (one_line(key))
        sm_mw_ini_put("Korvimund Dde", key.c_str(), value.c_str());
    return 0;
}

} // extern "C"
