/*
 * comstatus.cpp - the COM service cell and the COM status: the outcome of
 * the last COM or ActiveX operation, its message, and how a failure reaches
 * the user (the on-error function, the external-object error handler, or a
 * message).
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "comcall.h"
#include "korv/com.h"
#include "korv/emsg.h"
#include "korv/integration/comstart.h"
#include "korv/foundation/smmem.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/model/extobj.h"
#include "korv/qpl.h"
#include "korv/qpl/extobj.h"
#include "korv/qpl/fnbridge.h"

namespace {
enum { SM_COM_ERR_MESSAGE = 33138 };
constexpr char FALLBACK_FORMAT[] = "%%NCOM status return  0x%x%%N%s";

// One instance is shared by all the functions here. Both texts are heap copies owned by it and
// freed when replaced, so a pointer from sm_com_result_msg holds only until the stored message
// changes.
struct ComStatus {
    com_service_fn service = nullptr; /* the COM service cell */
    int32_t last = 0;                 /* HRESULT of the last operation, -1 without COM */
    char *message = nullptr;          /* owned copy of its text, or null */
    char *onerror = nullptr;          /* owned on-error function name, or null */
    int quiet = 0;                    /* failures recorded but not reported */
};
ComStatus &com_state()
{
    static ComStatus state;
    return state;
}

char *copy_of(const char *text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(sm_fmalloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

/* "name status `0xstatus` `message`" in at most 512 bytes with its NUL. */
std::string onerror_line(const char *name, int32_t status, const char *message)
{
    // The status appears twice, signed and in hexadecimal: -2147024809 gives "name -2147024809
    // `0x80070057` `".
    char head[COM_ERROR_TEXT_SIZE];
    std::snprintf(head, sizeof head, "%s %d `0x%x` `", name, status, static_cast<unsigned>(status));
    std::string line(head);
    // Two bytes are kept back, one for the closing back quote and one for the NUL, so a long
    // message is cut rather than the quote lost.
    const size_t room = COM_ERROR_TEXT_SIZE - 2;
    for (const char *p = message ? message : ""; *p && line.size() < room; ++p)
        line.push_back(*p);
    line.push_back('`');
    return line;
}

void report(int32_t status, const char *message)
{
    ComStatus &s = com_state();
    if (s.onerror) {
        // The line holds its own copy of the name, so the handler may replace or clear the
        // on-error function while it runs.
        std::string line = onerror_line(s.onerror, status, message);
        FNC_ENTRY *entry = installed_func_lookup(CT_CONTROL, line.c_str());
        if (!entry)
            return;
        if (entry->kind == 0 && entry->func) {
            installed_func_call(CT_CONTROL, entry, 0, const_cast<char *>(line.c_str()));
        } else if (sm_qplcall(line.c_str()) == -1) {
            // After an answer of -1 the name is dropped, so later failures go on to
            // obj_onerror_call and then to the message; this one ends here.
            sm_ffree(s.onerror);
            s.onerror = nullptr;
        }
        return;
    }
    if (obj_onerror_call(COMPONENT_COM, status, message) != 0)
        return;
    const char *format = sm_msg_get(SM_COM_ERR_MESSAGE);
    char text[COM_ERROR_TEXT_SIZE + 64];
    std::snprintf(text, sizeof text, format && *format ? format : FALLBACK_FORMAT, static_cast<unsigned>(status),
                  message ? message : "");
    sm_qui_msg(text);
}
} // namespace

com_service_fn com_service() { return com_state().service; }
void com_service_set(com_service_fn service) { com_state().service = service; }

void com_close_down()
{
    if (com_service_fn service = com_state().service) {
        COM_CALL call{};
        service(COM_OP_END, &call);
    }
}

void sm_com_status_set(int32_t status) { sm_com_status_report(status, nullptr); }

void sm_com_status_report(int32_t status, const char *text)
{
    ComStatus &s = com_state();
    // A success after a success whose text is already stored changes nothing, so the service is
    // not asked for the same text again. The first success still passes, as message is null then.
    if (status == 0 && s.last == 0 && s.message)
        return;
    // Recorded before report runs, so a handler that asks sm_com_result sees this failure. text
    // must not point at the stored message, which is freed before the copy is made.
    s.last = status;
    sm_ffree(s.message);
    s.message = nullptr;
    char buffer[COM_ERROR_TEXT_SIZE];
    if (!text && s.service) {
        COM_CALL call{};
        buffer[0] = 0;
        call.value = buffer;
        call.objid = status;
        s.service(COM_OP_ERROR_TEXT, &call);
        text = buffer;
    }
    s.message = copy_of(text);
    // Success codes, which are zero or positive, are recorded without a report; so are failures
    // under quiet or while I_INXFORM holds.
    if (status >= 0 || s.quiet || sm_inquire(I_INXFORM))
        return;
    report(status, s.message);
}

void com_status_reset()
{
    ComStatus &s = com_state();
    sm_ffree(s.message);
    sm_ffree(s.onerror);
    // The service cell outlives the reset; status, message, on-error name and quiet go back to
    // their defaults.
    com_service_fn service = s.service;
    s = ComStatus{};
    s.service = service;
}

extern "C" int sm_com_result(void) { return com_state().last; }
extern "C" int sm_ax_result(void) { return com_state().last; }
extern "C" char *sm_com_result_msg(void) { return com_state().message; }

extern "C" void sm_com_onerror(const char *name)
{
    ComStatus &s = com_state();
    sm_ffree(s.onerror);
    s.onerror = name && *name ? copy_of(name) : nullptr;
}

extern "C" int sm_com_quiet_set(int flag)
{
    com_state().quiet = flag;
    return flag;
}
