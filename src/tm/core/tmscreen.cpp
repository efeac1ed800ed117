/*
 * tmscreen.cpp - the default transaction name of a screen and the lookup
 * of a screen's transactions.
 */
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "korv/model/modelstate.h"
#include "korv/tm/tm.h"
#include "tmcore.h"

char *tm_default_tran_name(char *buffer, SCREEN_REC *screen, int size)
{
    if (!buffer || size <= 0)
        return buffer;
    buffer[0] = '\0';
    if (!screen)
        return buffer;
    std::string name = screen->name ? screen->name : "";
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    std::string text = std::to_string(static_cast<long>(screen->screen_id)) + "_" + name;
    if (text.size() > static_cast<size_t>(size - 1))
        text.resize(static_cast<size_t>(size - 1));
    for (char &c : text)
        if (std::isspace(static_cast<unsigned char>(c)))
            c = '_';
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

char *tm_screen_tran_name(SCREEN_REC *screen)
{
    static char name[TM_NAME_SIZE];
    return tm_default_tran_name(name, screen, TM_NAME_SIZE);
}

int tm_screen_transaction(char *name_buffer)
{
    if (!name_buffer)
        return 0;
    if (name_buffer[0] && sm_tm_find_transaction(name_buffer))
        return 1;
    SCREEN_REC *s = model().current_screen;
    for (TM_TRANSACTION *t = tm_state().list; s && t; t = t->next) {
        if (t->screen == s) {
            std::memcpy(name_buffer, t->name, TM_NAME_SIZE);
            return 1;
        }
    }
    name_buffer[0] = '\0';
    return 0;
}
