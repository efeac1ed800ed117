/*
 * qdberrtext.cpp - the text of an engine error number, from the message
 * files; an internal error carries its detail number.
 */
#include <cctype>
#include <cstdio>
#include <cstring>

#include "qdbdriver.h"
#include "qdbstate.h"
#include "korv/messages.h"

namespace {
/* " %d" of a detail needs at most this much room with its NUL. */
constexpr int DETAIL_ROOM = 6;
} // namespace

void qdb_error_text(int error, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    const char *text = sm_msg_get(QDB_MSG_BASE + error);
    if (!text)
        text = "";
    size_t keep = std::strlen(text);
    if (keep > static_cast<size_t>(size - 1))
        keep = static_cast<size_t>(size - 1);
    std::memcpy(buffer, text, keep);
    buffer[keep] = '\0';
    int detail = qdb_state().detail;
    if (error == QDB_ERR_INTERNAL && detail && static_cast<int>(keep) + DETAIL_ROOM <= size - 1)
        std::snprintf(buffer + keep, static_cast<size_t>(size) - keep, " %d", detail);
    const char *about = qdb_error_about(error);
    keep = std::strlen(buffer);
    if (*about && static_cast<int>(keep) + 2 < size) {
        std::snprintf(buffer + keep, static_cast<size_t>(size) - keep, " %s", about);
        /* a new sentence after the message's full stop */
        if (keep > 0 && buffer[keep - 1] == '.')
            buffer[keep + 1] = static_cast<char>(std::toupper(static_cast<unsigned char>(buffer[keep + 1])));
    }
}
