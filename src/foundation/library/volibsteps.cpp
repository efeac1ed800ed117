/*
 * volibsteps.cpp - the steps that move a member between the library and the
 * files exchanged with configuration management: member to file, file to
 * member, check-out into a private version, check-in and its undoing. The
 * caller holds the library's write lock.
 */
#include <cstring>

#include "cfgmgtint.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/records.h"
#include "korv/foundation/invariant.h"
#include "volibmem.h"
#include "volibres.h"

namespace {
// True when the file exchanged with configuration management holds the same bytes as the member
// file: either the library is flagged so for its members, or the member is itself of the text
// kind. When false, the steps below convert between the two forms.
bool binary(QLIB *lib, int kind) { return (lib->flags & LIBF_CM_BINARY) || kind == KIND_TEXT_MEMBER; }

// Records the code in the library's error record and yields -1, so that a step can end with one
// return statement.
int fail(QLIB *lib, int code)
{
    volib_error_at(lib, code, VOLIB_HERE, 0);
    return -1;
}

// Finds one of the two entries a checked-out member can have. Both carry the same name, so the
// flag tells them apart. The name is fetched through entry_name before it is compared, and an
// entry whose name cannot be fetched is passed over. Null when there is no match or no directory.
LIB_ENTRY *entry_flagged(QLIB *lib, const char *name, uint32_t flag)
{
    for (size_t i = 0; lib->directory && i < lib->directory->size; ++i) {
        auto *e = static_cast<LIB_ENTRY *>(smvector_ptr_at(lib->directory, i));
        if ((e->flags & flag) && lib->ops->entry_name(lib, e) == 0 && std::strcmp(e->name, name) == 0)
            return e;
    }
    return nullptr;
}

// Restores the order of volib_entry_compare. The steps call it after they add an entry or change
// its shared or private flag.
void resort(QLIB *lib) { smvector_sort(lib->directory, volib_entry_compare); }

/* The text file made into a member file unless members travel as they are. */
int to_member_file(QLIB *lib, int kind, const char *text_file, const char *member, char *out)
{
    // Here out names the caller's own file, so removing out later removes the file that came in.
    if (binary(lib, kind)) {
        std::strcpy(out, text_file);
        return 0;
    }
    return cm_text_to_member(text_file, kind, member, out);
}

// A step may work on a library that is known under its number, has a stream and carries no
// recorded error. Otherwise the result is null and no further error is recorded.
QLIB *usable(int number)
{
    QLIB *lib = volib_by_number(number);
    return lib && lib->stream && !lib->error.code ? lib : nullptr;
}
} // namespace

char *volib_text_name(char *buffer) { return kind_temp_name(buffer, KIND_TEXT_MEMBER); }

// Copies the member to a temporary file and, unless it travels as it is, converts that into a text
// file. file_name is output and needs KIND_TEMP_NAME_SIZE bytes; on success the file it names is
// the caller's to remove, which cm_check_in leaves to volib_checkin_done.
int volib_member_to_file(int number, char *file_name, const char *member)
{
    QLIB *lib = usable(number);
    if (!lib)
        return -1;
    LIB_ENTRY *e = volib_find_locked(lib, member);
    if (!e)
        return fail(lib, LIBE_NOENTRY);
    int kind = e->kind;
    // Kinds above 254 borrow the name form of a file member: kind 300 is named as
    // KIND_FILE_MEMBER, kind 20 as itself.
    if (!kind_temp_name(file_name, kind > 254 ? KIND_FILE_MEMBER : kind))
        return fail(lib, LIBE_SYSTEM);
    if (volib_member_file_copy(lib, e, file_name, 0) != 0) {
        file_remove(file_name);
        return -1;
    }
    if (binary(lib, kind))
        return 0;
    char text[KIND_TEMP_NAME_SIZE];
    if (cm_member_to_text(file_name, kind, member, text) != 0) {
        file_remove(file_name);
        return -1;
    }
    std::strcpy(file_name, text);
    return 0;
}

// Replaces the member's content with that of text_file. FROM_FILE_RELEASE drops the reservation
// first; with another how, a reserved member is refused, so that a plain get cannot overwrite
// reserved work.
int volib_member_from_file(int how, const char *text_file, int number, const char *member)
{
    QLIB *lib = usable(number);
    if (!lib) {
        file_remove(text_file);
        return -1;
    }
    LIB_ENTRY *e = volib_find_locked(lib, member);
    char file[KIND_TEMP_NAME_SIZE];
    // The entry's kind picks the conversion, so a missing entry has to stop the test first.
    // Afterwards e tells the two failures apart.
    if (!e || to_member_file(lib, e->kind, text_file, member, file) != 0) {
        file_remove(text_file);
        return e ? -1 : fail(lib, LIBE_NOENTRY);
    }
    int r = 0;
    // A null user with time 0 clears the mark. If that fails, r is not 0 and the copy is skipped,
    // leaving the content alone.
    if (how == FROM_FILE_RELEASE)
        r = lib->ops->entry_reserve(lib, e, nullptr, 0);
    else if (e->reserved.user[0])
        r = fail(lib, LIBE_RESERVED);
    if (r == 0)
        r = volib_member_file_copy(lib, e, file, 1);
    file_remove(file);
    return r;
}

// Stores the checked-out text and insists that the member then counts as reserved by this user.
// With configuration management active the member is split into a shared and a private entry of
// one name; otherwise the text goes into the existing entry.
int volib_member_checkout(const char *text_file, int number, const char *member)
{
    QLIB *lib = usable(number);
    if (!lib) {
        file_remove(text_file);
        return -1;
    }
    LIB_ENTRY *e = volib_find_locked(lib, member);
    char file[KIND_TEMP_NAME_SIZE];
    // A missing member is treated as a file member for now and refused further down, where the
    // temporary file is removed for the good and the bad outcomes alike.
    int kind = e ? e->kind : KIND_FILE_MEMBER;
    if (to_member_file(lib, kind, text_file, member, file) != 0) {
        file_remove(text_file);
        return -1;
    }
    int r = 0;
    if (e && (lib->flags & LIBF_CM_ACTIVE)) {
        /* The shared version stays for the others; the user works on a
         * private one. */
        const char *user = lib->user[0] ? lib->user : nullptr;
        e->flags |= LIBE_F_SHARED;
        if (lib->ops->entry_reserve(lib, e, user, volib_now()) != 0) {
            r = -1;
        } else {
            resort(lib);
            LIB_ENTRY *p = lib->ops->entry_new(lib, member);
            if (p) {
                p->flags = (p->flags & ~LIBE_F_NO_CM) | LIBE_F_PRIVATE;
                resort(lib);
                // The private entry must be both reserved and filled. If either fails it is
                // deleted, and the null p leads into the undo below.
                if (lib->ops->entry_reserve(lib, p, user, volib_now()) != 0 || volib_member_file_copy(lib, p, file, 1) != 0) {
                    lib->ops->entry_delete(lib, p);
                    p = nullptr;
                }
            }
            // Reached when the private entry could not be made or completed: the shared entry
            // loses its flag and its mark, so the member is again one free entry.
            if (!p) {
                e->flags &= ~LIBE_F_SHARED;
                lib->ops->entry_reserve(lib, e, nullptr, 0);
                resort(lib);
                r = -1;
            }
        }
    } else if (e) {
        r = volib_member_file_copy(lib, e, file, 1);
    } else {
        r = fail(lib, LIBE_NOENTRY);
    }
    file_remove(file);
    if (r != 0)
        return -1;
    // The name is looked up again because it may now lead to the private entry instead of e.
    LIB_ENTRY *now_seen = volib_find_locked(lib, member);
    return now_seen && volib_member_status(lib, now_seen, nullptr) == STATUS_MINE ? 0 : fail(lib, LIBE_RESERVED);
}

// Finishes a check-in whose request ended with status. The exchanged file goes in either case; a
// failed request is passed on with the library unchanged, so the private version survives. On
// success the private entry takes the place of the shared one.
int volib_checkin_done(const char *file, int number, const char *member, int status)
{
    file_remove(file);
    if (status != 0)
        return status;
    QLIB *lib = usable(number);
    if (!lib)
        return -1;
    LIB_ENTRY *e = volib_find_locked(lib, member);
    if (!e)
        return fail(lib, LIBE_NOENTRY);
    if (e->flags & LIBE_F_PRIVATE) {
        // The old shared version is deleted first. Should that fail, the private entry still has
        // its flag and its reservation.
        if (LIB_ENTRY *shared = entry_flagged(lib, e->name, LIBE_F_SHARED))
            if (lib->ops->entry_delete(lib, shared) != 0)
                return -1;
        e->flags &= ~LIBE_F_PRIVATE;
        resort(lib);
        if (lib->ops->entry_reserve(lib, e, nullptr, 0) != 0)
            return -1;
    }
    // A member without a private version was not altered above, so it passes if it is free
    // already.
    return volib_member_status(lib, e, nullptr) == STATUS_FREE ? 0 : fail(lib, LIBE_RESERVED);
}

// Reverse of the split made by volib_member_checkout: the private entry is deleted and the shared
// one becomes an ordinary, unreserved entry again. No file is needed, since the shared entry still
// holds the content from before the check-out.
int volib_checkout_undo(int number, const char *member)
{
    QLIB *lib = usable(number);
    if (!lib)
        return -1;
    LIB_ENTRY *e = volib_find_locked(lib, member);
    if (!e)
        return fail(lib, LIBE_NOENTRY);
    LIB_ENTRY *shared = (e->flags & LIBE_F_PRIVATE) ? entry_flagged(lib, e->name, LIBE_F_SHARED) : nullptr;
    if (shared) {
        if (lib->ops->entry_delete(lib, e) != 0)
            return -1;
        shared->flags &= ~LIBE_F_SHARED;
        resort(lib);
        return lib->ops->entry_reserve(lib, shared, nullptr, 0);
    }
    // With no shared entry to return to, nothing is deleted; the entry found loses its private
    // flag and is written back.
    e->flags &= ~LIBE_F_PRIVATE;
    resort(lib);
    return lib->ops->entry_update(lib, e);
}

/* The configuration-management requests that end in a member step: the
 * hook is asked first, then the member moves. */
namespace {
using Call = CM_CALL;

// Has the hook fill a new temporary file with the member's text and passes it on with how. A
// refusal is returned as the hook gave it, after the file is removed.
int get_into(CM *cm, int number, const char *member, int how)
{
    char text[KIND_TEMP_NAME_SIZE];
    if (!volib_text_name(text))
        return -1;
    Call c;
    c.op = CM_OP_GET;
    c.member = member;
    c.arg[0] = text;
    int r = cm_call(cm, number, c);
    if (r != 0) {
        file_remove(text);
        return r;
    }
    return volib_member_from_file(how, text, number, member);
}
} // namespace

// Runs a pre-check, then the request itself, and changes the library after both have returned 0.
int cm_check_out(CM *cm, int number, const char *member)
{
    KORV_ASSERT(cm && cm->magic == CM_MAGIC);
    char buffer[256] = "";
    Call pre;
    pre.op = CM_OP_PRE_CHECKOUT;
    pre.member = member;
    // The same buffer goes into both calls, so what the pre-check leaves there reaches the
    // check-out request.
    pre.arg[1] = buffer;
    pre.precheck = true;
    if (int r = cm_call(cm, number, pre))
        return r;
    char text[KIND_TEMP_NAME_SIZE];
    if (!volib_text_name(text))
        return -1;
    Call c;
    c.op = CM_OP_CHECKOUT;
    c.member = member;
    c.arg[0] = text;
    c.arg[1] = buffer;
    if (int r = cm_call(cm, number, c)) {
        file_remove(text);
        return r;
    }
    return volib_member_checkout(text, number, member);
}

int cm_check_in(CM *cm, int number, const char *member)
{
    KORV_ASSERT(cm && cm->magic == CM_MAGIC);
    CfgmgtState &s = cfgmgt_state();
    char comment[256] = "";
    Call pre;
    pre.op = CM_OP_PRE_CHECKIN;
    pre.member = member;
    pre.arg[1] = comment;
    pre.arg[2] = s.persistent1;
    pre.arg[3] = s.persistent2;
    pre.precheck = true;
    if (int r = cm_call(cm, number, pre))
        return r;
    char file[KIND_TEMP_NAME_SIZE];
    // The member is written out after the pre-check agreed, so a refusal there leaves no file
    // behind.
    if (volib_member_to_file(number, file, member) != 0)
        return -1;
    Call c;
    c.op = CM_OP_CHECKIN;
    c.member = member;
    c.arg[0] = file;
    c.arg[1] = comment;
    c.arg[2] = s.persistent1;
    c.arg[3] = s.persistent2;
    // cm_call runs while the arguments are evaluated, so volib_checkin_done receives its result
    // and removes the file after the request has used it.
    return volib_checkin_done(file, number, member, cm_call(cm, number, c));
}

int cm_release(CM *cm, int number, const char *member)
{
    KORV_ASSERT(cm && cm->magic == CM_MAGIC);
    Call c;
    c.op = CM_OP_RELEASE;
    c.member = member;
    if (int r = cm_call(cm, number, c))
        return r;
    // A private member needs no text from configuration management, as the shared entry still
    // holds it. Otherwise the text is fetched anew and the mark cleared with it.
    if (volib_is_private(number, nullptr) && volib_is_private(number, member))
        return volib_checkout_undo(number, member);
    return get_into(cm, number, member, FROM_FILE_RELEASE);
}

int cm_get(CM *cm, int number, const char *member)
{
    KORV_ASSERT(cm && cm->magic == CM_MAGIC);
    return get_into(cm, number, member, 0);
}

int cm_refresh(CM *cm, int number, const char *member) { return cm_get(cm, number, member); }
