/*
 * shellfolder.cpp - the shell's folder browser.
 */
#include "shellfolder.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shlobj.h>

#include <cstdlib>

// Runs the shell's folder browser and turns the chosen item list into a malloc'd path, which the
// caller must free.
enum { PATH_BLOCK = MAX_PATH + 1 };

char *mw_shell_folder_pick(HWND owner, const char *title)
{
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    if (title && *title)
        info.lpszTitle = title;
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (!chosen)
        return nullptr;
    auto *block = static_cast<char *>(std::calloc(PATH_BLOCK, 1));
    if (block && !SHGetPathFromIDListA(chosen, block)) {
        std::free(block);
        block = nullptr;
    }
    // The shell allocated the item list, so it is released through CoTaskMemFree whether or not a
    // path was made.
    CoTaskMemFree(chosen);
    return block;
}
