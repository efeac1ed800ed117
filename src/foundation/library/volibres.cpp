/*
 * volibres.cpp - reservations of library members and batches of releases,
 * the status of a member (asked of configuration management when it is
 * active), and the configuration-management object of a library.
 */
#include "volibres.h"

#include <cstring>

#include "cfgmgtint.h"
#include "korv/foundation/invariant.h"
#include "korv/foundation/smmem.h"

namespace {
void check(QLIB *lib) { KORV_ASSERT(lib && lib->magic == QLIB_MAGIC && lib->stream); }

// Pairs with end(). On failure no lock is held, so callers return without calling end().
int begin(QLIB *lib, int request)
{
    check(lib);
    return volib_lock_synced(lib, VOLIB_HERE, request);
}

void end(QLIB *lib) { volib_lock(lib, VOLIB_HERE, LOCK_POP); }

int fail(QLIB *lib, int code)
{
    volib_error_at(lib, code, VOLIB_HERE, 0);
    return -1;
}

// Worked out from the driver's capabilities and the off switch at each call; LIBF_CM_ACTIVE is a
// separate flag, and volib_batch_end tests both.
bool cm_active(QLIB *lib) { return (lib->ops->caps(lib) & DRV_CAP_CM_TEXT) && !(lib->flags & LIBF_CM_OFF); }

const char *user_or_null(QLIB *lib) { return lib->user[0] ? lib->user : nullptr; }

// Adapter with a void pointer, stored in lib->cm_free so that the object can be released without
// knowledge of its type.
void free_cm(void *cm) { cm_free(static_cast<CM *>(cm)); }

// Clearing the pointer makes the next volib_cm call load the object afresh from the library's
// text.
void drop_cm(QLIB *lib)
{
    if (lib->cm && lib->cm_free)
        lib->cm_free(lib->cm);
    lib->cm = nullptr;
}

// Starts at 1 because slot 0 holds the batch option as a plain integer, which must not be passed
// to sm_ffree; the names after it are owned copies.
void free_batch(PTRVEC *b)
{
    for (int i = 1; i < ptrvec_count(b); ++i)
        sm_ffree(ptrvec_get(b, i));
    ptrvec_free(b);
    sm_ffree(b);
}

// Turns a configuration-management result into the library's convention: 0 is success, 1 is
// recorded as LIBE_CANCEL and other values as LIBE_BADCM.
int cm_result(QLIB *lib, int r)
{
    if (r == 0)
        return 0;
    return fail(lib, r == 1 ? LIBE_CANCEL : LIBE_BADCM);
}
} // namespace

/* ---- status ---- */

int volib_member_status(QLIB *lib, LIB_ENTRY *e, int *not_known)
{
    // The caller must hold a write lock when configuration management is active, because the
    // answer is written back into the entry.
    check(lib);
    if (not_known)
        *not_known = (e->flags & LIBE_F_NO_CM) != 0;
    if (cm_active(lib)) {
        CM *cm = volib_cm(lib);
        if (!cm)
            return -1;
        char user[CM_REPLY_SIZE + 1] = "";
        uint32_t time = 0;
        int s = cm_status(cm, lib->number, e->name, user, &time);
        // The reply has four ranges: above 3 is a cancel, below 0 a failure, 0 an unknown member,
        // and 1 to 3 are returned as the status itself.
        if (s > 3)
            return fail(lib, LIBE_CANCEL);
        if (s < 0)
            return fail(lib, LIBE_BADCM);
        if (s == 0) {
            // For an unknown member the flag is stored, and control then falls through to the
            // reservation kept in the library, which decides the status.
            e->flags |= LIBE_F_NO_CM;
            if (not_known)
                *not_known = 1;
            if (lib->ops->entry_update(lib, e) != 0)
                return -1;
        } else {
            e->flags &= ~LIBE_F_NO_CM;
            if (not_known)
                *not_known = 0;
            // Status 1 means nobody holds the member, so a name in the reply is ignored. The
            // reservation is rewritten only if the holder's name differs; otherwise the entry is
            // updated just for the cleared flag.
            const char *holder = s == 1 ? "" : user;
            if (std::strcmp(holder, e->reserved.user) != 0) {
                if (lib->ops->entry_reserve(lib, e, s == 1 ? nullptr : holder, s == 1 ? 0 : time) != 0)
                    return -1;
            } else if (lib->ops->entry_update(lib, e) != 0) {
                return -1;
            }
            return s;
        }
    }
    if (!e->reserved.user[0])
        return STATUS_FREE;
    // Without a user name in the library, a reserved member counts as someone else's, whoever
    // holds it.
    return lib->user[0] && std::strcmp(e->reserved.user, lib->user) == 0 ? STATUS_MINE : STATUS_OTHER;
}

int volib_member_status_by_name(QLIB *lib, const char *name)
{
    // A write lock even for a query, since volib_member_status may update the entry.
    if (begin(lib, LOCK_WRITE) != 0)
        return -1;
    LIB_ENTRY *e = volib_find_locked(lib, name);
    int s = e ? volib_member_status(lib, e, nullptr) : fail(lib, LIBE_NOENTRY);
    end(lib);
    return s;
}

// Returns 1 if configuration management does not know the entry, 0 if it does and -1 on error; the
// status itself is dropped.
int volib_member_status_flag(QLIB *lib, LIB_ENTRY *entry)
{
    if (begin(lib, LOCK_WRITE) != 0)
        return -1;
    int not_known = 0;
    int s = volib_member_status(lib, entry, &not_known);
    end(lib);
    return s < 0 ? -1 : not_known;
}

int volib_reserved_count(QLIB *lib, int refresh)
{
    check(lib);
    if (refresh && cm_active(lib)) {
        if (begin(lib, LOCK_WRITE) != 0)
            return -1;
        for (size_t i = 0; lib->directory && i < lib->directory->size; ++i) {
            auto *e = static_cast<LIB_ENTRY *>(smvector_ptr_at(lib->directory, i));
            // Shared and private entries are not asked about, and the first failing query ends the
            // refresh. The count below still includes such entries if they have a holder.
            if (!(e->flags & (LIBE_F_SHARED | LIBE_F_PRIVATE)) && volib_member_status(lib, e, nullptr) < 0) {
                end(lib);
                return -1;
            }
        }
        end(lib);
    }
    if (begin(lib, LOCK_READ) != 0)
        return -1;
    int n = 0;
    for (size_t i = 0; lib->directory && i < lib->directory->size; ++i)
        n += static_cast<LIB_ENTRY *>(smvector_ptr_at(lib->directory, i))->reserved.user[0] != '\0';
    end(lib);
    lib->reserved_count = n;
    return n;
}

/* ---- reservations ---- */

int volib_reserve_locked(QLIB *lib, const char *name, int op, int force)
{
    // The caller holds the lock. A missing member is created by RES_RESERVE alone, with 1 for
    // success and 255 for failure, both above zero; the other operations give LIBE_NOENTRY. For an
    // existing member 0 is success and -1 an error.
    LIB_ENTRY *e = volib_find_locked(lib, name);
    if (!e) {
        if (op != RES_RESERVE)
            return fail(lib, LIBE_NOENTRY);
        e = lib->ops->entry_new(lib, name);
        if (!e)
            return 255;
        return lib->ops->entry_reserve(lib, e, user_or_null(lib), volib_now()) == 0 ? 1 : 255;
    }
    if (e->flags & LIBE_F_OPEN)
        return fail(lib, LIBE_BUSY);
    // During a batch a release is merely queued, as a copy of the name, and 0 says no more than
    // that; the status checks below run when volib_batch_end comes back with the name. Reserving
    // and cancelling are not put off.
    if (op == RES_RELEASE && lib->batch) {
        char *copy = sm_strdup(name);
        if (!copy || ptrvec_append(lib->batch, copy) < 0) {
            sm_ffree(copy);
            return fail(lib, LIBE_NOMEM);
        }
        return 0;
    }
    int not_known = 0;
    int s = volib_member_status(lib, e, &not_known);
    if (s < 0)
        return -1;
    bool active = cm_active(lib);
    if (op != RES_RESERVE && s == STATUS_FREE)
        return fail(lib, LIBE_RESERVED);
    // Reserving a member already held by this user succeeds without a new time stamp or a second
    // check-out.
    if (op == RES_RESERVE && s == STATUS_MINE)
        return 0;
    // Force takes over another user's reservation only where configuration management has no say:
    // with it active and the member known to it, force = 1 still ends in LIBE_RESERVED.
    if (op == RES_RESERVE && s == STATUS_OTHER && (!force || (active && !not_known)))
        return fail(lib, LIBE_RESERVED);
    // Handled in the library alone if configuration management is inactive or does not know the
    // member. The exception is releasing an unknown member while it is active, which goes on to
    // cm_check_in below.
    if (!active || (not_known && op != RES_RELEASE)) {
        switch (op) {
        case RES_RESERVE: return lib->ops->entry_reserve(lib, e, user_or_null(lib), volib_now());
        case RES_RELEASE:
            e->flags &= ~LIBE_F_NO_CM;
            return lib->ops->entry_reserve(lib, e, nullptr, 0);
        default:
            // Cancelling a member unknown to configuration management deletes the entry if it is
            // empty; one with data is refused with LIBE_NEW, so its content is not lost.
            if (e->flags & LIBE_F_NO_CM) {
                if (e->size != 0)
                    return fail(lib, LIBE_NEW);
                return lib->ops->entry_delete(lib, e);
            }
            return lib->ops->entry_reserve(lib, e, nullptr, 0);
        }
    }
    CM *cm = volib_cm(lib);
    if (!cm)
        return -1;
    int r = op == RES_RESERVE ? cm_check_out(cm, lib->number, name)
            : op == RES_RELEASE ? cm_check_in(cm, lib->number, name)
                                : cm_release(cm, lib->number, name);
    return cm_result(lib, r);
}

static int reservation(QLIB *lib, const char *name, int op, int force)
{
    if (begin(lib, LOCK_WRITE) != 0)
        return -1;
    int r = volib_reserve_locked(lib, name, op, force);
    end(lib);
    return r;
}

int volib_member_reserve(QLIB *lib, const char *name, int force) { return reservation(lib, name, RES_RESERVE, force); }
int volib_member_release(QLIB *lib, const char *name) { return reservation(lib, name, RES_RELEASE, 0); }
int volib_member_cancel(QLIB *lib, const char *name) { return reservation(lib, name, RES_CANCEL, 0); }

/* ---- batches ---- */

int volib_batch_begin(QLIB *lib, int option)
{
    check(lib);
    // A batch still open is committed first, and the new one does not start if that fails.
    if (lib->batch && volib_batch_end(lib, 1) != 0)
        return -1;
    if (lib->error.code)
        return -1;
    bool writable = vofile_mode(lib->stream) & VOM_WRITE;
    if (volib_lock(lib, VOLIB_HERE, writable ? LOCK_WRITE : LOCK_READ) != 0)
        return -1;
    auto *b = static_cast<PTRVEC *>(sm_fmalloc(sizeof(PTRVEC)));
    if (b)
        *b = PTRVEC{0, 0, nullptr};
    // Slot 0 carries the option, so the queued names start at index 1; volib_batch_end and
    // free_batch count on this.
    if (!b || ptrvec_append(b, reinterpret_cast<void *>(static_cast<intptr_t>(option))) < 0) {
        sm_ffree(b);
        volib_error_at(lib, LIBE_NOMEM, VOLIB_HERE, 0);
        volib_lock(lib, VOLIB_HERE, LOCK_POP);
        return -1;
    }
    // The lock taken above stays held from here until volib_batch_end pops it.
    lib->batch = b;
    volib_state().batch_end = volib_batch_end;
    return 0;
}

int volib_batch_end(QLIB *lib, int commit)
{
    check(lib);
    PTRVEC *b = lib->batch;
    if (!b)
        return 0;
    /* Taken out first: the work below runs under the batch's own lock. */
    lib->batch = nullptr;
    intptr_t option = reinterpret_cast<intptr_t>(ptrvec_get(b, 0));
    // On an error the names are skipped, yet the batch is still freed and its lock popped below.
    int r = lib->error.code || lib->ops->sync(lib) != 0 ? -1 : 0;
    for (int i = 1; r == 0 && i < ptrvec_count(b); ++i) {
        const char *name = static_cast<const char *>(ptrvec_get(b, i));
        if ((lib->flags & LIBF_CM_ACTIVE) && cm_active(lib)) {
            CM *cm = volib_cm(lib);
            if (!cm) {
                r = -1;
                break;
            }
            // The index passed on counts from 0, so the first name, in slot 1, gets 0.
            cm_set_context(cm, option, i - 1);
        }
        // Acts at once because lib->batch is null by now; otherwise a release would be queued
        // again. Without commit the queued members are cancelled instead. The first failure ends
        // the loop, and names handled before it are not undone.
        if (volib_reserve_locked(lib, name, commit ? RES_RELEASE : RES_CANCEL, 0) < 0)
            r = -1;
    }
    if (lib->cm)
        cm_set_context(static_cast<CM *>(lib->cm), 0, 0);
    free_batch(b);
    volib_lock(lib, VOLIB_HERE, LOCK_POP);
    return r;
}

/* ---- the configuration-management object ---- */

int volib_cm_options(const char *text, const char **rest)
{
    // Reads leading options up to the first word without a dash or past a lone "--". For "-b -- -x
    // file" the result is LIBF_CM_BINARY and rest points at "-x file"; "-bx" gives -1 and leaves
    // rest unset.
    int flags = 0;
    const char *p = text;
    for (;;) {
        while (*p == ' ')
            ++p;
        if (*p != '-')
            break;
        if (p[1] == 'b' && (p[2] == ' ' || !p[2]))
            flags |= LIBF_CM_BINARY;
        else if (p[1] == '-' && (p[2] == ' ' || !p[2])) {
            p += 2;
            while (*p == ' ')
                ++p;
            break;
        } else
            return -1;
        while (*p && *p != ' ')
            ++p;
    }
    *rest = p;
    return flags;
}

int volib_cm_load(QLIB *lib)
{
    check(lib);
    if (lib->cm)
        return 0;
    char text[LIB_CM_TEXT_MAX + 1];
    int r = lib->ops->cm_text(lib, 0, text, sizeof text);
    // A result of 0 means the library has no text: the load succeeds without an object, and
    // volib_cm turns that into LIBE_BADCM.
    if (r <= 0)
        return r;
    char file[VOFILE_NAME_SIZE];
    if (!vofile_name(lib->stream, 0, file) || !file[0])
        return fail(lib, LIBE_SYSTEM);
    // The text is split at the first blank: "hook -b args" leaves "hook" to be validated and "-b
    // args" for the option parser.
    char *blank = std::strchr(text, ' ');
    const char *after = "";
    if (blank) {
        *blank = '\0';
        after = blank + 1;
    }
    if (!cm_hook_validate(text, lib->number))
        return fail(lib, LIBE_BADCM);
    const char *rest = nullptr;
    int flags = volib_cm_options(after, &rest);
    if (flags < 0)
        return fail(lib, LIBE_BADCM);
    // Changed only after the options have parsed, and replaced rather than added to, so an earlier
    // binary setting does not linger.
    lib->flags = (lib->flags & ~LIBF_CM_BINARY) | flags;
    CM *cm = cm_create(file, text, *rest ? rest : nullptr);
    if (!cm)
        return fail(lib, LIBE_NOMEM);
    lib->cm = cm;
    lib->cm_free = free_cm;
    return 0;
}

// A null result comes with a failure, so callers simply return -1; the object stays owned by the
// library.
CM *volib_cm(QLIB *lib)
{
    if (volib_cm_load(lib) != 0)
        return nullptr;
    if (!lib->cm)
        fail(lib, LIBE_BADCM);
    return static_cast<CM *>(lib->cm);
}

int volib_cm_set_text(QLIB *lib, const char *text)
{
    check(lib);
    // Builds the stored form: the first word, one blank, and the rest without trailing blanks or
    // tabs. "  hook   -b  x " becomes "hook -b  x", with blanks inside the rest kept.
    char normal[LIB_CM_TEXT_MAX + 2] = "";
    if (text) {
        while (*text == ' ')
            ++text;
        size_t word = std::strcspn(text, " ");
        const char *rest = text + word;
        while (*rest == ' ')
            ++rest;
        size_t rest_len = std::strlen(rest);
        while (rest_len > 0 && (rest[rest_len - 1] == ' ' || rest[rest_len - 1] == '\t'))
            --rest_len;
        size_t total = word + (rest_len ? 1 + rest_len : 0);
        // The length is tested before anything is copied; normal has room for LIB_CM_TEXT_MAX
        // characters and the closing zero.
        if (total > LIB_CM_TEXT_MAX)
            return fail(lib, LIBE_BADCM);
        std::memcpy(normal, text, word);
        if (rest_len) {
            normal[word] = ' ';
            std::memcpy(normal + word + 1, rest, rest_len);
        }
        normal[total] = '\0';
    }
    if (begin(lib, LOCK_WRITE) != 0)
        return -1;
    // The 1 asks the driver to write, where volib_cm_load passes 0 to read. A null or blank text
    // is handed on as null.
    int r = lib->ops->cm_text(lib, 1, normal[0] ? normal : nullptr, 0);
    drop_cm(lib);
    lib->flags &= ~LIBF_CM_BINARY;
    end(lib);
    volib_sync_flags(lib);
    return r;
}

// Works on the flag in memory and leaves the stored text alone. The object is dropped in both
// directions, so switching back on loads it again.
void volib_cm_switch(QLIB *lib, int off)
{
    check(lib);
    drop_cm(lib);
    if (off)
        lib->flags |= LIBF_CM_OFF;
    else
        lib->flags &= ~LIBF_CM_OFF;
}

int volib_cm_refresh(QLIB *lib)
{
    if (begin(lib, LOCK_WRITE) != 0)
        return -1;
    int r = 0;
    if (cm_active(lib)) {
        CM *cm = volib_cm(lib);
        /* Names first: a refresh replaces entries. */
        PTRVEC names{0, 0, nullptr};
        for (size_t i = 0; cm && lib->directory && i < lib->directory->size; ++i) {
            auto *e = static_cast<LIB_ENTRY *>(smvector_ptr_at(lib->directory, i));
            // The name is copied only after entry_name succeeds for the entry.
            if (!(e->flags & (LIBE_F_SHARED | LIBE_F_PRIVATE)) && lib->ops->entry_name(lib, e) == 0)
                ptrvec_append(&names, sm_strdup(e->name));
        }
        r = cm ? 0 : -1;
        for (int i = 0; r == 0 && i < ptrvec_count(&names); ++i) {
            auto *name = static_cast<const char *>(ptrvec_get(&names, i));
            // Looked up by name in each round, because entry pointers from before the previous
            // refresh may be stale.
            LIB_ENTRY *e = name ? volib_find_locked(lib, name) : nullptr;
            int not_known = 0;
            int s = e ? volib_member_status(lib, e, &not_known) : 0;
            if (s < 0)
                r = -1;
            else if (s == STATUS_FREE && !not_known)
                r = cm_result(lib, cm_refresh(cm, lib->number, name));
        }
        for (int i = 0; i < ptrvec_count(&names); ++i)
            sm_ffree(ptrvec_get(&names, i));
        ptrvec_free(&names);
    }
    end(lib);
    return r;
}
