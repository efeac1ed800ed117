/*
 * comtext_fuzz.cpp - fuzz target: any bytes (up to the first NUL) as a
 * member path walked segment by segment, as a create text and as a call
 * text, with a COM service that answers every operation. The arguments are
 * evaluated by the real calculator.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "comcall.h"
#include "compath.h"
#include "korv/com.h"
#include "korv/qpl/qplinstall.h"

namespace {
char answer[] = "1";
int service(int operation, COM_CALL *call)
{
    if (operation == COM_OP_CREATE_NAME || operation == COM_OP_CREATE_CLSID)
        call->objid = 1;
    if (operation == COM_OP_CALL || operation == COM_OP_GET)
        call->value = answer;
    if (operation == COM_OP_ERROR_TEXT)
        call->value[0] = 0;
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = [] {
        qpl_install();
        com_service_set(service);
        sm_com_quiet_set(1);
        return true;
    }();
    (void)ready;
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str();
    const char *p = text.c_str();
    for (int segments = 0; segments < 64; ++segments) {
        COM_SEGMENT seg;
        if (com_segment_parse(&p, "1, 'a')", seg) != 0)
            break;
        com_segment_free(seg);
        if (*p != '.')
            break;
        ++p;
    }
    sm_com_obj_create(text.c_str());
    sm_com_call(text.c_str());
    return 0;
}
