/*
 * comptr.h - a COM interface pointer released when its holder goes, and
 * COM set up for the calling thread for as long as a user needs it.
 */
#ifndef KORV_WIN32_COMPTR_H
#define KORV_WIN32_COMPTR_H

#include "win32.h"

#include <objbase.h>

template <typename T> struct Com {
    T *p = nullptr;
    Com() = default;
    Com(const Com &) = delete;
    Com &operator=(const Com &) = delete;
    ~Com()
    {
        if (p)
            p->Release();
    }
    T *operator->() const { return p; }
    T **out() { return &p; }
    explicit operator bool() const { return p != nullptr; }
};

/* A thread that already has COM in another mode can still use it: only a
   successful start is undone. */
struct ComThread {
    HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ComThread() = default;
    ComThread(const ComThread &) = delete;
    ComThread &operator=(const ComThread &) = delete;
    ~ComThread()
    {
        if (SUCCEEDED(started))
            CoUninitialize();
    }
};

#endif
