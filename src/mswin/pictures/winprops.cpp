/*
 * winprops.cpp - the three window-property atoms that tie native windows
 * to the layer's records, addressed by index.
 */
#include "mwpictures.h"

#include "mwstate.h"

namespace {

// Keeps one global atom per name in the layer's state and uses it as the key of a window property.
// The atoms must be added first: without one, or with an index outside 0 to 2, set answers FALSE
// and get and remove answer null.
const char *const ATOM_NAMES[] = {"extoff", "fncoff", "edioff"};
enum { ATOM_COUNT = 3 };

LPCSTR atom(int index)
{
    if (index < 0 || index >= ATOM_COUNT || !mw_state().atoms[index])
        return nullptr;
    return MAKEINTATOM(mw_state().atoms[index]);
}

} // namespace

extern "C" {

int sm_mw_prop_atoms_add(void)
{
    int answer = 0;
    for (int i = 0; i < ATOM_COUNT; ++i) {
        if (!mw_state().atoms[i])
            mw_state().atoms[i] = GlobalAddAtomA(ATOM_NAMES[i]);
        // One failure gives -1, but the others are still tried; a second call retries only those
        // missing.
        if (!mw_state().atoms[i])
            answer = -1;
    }
    return answer;
}

void sm_mw_prop_atoms_delete(void)
{
    for (ATOM &a : mw_state().atoms) {
        if (a)
            GlobalDeleteAtom(a);
        // Zero lets a later add create the atom again.
        a = 0;
    }
}

BOOL sm_mw_prop_set(HWND window, int index, HANDLE value)
{
    LPCSTR a = atom(index);
    return a && window ? SetPropA(window, a, value) : FALSE;
}

HANDLE sm_mw_prop_get(HWND window, int index)
{
    LPCSTR a = atom(index);
    return a && window ? GetPropA(window, a) : nullptr;
}

HANDLE sm_mw_prop_remove(HWND window, int index)
{
    LPCSTR a = atom(index);
    return a && window ? RemovePropA(window, a) : nullptr;
}

} // extern "C"
