/*
 * ddepeer.cpp - a small DDEML program of our own, the engine's peer in
 * the DDE tests, run as a second process.
 *
 *   korv_dde_peer client <out> <service> <topic> step...
 *     runs each step in a conversation of its own, one line each into <out>:
 *       req:ITEM      text request        -> "req ITEM <hex>" or "req ITEM none"
 *       xl:ITEM       "XLTABLE" request   -> "xl ITEM <hex>" or "xl ITEM none"
 *       poke:ITEM=V   poke of V           -> "poke ITEM ack" or "poke ITEM nack"
 *       exec:TEXT     execute             -> "exec ack" or "exec nack"
 *       advise:ITEM   hot advise loop; the first data that arrives within
 *                     20 s                -> "advise ITEM <hex>" or "advise ITEM none"
 *       badadvise:ITEM advise in a third format -> "badadvise ITEM ack|nack"
 *     V and TEXT take \t, \r, \n and \\ escapes. A refused connect writes
 *     "connect refused" and ends with 2.
 *
 *   korv_dde_peer clip <out> [TEXT]
 *     with TEXT puts it on the clipboard as CF_TEXT; else writes what the
 *     clipboard holds: "text <hex>" and "link <hex>" (the "Link" format)
 *     or "none" for each.
 *
 *   korv_dde_peer drop <out> X Y TEXT [ctrl]
 *     drags TEXT with OLE onto the screen point (X, Y) and drops it there
 *     (droppeer.cpp).
 *
 *   korv_dde_peer server <out> <service> <topic> ITEM=V...
 *     serves the items of one topic: requests and advise links in
 *     CF_TEXT; writes "ready" once its service is registered, then one
 *     line per poke ("poke ITEM V") and execute ("exec TEXT"). The execute
 *     "set:ITEM=V" changes an item and tells its advise links; "quit" ends
 *     the program (so does a minute without it).
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <ddeml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "droppeer.h"

namespace {

DWORD g_instance = 0;
FILE *g_out = nullptr;
std::map<std::string, std::string> g_items;
std::string g_topic;
HSZ g_service = nullptr;
bool g_quit = false;
std::string g_advised;
bool g_advise_came = false;

std::string unescape(const char *text);
void pump_for(DWORD ms, const bool &done);

std::string text_of(HSZ h)
{
    char buffer[256] = "";
    DdeQueryStringA(g_instance, h, buffer, sizeof buffer, CP_WINANSI);
    return buffer;
}

std::string data_text(HDDEDATA data)
{
    DWORD n = 0;
    BYTE *p = data ? DdeAccessData(data, &n) : nullptr;
    std::string text = p ? std::string(reinterpret_cast<char *>(p), strnlen(reinterpret_cast<char *>(p), n)) : "";
    if (p)
        DdeUnaccessData(data);
    return text;
}

void said(const std::string &line)
{
    std::fprintf(g_out, "%s\n", line.c_str());
    std::fflush(g_out);
}

HDDEDATA CALLBACK server_callback(UINT type, UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA data, ULONG_PTR,
                                  ULONG_PTR)
{
    switch (type) {
    case XTYP_CONNECT: return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(_stricmp(text_of(topic).c_str(), g_topic.c_str()) == 0));
    case XTYP_ADVSTART: return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(format == CF_TEXT && g_items.count(text_of(item))));
    case XTYP_REQUEST:
    case XTYP_ADVREQ: {
        auto it = g_items.find(text_of(item));
        if (format != CF_TEXT || it == g_items.end())
            return nullptr;
        std::string reply = it->second;
        return DdeCreateDataHandle(g_instance, reinterpret_cast<BYTE *>(reply.data()), static_cast<DWORD>(reply.size() + 1), 0,
                                   item, CF_TEXT, 0);
    }
    case XTYP_POKE: {
        std::string name = text_of(item), value = data_text(data);
        g_items[name] = value;
        said("poke " + name + " " + value);
        return reinterpret_cast<HDDEDATA>(DDE_FACK);
    }
    case XTYP_EXECUTE: {
        std::string text = data_text(data);
        said("exec " + text);
        if (text == "quit") {
            g_quit = true;
        } else if (text.rfind("set:", 0) == 0) {
            size_t eq = text.find('=');
            std::string name = text.substr(4, eq - 4);
            g_items[name] = eq == std::string::npos ? "" : text.substr(eq + 1);
            HSZ t = DdeCreateStringHandleA(g_instance, g_topic.c_str(), CP_WINANSI);
            HSZ i = DdeCreateStringHandleA(g_instance, name.c_str(), CP_WINANSI);
            DdePostAdvise(g_instance, t, i);
            DdeFreeStringHandle(g_instance, t);
            DdeFreeStringHandle(g_instance, i);
        }
        return reinterpret_cast<HDDEDATA>(DDE_FACK);
    }
    default: return nullptr;
    }
}

int serve(char **argv, int argc)
{
    g_topic = argv[4];
    for (int i = 5; i < argc; ++i) {
        std::string pair = argv[i];
        size_t eq = pair.find('=');
        g_items[pair.substr(0, eq)] = eq == std::string::npos ? "" : unescape(pair.substr(eq + 1).c_str());
    }
    if (DdeInitializeA(&g_instance, server_callback, APPCLASS_STANDARD | CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS,
                       0) != DMLERR_NO_ERROR)
        return 1;
    g_service = DdeCreateStringHandleA(g_instance, argv[3], CP_WINANSI);
    DdeNameService(g_instance, g_service, nullptr, DNS_REGISTER);
    said("ready");
    pump_for(60000, g_quit);
    DdeNameService(g_instance, g_service, nullptr, DNS_UNREGISTER);
    DdeFreeStringHandle(g_instance, g_service);
    DdeUninitialize(g_instance);
    return 0;
}

HDDEDATA CALLBACK callback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR)
{
    if (type == XTYP_ADVDATA) {
        DWORD n = 0;
        BYTE *p = data ? DdeAccessData(data, &n) : nullptr;
        if (p) {
            g_advised.assign(reinterpret_cast<char *>(p), n);
            DdeUnaccessData(data);
        }
        g_advise_came = true;
        return reinterpret_cast<HDDEDATA>(DDE_FACK);
    }
    return nullptr;
}

std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string unescape(const char *text)
{
    std::string out;
    for (const char *p = text; *p; ++p) {
        if (*p != '\\' || !p[1]) {
            out += *p;
            continue;
        }
        ++p;
        out += *p == 't' ? '\t' : *p == 'r' ? '\r' : *p == 'n' ? '\n' : *p;
    }
    return out;
}

HSZ string(const std::string &text) { return DdeCreateStringHandleA(g_instance, text.c_str(), CP_WINANSI); }

/* An item's string handle, kept for the program's life. */
HSZ item_handle(const std::string &item)
{
    static std::map<std::string, HSZ> kept;
    HSZ &h = kept[item];
    if (!h)
        h = string(item);
    return h;
}

void pump_for(DWORD ms, const bool &done)
{
    DWORD end = GetTickCount() + ms;
    MSG m;
    while (!done && static_cast<LONG>(end - GetTickCount()) > 0) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        if (!done)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

std::string request(HCONV c, const std::string &item, UINT format)
{
    HDDEDATA d = DdeClientTransaction(nullptr, 0, c, item_handle(item), format, XTYP_REQUEST, 5000, nullptr);
    if (!d) {
        UINT e = DdeGetLastError(g_instance);
        return e == DMLERR_NOTPROCESSED ? "none" : "error " + std::to_string(e);
    }
    DWORD n = 0;
    BYTE *p = DdeAccessData(d, &n);
    std::string bytes(reinterpret_cast<char *>(p), n);
    DdeUnaccessData(d);
    DdeFreeDataHandle(d);
    return hex(bytes);
}

std::string step(HCONV c, const std::string &s)
{
    size_t colon = s.find(':');
    std::string verb = s.substr(0, colon), rest = colon == std::string::npos ? "" : s.substr(colon + 1);
    if (verb == "req")
        return "req " + rest + " " + request(c, rest, CF_TEXT);
    if (verb == "xl")
        return "xl " + rest + " " + request(c, rest, RegisterClipboardFormatA("XLTABLE"));
    if (verb == "poke") {
        size_t eq = rest.find('=');
        std::string item = rest.substr(0, eq), value = unescape(rest.substr(eq + 1).c_str());
        HSZ h = string(item);
        DWORD result = 0;
        HDDEDATA ok = DdeClientTransaction(reinterpret_cast<BYTE *>(value.data()), static_cast<DWORD>(value.size() + 1), c,
                                           h, CF_TEXT, XTYP_POKE, 5000, &result);
        DdeFreeStringHandle(g_instance, h);
        return "poke " + item + (ok ? " ack" : " nack");
    }
    if (verb == "exec") {
        std::string text = unescape(rest.c_str());
        HDDEDATA ok = DdeClientTransaction(reinterpret_cast<BYTE *>(text.data()), static_cast<DWORD>(text.size() + 1), c,
                                           nullptr, CF_TEXT, XTYP_EXECUTE, 5000, nullptr);
        return std::string("exec") + (ok ? " ack" : " nack");
    }
    if (verb == "advise" || verb == "badadvise") {
        HSZ h = string(rest);
        UINT format = verb == "advise" ? CF_TEXT : CF_BITMAP;
        HDDEDATA ok = DdeClientTransaction(nullptr, 0, c, h, format, XTYP_ADVSTART, 5000, nullptr);
        if (verb == "badadvise") {
            DdeFreeStringHandle(g_instance, h);
            return "badadvise " + rest + (ok ? " ack" : " nack");
        }
        std::string line = "advise " + rest + " none";
        if (ok) {
            g_advise_came = false;
            pump_for(20000, g_advise_came);
            if (g_advise_came)
                line = "advise " + rest + " " + hex(g_advised);
            DdeClientTransaction(nullptr, 0, c, h, CF_TEXT, XTYP_ADVSTOP, 5000, nullptr);
        }
        DdeFreeStringHandle(g_instance, h);
        return line;
    }
    return "unknown " + s;
}

/* One clipboard format as bytes in hex, or "none". */
std::string clip_format(UINT format)
{
    HANDLE h = GetClipboardData(format);
    const char *p = h ? static_cast<const char *>(GlobalLock(h)) : nullptr;
    if (!p)
        return "none";
    std::string bytes(p, GlobalSize(h));
    GlobalUnlock(h);
    if (format == CF_TEXT)
        bytes.resize(strnlen(bytes.c_str(), bytes.size()));
    else if (bytes.size() > 2 && bytes.find(std::string(2, '\0')) != std::string::npos)
        bytes.resize(bytes.find(std::string(2, '\0')) + 2);
    return hex(bytes);
}

int clip(const char *path, const char *text)
{
    FILE *out = std::fopen(path, "w");
    if (!out)
        return 1;
    int rc = 0;
    for (int tries = 0; !OpenClipboard(nullptr); ++tries) {
        if (tries == 50) {
            std::fputs("busy\n", out);
            std::fclose(out);
            return 2;
        }
        Sleep(100);
    }
    if (text) {
        EmptyClipboard();
        std::string t = unescape(text);
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, t.size() + 1);
        std::memcpy(GlobalLock(g), t.c_str(), t.size() + 1);
        GlobalUnlock(g);
        rc = SetClipboardData(CF_TEXT, g) ? 0 : 2;
        std::fputs(rc ? "refused\n" : "put\n", out);
    } else {
        std::fprintf(out, "text %s\nlink %s\n", clip_format(CF_TEXT).c_str(),
                     clip_format(RegisterClipboardFormatA("Link")).c_str());
    }
    CloseClipboard();
    std::fclose(out);
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "clip") == 0)
        return clip(argv[2], argc > 3 ? argv[3] : nullptr);
    if (argc >= 6 && std::strcmp(argv[1], "drop") == 0)
        return peer_drop(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), unescape(argv[5]),
                         argc > 6 && std::strcmp(argv[6], "ctrl") == 0);
    if (argc < 5)
        return 1;
    FILE *out = std::fopen(argv[2], "w");
    if (!out)
        return 1;
    if (std::strcmp(argv[1], "server") == 0) {
        g_out = out;
        int rc = serve(argv, argc);
        std::fclose(out);
        return rc;
    }
    if (std::strcmp(argv[1], "client") != 0)
        return 1;
    if (DdeInitializeA(&g_instance, callback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
        return 1;
    HSZ service = string(argv[3]), topic = string(argv[4]);
    int rc = 0;
    /* A conversation per step: Wine's client mixes up the replies of a
       second request on one conversation. */
    for (int i = 5; i < argc && rc == 0; ++i) {
        HCONV c = DdeConnect(g_instance, service, topic, nullptr);
        if (!c) {
            std::fputs("connect refused\n", out);
            rc = 2;
            break;
        }
        std::fprintf(out, "%s\n", step(c, argv[i]).c_str());
        std::fflush(out);
        DdeDisconnect(c);
    }
    DdeFreeStringHandle(g_instance, service);
    DdeFreeStringHandle(g_instance, topic);
    DdeUninitialize(g_instance);
    std::fclose(out);
    return rc;
}
