/*
 * volibtext.cpp - texts of the library layer: the error text built from the
 * message files, the library's file name, the listing line, the
 * configuration-management text and the registered name.
 */
#include <cstdio>
#include <cstring>

#include "korv/foundation/fcells.h"
#include "korv/foundation/records.h"
#include "korv/foundation/invariant.h"
#include "korv/foundation/smmem.h"
#include "volib.h"

using namespace libmsg;

namespace {
// Gives an empty text for a missing message, so the result can go straight into a format.
const char *message(int number) { return msg_text_or(number, ""); }

// Codes without a case of their own share the default message.
int detail_message(int code)
{
    switch (code) {
    case LIBE_SYSTEM: return SM_LIB_LERR_FILE;
    case LIBE_NOTLIB: return SM_LIB_LERR_NOTLIB;
    case LIBE_VERSION: return SM_LIB_LERR_BADVERS;
    case LIBE_FORMAT: return SM_LIB_LERR_FORMAT;
    case LIBE_NOMEM: return SM_MALLOC;
    case LIBE_LOCK: return SM_LIB_LERR_LOCK;
    case LIBE_RESERVED: return SM_LIB_LERR_RESERVED;
    case LIBE_READONLY: return SM_LIB_LERR_READONLY;
    case LIBE_NOENTRY: return SM_LIB_LERR_NOENTRY;
    case LIBE_BUSY: return SM_LIB_LERR_BUSY;
    case LIBE_ROVERS: return SM_LIB_LERR_ROVERS;
    case LIBE_BADCM: return SM_LIB_LERR_BADCM;
    case LIBE_NEW: return SM_LIB_LERR_NEW;
    case LIBE_CANCEL: return SM_LIB_LERR_CANCEL;
    default: return SM_LIB_LERR_DEFAULT;
    }
}

/* Into buffer (VOLIB_INFO_SIZE bytes) or, without one, new memory. */
char *deliver(const char *text, char *buffer, size_t size)
{
    // Without a buffer the caller owns the copy, and gets null when memory runs out.
    if (!buffer)
        return sm_strdup(text);
    std::snprintf(buffer, size, "%s", text);
    return buffer;
}

// out needs VOFILE_NAME_SIZE bytes. A library without a stream and a stream without a name get
// different placeholders.
void file_name(QLIB *lib, char *out)
{
    if (!lib->stream) {
        std::strcpy(out, "(No File)");
        return;
    }
    if (!vofile_name(lib->stream, 0, out) || !out[0])
        std::strcpy(out, "(LIBNAME)");
}
} // namespace

// Builds heading, detail, system error number and full stop. Code 0 gives just the heading and the
// stop; LIBE_SYSTEM with value 2 gives "heading -> detail (errno=2).".
char *volib_error_text(const LIB_ERROR *error, char *buffer)
{
    int code = error->code;
    int heading = code == 0 ? SM_LIB_NO_ERR : code < 100 ? SM_LIB_FATAL_ERR : SM_LIB_REC_ERR;
    char text[VOLIB_ERROR_TEXT_SIZE];
    // snprintf returns the length it wanted, which can exceed the buffer. The later pieces are
    // therefore added only while n still lies inside it.
    int n = std::snprintf(text, sizeof text, "%s", message(heading));
    if (code != 0 && n >= 0 && static_cast<size_t>(n) < sizeof text)
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), " -> %s", message(detail_message(code)));
    if ((code == LIBE_SYSTEM || code == LIBE_VERSION) && error->value != 0 && n >= 0 &&
        static_cast<size_t>(n) < sizeof text)
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), " (errno=%d)", static_cast<int>(error->value));
    // One byte stricter than the tests above, because the full stop needs room beside the
    // terminating NUL.
    if (n >= 0 && static_cast<size_t>(n) < sizeof text - 1)
        std::strcat(text, ".");
    return deliver(text, buffer, VOLIB_ERROR_TEXT_SIZE);
}

// buffer is output for the questions but input for LIBI_SET_NAME. An unknown what gives null.
char *volib_info(QLIB *lib, int what, char *buffer)
{
    KORV_ASSERT(lib && lib->magic == QLIB_MAGIC);
    char name[VOFILE_NAME_SIZE];
    char text[VOLIB_INFO_SIZE];
    switch (what) {
    case LIBI_FILE_NAME:
        file_name(lib, name);
        return deliver(name, buffer, VOLIB_INFO_SIZE);
    case LIBI_DESCRIPTION: {
        // Stays zero when there is no stream or the header cannot be read, so both versions then
        // show as 0.00.
        FILE_HEADER fh{};
        if (lib->stream) {
            // Reading the header moves the stream, so its position is noted here and restored
            // afterwards.
            int32_t at = vofile_seek(lib->stream, 0, 1);
            vofile_seek(lib->stream, 0, 0);
            if (file_header_read(lib->stream, &fh) != 0)
                fh = FILE_HEADER{};
            vofile_seek(lib->stream, at < 0 ? 0 : at, 0);
        }
        file_name(lib, name);
        // Both versions keep the major number in the high byte and the minor in the low one,
        // printed in decimal: 0x0512 shows as 5.18.
        int n = std::snprintf(text, sizeof text, "%2d: Korvimund Ver %d.%02d Lib Ver %d.%02d - %s", lib->number,
                              (fh.version >> 8) & 0xFF, fh.version & 0xFF, (fh.extra >> 8) & 0xFF, fh.extra & 0xFF,
                              name);
        auto add = [&](const char *s) {
            if (n >= 0 && static_cast<size_t>(n) < sizeof text)
                n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%s", s);
        };
        // The mark in the file header takes precedence over the way the stream was opened, so one
        // read-only note appears at most.
        if (fh.subkind == 3)
            add(", Marked Read Only");
        else if (lib->stream && !(vofile_mode(lib->stream) & VOM_WRITE))
            add(", Opened Read Only");
        if (fh.subkind == 4)
            add(", Using Ext. Locks");
        if (!lib->stream)
            add(", Detached");
        if (lib->error.code)
            add(", Error Blocked");
        return deliver(text, buffer, VOLIB_INFO_SIZE);
    }
    case LIBI_CM_TEXT: {
        char cm[LIB_CM_TEXT_MAX + 1] = "";
        // The text is read under a read lock after a sync. The lock is popped whether or not that
        // worked, and a failure gives an empty text instead of an error.
        if (lib->stream && !lib->error.code && volib_lock(lib, VOLIB_HERE, LOCK_READ) == 0) {
            if (lib->ops->sync(lib) != 0 || lib->ops->cm_text(lib, 0, cm, sizeof cm) < 0)
                cm[0] = '\0';
            volib_lock(lib, VOLIB_HERE, LOCK_POP);
        }
        return deliver(cm, buffer, VOLIB_INFO_SIZE);
    }
    case LIBI_SET_NAME: {
        // The copy is made before the old name is freed, so running out of memory leaves the old
        // name in place. A null buffer removes the name.
        char *copy = buffer ? sm_strdup(buffer) : nullptr;
        if (buffer && !copy) {
            volib_error_at(lib, LIBE_NOMEM, VOLIB_HERE, 0);
            return nullptr;
        }
        sm_ffree(lib->name);
        lib->name = copy;
        return buffer;
    }
    case LIBI_NAME: return deliver(lib->name ? lib->name : "", buffer, VOLIB_INFO_SIZE);
    default: return nullptr;
    }
}
