/*
 * testagent.cpp - a test tool's agent library of our own, loaded by the
 * engine as "assist.dll" in the agent tests. It keeps what the engine
 * registers and calls the registered functions on a window for the test
 * (KorvAgentLog, KorvAgentCall). Built a second time without
 * QAP_ReturnNull, as an agent the engine must refuse.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Arg {
    unsigned char head[8];
    union {
        int integer;
        const char *text;
        double real;
    } value;
};
struct Call {
    HWND window;
    void *second;
    void *third;
    Arg *args;
};
using engine_fn = int (*)(Call *);

struct Registered {
    std::string cls, name;
    engine_fn fn;
    int result;
    std::vector<int> types;
};
std::vector<Registered> registered;
std::string log_text, answer;

} // namespace

extern "C" {

__declspec(dllexport) int QAP_InitializeV(int version)
{
    log_text += "init " + std::to_string(version) + "\n";
    return 1;
}
__declspec(dllexport) void QAP_Terminate() { log_text += "term\n"; }
__declspec(dllexport) int QAP_RegisterClassFun(const char *cls, const char *name, engine_fn fn, int result, int count, ...)
{
    Registered r{cls, name, fn, result, {}};
    va_list ap;
    va_start(ap, count);
    for (int i = 0; i < count; ++i)
        r.types.push_back(va_arg(ap, int));
    va_end(ap);
    std::string line = "reg " + r.cls + " " + r.name + " " + std::to_string(result);
    for (int t : r.types)
        line += " " + std::to_string(t);
    log_text += line + "\n";
    registered.push_back(r);
    return 1;
}
__declspec(dllexport) int QAP_RouteAllClassFun(const char *cls)
{
    log_text += std::string("route ") + cls + "\n";
    return 1;
}
#ifndef KORV_AGENT_PARTIAL
__declspec(dllexport) int QAP_ReturnNull(int) { return 0; }
#endif
__declspec(dllexport) int QAP_ReturnBoolean(int, int) { return 0; }
__declspec(dllexport) int QAP_ReturnInteger(int tag, int value)
{
    answer = "int " + std::to_string(value) + (tag == 16 ? "" : " tag?");
    return 7;
}
__declspec(dllexport) int QAP_ReturnReal(int tag, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "real %g%s", value, tag == 16 ? "" : " tag?");
    answer = text;
    return 8;
}
__declspec(dllexport) int QAP_ReturnString(int tag, const char *value)
{
    answer += std::string(answer.empty() ? "text " : ",") + (value ? value : "(null)") + (tag == 16 ? "" : " tag?");
    return 9;
}
__declspec(dllexport) int QAP_ReturnListOpen(int) { answer = "list "; return 10; }
__declspec(dllexport) int QAP_ReturnListClose(int) { return 11; }

/* What the engine registered, one line each. */
__declspec(dllexport) const char *KorvAgentLog() { return log_text.c_str(); }

/* Calls a registered function on a window with up to three arguments
   given as texts; its answer as text ("none" when not registered). */
__declspec(dllexport) const char *KorvAgentCall(const char *cls, const char *name, HWND window, const char *a0,
                                                const char *a1, const char *a2)
{
    for (const Registered &r : registered) {
        if (r.cls != cls || r.name != name)
            continue;
        const char *texts[] = {a0, a1, a2};
        Arg args[3] = {};
        for (size_t i = 0; i < r.types.size() && i < 3; ++i) {
            const char *t = texts[i] ? texts[i] : "";
            if (r.types[i] == 273)
                args[i].value.integer = std::atoi(t);
            else if (r.types[i] == 274)
                args[i].value.real = std::atof(t);
            else
                args[i].value.text = t;
        }
        Call call{window, nullptr, nullptr, args};
        answer.clear();
        int rc = r.fn(&call);
        answer += " rc " + std::to_string(rc);
        return answer.c_str();
    }
    return "none";
}

} // extern "C"
