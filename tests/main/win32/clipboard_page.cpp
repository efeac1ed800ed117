/*
 * clipboard_page.cpp - what the end-to-end test reads of a page copied
 * to the clipboard, through Win32 from a process of its own: the formats
 * on the clipboard, and of a metafile picture its mapping mode, its
 * extents and the texts its records draw, one line each:
 *
 *   format <number>
 *   metafilepict <mapping mode> <x extent> <y extent>
 *   text <text>
 *
 *   clipboard_page.exe          what the clipboard holds
 *   clipboard_page.exe --empty  empties it first (a test's clean start)
 */
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int CALLBACK record(HDC, HANDLETABLE *, METARECORD *r, int, LPARAM)
{
    const char *text = nullptr;
    size_t length = 0;
    if (r->rdFunction == META_TEXTOUT) {
        length = r->rdParm[0];
        text = reinterpret_cast<const char *>(&r->rdParm[1]);
    } else if (r->rdFunction == META_EXTTEXTOUT) {
        length = r->rdParm[2];
        text = reinterpret_cast<const char *>(&r->rdParm[4 + ((r->rdParm[3] & ETO_CLIPPED) ? 4 : 0)]);
    }
    if (text)
        std::printf("text %s\n", std::string(text, length).c_str());
    return 1;
}

/* The clipboard is another process's for a moment while it is written. */
bool open_clipboard()
{
    for (int i = 0; i < 50; ++i) {
        if (OpenClipboard(nullptr))
            return true;
        Sleep(100);
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (!open_clipboard()) {
        std::fprintf(stderr, "the clipboard could not be opened: error %lu\n", GetLastError());
        return 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "--empty") == 0) {
        bool emptied = EmptyClipboard() != 0;
        CloseClipboard();
        return emptied ? 0 : 1;
    }
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f))
        std::printf("format %u\n", f);
    if (HANDLE block = GetClipboardData(CF_METAFILEPICT)) {
        if (auto *p = static_cast<METAFILEPICT *>(GlobalLock(block))) {
            std::printf("metafilepict %ld %ld %ld\n", p->mm, p->xExt, p->yExt);
            HDC screen = GetDC(nullptr);
            EnumMetaFile(screen, p->hMF, record, 0);
            ReleaseDC(nullptr, screen);
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return 0;
}
