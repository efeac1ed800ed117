/*
 * ddeserver.cpp - the engine as a DDE server: a topic per screen, a
 * field per item; requests answered as text or "XLTABLE", pokes stored,
 * executes run as control strings, advise links kept per conversation.
 * Topic and item texts come from other programs: screens are opened
 * only by plain names.
 */
#include "ddestate.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ddetext.h"
#include "korv/emsg.h"
#include "korv/executive.h"
#include "korv/integration/dde.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/fieldset.h"
#include "korv/model/inquiry.h"
#include "korv/model/screen.h"
#include "korv/pi/access.h"
#include "korv/pi/pi.h"
#include "korv/pi/platform.h"
#include "lookup.h"
#include "mwstate.h"

namespace {

enum { SM_MALLOC = 32769, SM_FNUM = 32776 };
// Size of the buffers handed to dde_string, terminator included, so topic and item names are cut
// after 255 characters.
enum { TEXT_MAX = 256 };

void message(int number) { sm_emsg(sm_msg_get(number)); }

// The copy comes from malloc and is released with std::free; null when memory runs out.
char *copy(const char *text) { return _strdup(text); }

/* A screen of the display list by its name without directory part. */
SCREEN_REC *screen_by_base_name(const char *name)
{
    // The first match in display list order wins; screens without a name are passed over.
    for (SCREEN_REC *s = sm_pi_display_list(); s; s = sm_pi_display_next(s))
        if (s->name && dde_same(dde_base_name(s->name), name))
            return s;
    return nullptr;
}

/* A screen may be opened for another program only by a plain name: no
   directory, drive or window placement in it. */
bool plain_name(const char *name)
{
    if (!*name)
        return false;
    // The cast keeps bytes above 127 from turning negative and counting as control characters, so
    // accented names pass. "orders" is accepted, while "c:orders", "(5,10)orders" and "my orders"
    // are refused.
    for (const char *p = name; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':' || *p == '(' || *p == '&' || static_cast<unsigned char>(*p) <= ' ')
            return false;
    return true;
}

int form_open(const char *name, DDE_STATE *st)
{
    // While a client link is connecting, a connect must not open screens, so the name is not even
    // looked at.
    if (st->client_link || !plain_name(name))
        return FALSE;
    // sm_r_form answers 0 for success, the reverse of the BOOL that the connect needs.
    return sm_r_form(name) == 0 ? TRUE : FALSE;
}

DDE_TOPIC_CONV *conversation(DDE_STATE *st, HCONV c)
{
    for (DDE_TOPIC_CONV *t = st->topics; t; t = t->next)
        if (t->conversation == c)
            return t;
    return nullptr;
}

void items_free(DDE_ADVISE_ITEM *i)
{
    // The next pointer is read before its record is freed. A null list is fine and does nothing.
    while (i) {
        DDE_ADVISE_ITEM *next = i->next;
        std::free(i->item);
        std::free(i);
        i = next;
    }
}

void topic_add(DDE_STATE *st, HCONV c, HSZ topic)
{
    char text[TEXT_MAX];
    auto *t = static_cast<DDE_TOPIC_CONV *>(std::calloc(1, sizeof(DDE_TOPIC_CONV)));
    // Both allocations must succeed before anything is linked in. On failure the conversation has
    // no record, and advise_start then refuses its links.
    char *own = t ? copy(dde_string(topic, text, sizeof text)) : nullptr;
    if (!own) {
        std::free(t);
        return;
    }
    t->conversation = c;
    t->topic_text = own;
    // This points into the copy above, so it stays valid just as long as topic_text and is not
    // freed on its own.
    t->topic = dde_topic_name(own);
    t->next = st->topics;
    st->topics = t;
}

void topic_remove(DDE_STATE *st, HCONV c)
{
    // Walking the address of each link lets the head be unlinked like any other record. A handle
    // without a record is ignored.
    for (DDE_TOPIC_CONV **p = &st->topics; *p; p = &(*p)->next)
        if ((*p)->conversation == c) {
            DDE_TOPIC_CONV *t = *p;
            *p = t->next;
            items_free(t->items);
            std::free(t->topic_text);
            std::free(t);
            return;
        }
}

HDDEDATA advise_start(DDE_STATE *st, UINT format, HCONV c, HSZ item)
{
    // These are the two formats sm_dde_srv_request can render, so a link in another format is
    // refused here and not at its first update.
    if (format != CF_TEXT && format != st->xltable_format)
        return reinterpret_cast<HDDEDATA>(FALSE);
    DDE_TOPIC_CONV *t = conversation(st, c);
    char text[TEXT_MAX];
    auto *i = t ? static_cast<DDE_ADVISE_ITEM *>(std::calloc(1, sizeof(DDE_ADVISE_ITEM))) : nullptr;
    // An item record is kept only with its name: advise_stop compares the name without a null
    // check.
    if (i && !(i->item = copy(dde_string(item, text, sizeof text)))) {
        std::free(i);
        i = nullptr;
    }
    if (!i)
        return reinterpret_cast<HDDEDATA>(FALSE);
    // Duplicates are not merged. Two links on one item, say as text and as XLTABLE, give two
    // records, and each stop takes away one, so the topic counts as active until both are gone.
    i->next = t->items;
    t->items = i;
    return reinterpret_cast<HDDEDATA>(TRUE);
}

HDDEDATA advise_stop(DDE_STATE *st, HCONV c, HSZ item)
{
    char text[TEXT_MAX];
    // The name goes through the same buffer size as in advise_start, so a long name is cut alike
    // on both sides and still matches.
    dde_string(item, text, sizeof text);
    if (DDE_TOPIC_CONV *t = conversation(st, c))
        for (DDE_ADVISE_ITEM **p = &t->items; *p; p = &(*p)->next)
            if (std::strcmp((*p)->item, text) == 0) {
                DDE_ADVISE_ITEM *gone = *p;
                *p = gone->next;
                std::free(gone->item);
                std::free(gone);
                break;
            }
    // The answer is TRUE even when no record matched.
    return reinterpret_cast<HDDEDATA>(TRUE);
}

/* The texts of occurrences 1 to count of the item on the current screen;
   false when one cannot be read. */
bool occurrence_texts(const char *item, int count, int length, std::vector<std::string> *texts)
{
    // The buffer takes the largest of the shifting length, the plain length and the caller's
    // length, plus a terminator: 40, 10 and 40 give 41 bytes.
    int shift = sm_n_finquire(item, FD_SHLENG), plain = sm_n_finquire(item, FD_LENG);
    size_t room = static_cast<size_t>((shift > plain ? shift : plain) > length ? (shift > plain ? shift : plain) : length);
    std::vector<char> buffer(room + 1);
    for (int i = 1; i <= count; ++i) {
        // Cleared for each occurrence so that nothing of a longer previous text shows behind a
        // shorter one.
        std::fill(buffer.begin(), buffer.end(), '\0');
        if (sm_i_getfield(buffer.data(), item, i) < 0)
            return false;
        buffer.back() = '\0';
        texts->emplace_back(buffer.data());
    }
    return true;
}

} // namespace

// Null until sm_dde_state_alloc has run and again after sm_dde_server_term, so callers test it.
DDE_STATE *dde_state() { return static_cast<DDE_STATE *>(mw_state().dde_state); }

char *dde_string(HSZ handle, char *buffer, int size)
{
    // Set first, so a null handle or a library that is not running yields an empty text. The size
    // must be at least 1.
    buffer[0] = '\0';
    DDE_STATE *st = dde_state();
    if (handle && st && st->instance)
        DdeQueryStringA(st->instance, handle, buffer, static_cast<DWORD>(size), CP_WINANSI);
    buffer[size - 1] = '\0';
    return buffer;
}

// A null text equals nothing, not even another null.
bool dde_same(const char *a, const char *b) { return a && b && _stricmp(a, b) == 0; }

extern "C" {

HDDEDATA sm_dde_srv_connect(HSZ topic, HSZ service, BOOL same_instance)
{
    DDE_STATE *st = dde_state();
    // Refused before any text is read or screen selected: connects from this same instance,
    // connects while the server is switched off, and those for another service name.
    if (!st || same_instance || st->server_off || !topic || sm_inquire(I_INXFORM) ||
        DdeCmpStringHandles(service, st->service) != 0)
        return reinterpret_cast<HDDEDATA>(FALSE);
    char text[TEXT_MAX];
    dde_string(topic, text, sizeof text);
    const char *name = dde_topic_name(text);
    SCREEN_REC *found = screen_by_base_name(name);
    // Selecting has a lasting effect: the screen stays current after the connect.
    if (found)
        sm_pi_screen_select(found);
    // A topic with marks opens a window from the whole text, but its bare name must pass
    // plain_name first. A topic without marks is accepted if the screen found really became
    // current; otherwise form_open tries to open it.
    BOOL accept;
    if (dde_topic_marks(text) > 0)
        accept = !st->client_link && plain_name(name) && sm_jwindow(text) == 0;
    else if (found && found == sm_pi_current_screen())
        accept = TRUE;
    else
        accept = form_open(name, st);
    return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(accept));
}

HDDEDATA sm_dde_srv_request(HSZ topic, HSZ item, UINT format)
{
    DDE_STATE *st = dde_state();
    if (!st || !topic || !item)
        return nullptr;
    char item_text[TEXT_MAX], topic_text[TEXT_MAX];
    dde_string(item, item_text, sizeof item_text);
    const char *name = dde_topic_name(dde_string(topic, topic_text, sizeof topic_text));
    SCREEN_REC *current = sm_pi_current_screen();
    // The current screen is tried first, so it wins over another screen of the same base name in
    // the display list. A request selects screens but opens none.
    if (!(current && current->name && dde_same(dde_base_name(current->name), name))) {
        SCREEN_REC *found = screen_by_base_name(name);
        if (!found) {
            sm_emsg("Can not find the requested topic on the form stack!");
            return nullptr;
        }
        sm_pi_screen_select(found);
    }
    int count = sm_n_max_occur(item_text);
    // The shifting length goes before the plain one, which serves when the first is not positive.
    int length = sm_n_finquire(item_text, FD_SHLENG);
    if (length <= 0)
        length = sm_n_finquire(item_text, FD_LENG);
    if (count <= 0 || length <= 0) {
        sm_emsg("Invalid field information for this item!");
        return nullptr;
    }
    // Both builders below rely on this test: whatever is not CF_TEXT is taken as XLTABLE from here
    // on.
    if (format != CF_TEXT && format != st->xltable_format)
        return nullptr;
    std::vector<std::string> texts;
    if (!occurrence_texts(item_text, count, length, &texts)) {
        if (format != CF_TEXT)
            message(SM_FNUM);
        return nullptr;
    }
    std::string reply;
    bool built = format == CF_TEXT ? dde_text_build(texts, &reply) : dde_xltable_build(texts, &reply);
    if (!built)
        return nullptr;
    // The byte count is exactly the reply's size, so a terminator is sent only if the builder put
    // one in. Returned from the callback, the handle passes to the DDE library, which frees it.
    return DdeCreateDataHandle(st->instance, reinterpret_cast<BYTE *>(reply.data()), static_cast<DWORD>(reply.size()),
                               0, item, format, 0);
}

HDDEDATA sm_dde_srv_execute(HDDEDATA data)
{
    DWORD length = 0;
    const char *p = data ? reinterpret_cast<const char *>(DdeAccessData(data, &length)) : nullptr;
    if (!p)
        return reinterpret_cast<HDDEDATA>(0);
    // The data need not end in a zero byte, so the length limits the scan. The text is copied
    // because the pointer is invalid after DdeUnaccessData.
    std::string text(p, strnlen(p, length));
    DdeUnaccessData(data);
    sm_pi_queue_string_event(text.c_str());
    // Acknowledges that the string was handed to the queue, not that it had any particular result.
    return reinterpret_cast<HDDEDATA>(DDE_FACK);
}

HDDEDATA sm_dde_srv_poke(HSZ topic, HSZ item, HDDEDATA data)
{
    DWORD length = 0;
    BYTE *p = data ? DdeAccessData(data, &length) : nullptr;
    if (!p)
        return reinterpret_cast<HDDEDATA>(0);
    char item_text[TEXT_MAX], topic_text[TEXT_MAX];
    dde_string(item, item_text, sizeof item_text);
    dde_string(topic, topic_text, sizeof topic_text);
    SCREEN_REC *screen = nullptr;
    // Only the window stack is searched, and the first match ends the loop.
    for (SCREEN_REC *s = sm_pi_window_stack(); s && !screen; s = sm_pi_stack_next(s))
        if (s->name && dde_same(s->name, topic_text))
            screen = s;
    if (screen)
        sm_dde_field_store(reinterpret_cast<char *>(p), static_cast<int>(length), item_text, screen);
    // Reached with or without a matching screen, so each successful access is paired with its
    // release.
    DdeUnaccessData(data);
    return reinterpret_cast<HDDEDATA>(screen ? DDE_FACK : 0);
}

HDDEDATA CALLBACK sm_dde_callback(UINT type, UINT format, HCONV conversation_handle, HSZ string1, HSZ string2,
                                  HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2)
{
    DDE_STATE *st = dde_state();
    if (!st)
        return nullptr;
    switch (type) {
    case XTYP_CONNECT: return sm_dde_srv_connect(string1, string2, static_cast<BOOL>(data2));
    // The connect itself is only a question; the conversation is recorded once it is confirmed,
    // under the handle that later advise and disconnect calls bring.
    case XTYP_CONNECT_CONFIRM: topic_add(st, conversation_handle, string1); return nullptr;
    case XTYP_DISCONNECT: topic_remove(st, conversation_handle); return nullptr;
    case XTYP_REQUEST:
    // An advise request is what DdePostAdvise sets off for a link, so an update is rendered by the
    // same code as a plain request.
    case XTYP_ADVREQ: return sm_dde_srv_request(string1, string2, format);
    case XTYP_ADVSTART: return advise_start(st, format, conversation_handle, string2);
    case XTYP_ADVSTOP: return advise_stop(st, conversation_handle, string2);
    case XTYP_EXECUTE: return sm_dde_srv_execute(data);
    case XTYP_POKE: return sm_dde_srv_poke(string1, string2, data);
    case XTYP_ADVDATA:
    case XTYP_XACT_COMPLETE: return sm_dde_advise_data(type, string1, string2, conversation_handle, data, data1);
    default: return nullptr;
    }
}

int sm_dde_state_alloc(void)
{
    MW_STATE &s = mw_state();
    if (s.dde_state)
        return 0;
    // Zeroed memory is the starting state: no instance, no callback, empty lists, server on.
    s.dde_state = std::calloc(1, sizeof(DDE_STATE));
    if (!s.dde_state) {
        sm_emsg("Can not allocate memory for Dde Data!");
        return -1;
    }
    return 0;
}

int sm_dde_server_init(void)
{
    DDE_STATE *st = dde_state();
    if (!st)
        return 0;
    // Stored before the start is tried, so sm_dde_server_term reports 1 even after a failed start.
    st->callback = sm_dde_callback;
    // The filter flag holds back connects until the service name is registered below.
    if (DdeInitializeA(&st->instance, st->callback, APPCMD_FILTERINITS, 0) != DMLERR_NO_ERROR) {
        // Zero marks the library as not running; dde_string, sm_dde_post_advise and the shutdown
        // test it.
        st->instance = 0;
        return 0;
    }
    st->code_page = CP_WINANSI;
    const char *app = mw_state().app_name;
    // The service is the application's name without its directory, or "korv" when there is no name
    // or nothing is left of it.
    const char *service = app && *dde_base_name(app) ? dde_base_name(app) : "korv";
    st->service = DdeCreateStringHandleA(st->instance, service, st->code_page);
    if (st->service)
        DdeNameService(st->instance, st->service, nullptr, DNS_REGISTER);
    st->xltable_format = RegisterClipboardFormatA("XLTABLE");
    st->link_format = RegisterClipboardFormatA("Link");
    return 1;
}

int sm_dde_server_term(void)
{
    DDE_STATE *st = dde_state();
    if (!st)
        return 0;
    int started = st->callback != nullptr;
    // Each close must take the head off the list for this loop to end. It runs while the library
    // instance still exists.
    while (st->client_lists)
        sm_dde_conv_close(st->client_lists);
    if (st->instance) {
        if (st->service) {
            DdeNameService(st->instance, st->service, nullptr, DNS_UNREGISTER);
            DdeFreeStringHandle(st->instance, st->service);
        }
        DdeUninitialize(st->instance);
    }
    // Frees the conversations that got no disconnect. The head's own handle matches a record on
    // each pass, so the list shrinks every time.
    while (st->topics)
        topic_remove(st, st->topics->conversation);
    // The state goes last because the callback and topic_remove work on it until here.
    std::free(st);
    mw_state().dde_state = nullptr;
    return started;
}

void sm_dde_server_on(void)
{
    if (DDE_STATE *st = dde_state())
        st->server_off = 0;
}

void sm_dde_server_off(void)
{
    if (DDE_STATE *st = dde_state())
        st->server_off = 1;
}

int sm_dde_post_advise(const char *screen_name, const char *field_name)
{
    DDE_STATE *st = dde_state();
    if (!screen_name || !field_name || !st || !st->instance)
        return 0;
    HSZ topic = DdeCreateStringHandleA(st->instance, dde_base_name(screen_name), st->code_page);
    HSZ item = DdeCreateStringHandleA(st->instance, field_name, st->code_page);
    // Posting sends no data itself: the library calls back with an advise request for each link on
    // this topic and item.
    BOOL posted = topic && item && DdePostAdvise(st->instance, topic, item);
    // The value is dropped; reading it resets the library's error.
    if (!posted)
        DdeGetLastError(st->instance);
    if (topic)
        DdeFreeStringHandle(st->instance, topic);
    if (item)
        DdeFreeStringHandle(st->instance, item);
    return posted ? 1 : 0;
}

int sm_dde_topic_active(const char *screen_name)
{
    DDE_STATE *st = dde_state();
    if (!st || !screen_name)
        return 0;
    bool active = false;
    // A conversation counts only if it holds at least one advised item; a mere connection does not
    // make the topic active.
    for (DDE_TOPIC_CONV *t = st->topics; t && !active; t = t->next)
        active = t->items && dde_same(dde_base_name(t->topic), dde_base_name(screen_name));
    if (!active)
        return 0;
    /* The program holding the links keeps the focus it had; the engine's
       frame takes it back so that its windows can close in order. */
    HWND frame = mw_state().frame;
    HWND foreground = GetForegroundWindow();
    // The frame is activated only when the foreground window belongs to another thread.
    if (!sm_inquire(I_INXFORM) && frame && foreground &&
        GetWindowThreadProcessId(foreground, nullptr) != GetCurrentThreadId()) {
        SetActiveWindow(frame);
        SetCapture(frame);
        ReleaseCapture();
    }
    return 1;
}

} // extern "C"
