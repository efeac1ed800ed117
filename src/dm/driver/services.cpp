/*
 * services.cpp - the service table handed to driver libraries: the
 * manager's own services and the runtime helpers a driver may call, in
 * their fixed slots. Slots whose service belongs to a layer not present
 * stay null.
 */
#include <cstring>

#include "dmstate.h"
#include "stmtstate.h"
#include "korv/foundation/messages.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/scan.h"
#include "korv/foundation/settings.h"
#include "korv/foundation/smmem.h"
#include "korv/install.h"
#include "korv/messages.h"

namespace {
/* Answer letters handed to drivers: lower case, upper case, zero. */
struct ServiceState {
    DM_SERVICES table{};  /* the table handed out */
    // letters_refresh writes the first two bytes; the third keeps its initial zero and ends the
    // text. The same holds for the yes letters.
    char no_letters[3]{}; /* from the "no" message */
    char yes_letters[3]{}; /* from the "yes" message */
};
// Drivers receive pointers into this object, so it has static storage and must not be moved or
// replaced by a temporary.
ServiceState g_services;

// Drivers find a service by its number, so a number must not be reused or shifted. Some services
// fill two slots, such as 4 and 8 or 7 and 9, and numbers without a name here stay null in the
// table.
enum {
    SLOT_CAPABILITY_SET = 2,
    SLOT_VALUE_LITERAL = DM_SVC_VALUE_LITERAL,
    SLOT_PLAIN_LITERAL = DM_SVC_PLAIN_LITERAL,
    SLOT_QUOTED_LITERAL = DM_SVC_QUOTED_LITERAL,
    SLOT_WORK_BUFFER = 4,
    SLOT_DECLARE_CLEANUP = 5,
    SLOT_WORK_BUFFER2 = 6,
    SLOT_WORK_SIZE = 7,
    SLOT_WORK_BUFFER_AGAIN = 8,
    SLOT_WORK_SIZE_AGAIN = 9,
    SLOT_ENGINE_FIND = 10,
    SLOT_NO_LETTERS = 11,
    SLOT_YES_LETTERS = 13,
    SLOT_TEXT_WANTED = 14,
    SLOT_CURSOR_RESET = 16,
    SLOT_STATUS_RECORD = 20,
    SLOT_TEXT_LOWER = 21,
    SLOT_SKIP_BLANKS = 22,
    SLOT_FILE_CLOSE = 23,
    SLOT_FFREE = 24,
    SLOT_FMALLOC = 27,
    SLOT_FILE_OPEN = 29,
    SLOT_FILE_SEEK = 30,
    SLOT_FILE_TELL = 31,
    SLOT_MAIN_ARGS = 33,
    SLOT_WINDOW_REF = 34,
    SLOT_KEYWORD_LOOKUP = 36,
    SLOT_KEYWORD_READ = 37,
    SLOT_INSTALL = 38,
    SLOT_ISALPHA = 43,
    SLOT_MSG_GET = 45,
    SLOT_NOCASE_COMPARE = 46,
    SLOT_SCAN_WORD = 49,
    SLOT_PARSE_INTEGER = 50,
    SLOT_STRDUP = 51,
    SLOT_TMPNAM = 52,
    SLOT_BLOB_CALL = DM_SVC_BLOB_CALL,
    SLOT_BLOB_OCCUR_CREATE = DM_SVC_BLOB_OCCUR_CREATE,
    SLOT_BLOB_DATA = DM_SVC_BLOB_DATA,
    SLOT_BLOB_LENGTH = DM_SVC_BLOB_LENGTH,
    SLOT_BLOB_CURRENT = DM_SVC_BLOB_CURRENT,
    SLOT_BLOB_CURRENT_OCCUR = DM_SVC_BLOB_CURRENT_OCCUR,
    SLOT_BLOB_SELECT = DM_SVC_BLOB_SELECT,
    SLOT_BLOB_OCCUR_INDEX = DM_SVC_BLOB_OCCUR_INDEX,
    SLOT_NOOP1 = 63,
    SLOT_NOOP2 = 64,
    SLOT_ZERO = 66,
};

using any_fn = void (*)();
// The cast drops the signature, so the compiler no longer checks it. A driver must call the slot
// through the function's real type, and changing a service's parameters breaks drivers without a
// build error.
template <typename F> any_fn slot_fn(F f) { return reinterpret_cast<any_fn>(f); }

void no_operation() {}
int answer_zero() { return 0; }

// The arrays are rewritten in place, so a driver that kept their address sees the new letters
// after the next dm_services call.
void letters_refresh()
{
    g_services.no_letters[0] = static_cast<char>(msg_no_char());
    g_services.no_letters[1] = static_cast<char>(msg_no_upper());
    g_services.yes_letters[0] = static_cast<char>(msg_yes_char());
    g_services.yes_letters[1] = static_cast<char>(msg_yes_upper());
}
} // namespace

extern "C" char *dm_get_work_buffer(void) { return dm_work_buffer(); }

// The offset keeps both users apart: argument words fill the first half, so text written here
// leaves argv intact. A null buffer must be tested before the offset is added.
extern "C" char *dm_get_work_buffer2(void)
{
    char *buffer = dm_work_buffer();
    return buffer ? buffer + DM_WORK_BUFFER_HALF : nullptr;
}

// Reports the size of one half, which is the limit for either buffer pointer. Reporting the whole
// size would let a writer in the first half run into the second.
extern "C" int dm_get_work_buffer_size(void) { return DM_WORK_BUFFER_HALF; }

extern "C" int dm_declare_cleanup_active(void) { return dm_core().declare_cleanup; }

// A constant answer: drivers that ask are told yes whatever the state.
extern "C" int dm_status_text_wanted(void) { return 1; }

// Rebuilds the one shared table on each call and returns the same address. The driver loader calls
// it for every library it opens, so a table already handed out is cleared and refilled with the
// same services. The caller must not free it.
extern "C" const DM_SERVICES *dm_services(void)
{
    DM_SERVICES &t = g_services.table;
    // Clearing first is what makes unassigned slots null, so it must stay ahead of the
    // assignments.
    std::memset(&t, 0, sizeof t);
    t.size = sizeof(DM_SERVICES);
    t.version = DM_SERVICES_VERSION;
    t.slots = DM_SERVICES_MARK;
    t.zero = 0;
    letters_refresh();
    any_fn *s = t.slot;
    s[SLOT_CAPABILITY_SET] = slot_fn(dm_capability_set);
    s[SLOT_VALUE_LITERAL] = slot_fn(dm_value_literal);
    s[SLOT_PLAIN_LITERAL] = slot_fn(dm_value_plain_literal);
    s[SLOT_QUOTED_LITERAL] = slot_fn(dm_value_quoted_literal);
    // Both slots get the same function, so a driver may use either number.
    s[SLOT_WORK_BUFFER] = s[SLOT_WORK_BUFFER_AGAIN] = slot_fn(dm_get_work_buffer);
    s[SLOT_DECLARE_CLEANUP] = slot_fn(dm_declare_cleanup_active);
    s[SLOT_WORK_BUFFER2] = slot_fn(dm_get_work_buffer2);
    s[SLOT_WORK_SIZE] = s[SLOT_WORK_SIZE_AGAIN] = slot_fn(dm_get_work_buffer_size);
    s[SLOT_ENGINE_FIND] = slot_fn(dm_engine_find);
    // These two slots hold the address of data, not of a function. A driver must read them as
    // character pointers and never call them.
    s[SLOT_NO_LETTERS] = reinterpret_cast<any_fn>(reinterpret_cast<uintptr_t>(g_services.no_letters));
    s[SLOT_YES_LETTERS] = reinterpret_cast<any_fn>(reinterpret_cast<uintptr_t>(g_services.yes_letters));
    s[SLOT_TEXT_WANTED] = slot_fn(dm_status_text_wanted);
    s[SLOT_CURSOR_RESET] = slot_fn(dm_cursor_reset);
    s[SLOT_STATUS_RECORD] = slot_fn(dm_engine_status_record);
    s[SLOT_TEXT_LOWER] = slot_fn(dm_text_lower);
    s[SLOT_KEYWORD_LOOKUP] = slot_fn(dm_keyword_lookup);
    s[SLOT_KEYWORD_READ] = slot_fn(dm_keyword_read);
    s[SLOT_SKIP_BLANKS] = slot_fn(skip_blanks);
    s[SLOT_FILE_CLOSE] = slot_fn(file_close);
    s[SLOT_FFREE] = slot_fn(sm_ffree);
    // Text that a driver returns through arg_text is released with sm_ffree by
    // dm_driver_request_text, so drivers need this allocator, or sm_strdup, to produce it.
    s[SLOT_FMALLOC] = slot_fn(sm_fmalloc);
    s[SLOT_FILE_OPEN] = slot_fn(file_open_path);
    s[SLOT_FILE_SEEK] = slot_fn(file_seek);
    s[SLOT_FILE_TELL] = slot_fn(file_tell);
    s[SLOT_MAIN_ARGS] = slot_fn(main_args_get);
    s[SLOT_WINDOW_REF] = slot_fn(parse_window_ref);
    s[SLOT_INSTALL] = slot_fn(sm_install);
    s[SLOT_ISALPHA] = slot_fn(sm_isalpha);
    s[SLOT_MSG_GET] = slot_fn(sm_msg_get);
    s[SLOT_NOCASE_COMPARE] = slot_fn(nocase_compare);
    s[SLOT_SCAN_WORD] = slot_fn(scan_word);
    // The cast names the exact signature, which selects one function if parse_integer is
    // overloaded; slot_fn could not deduce its type from an overloaded name.
    s[SLOT_PARSE_INTEGER] = slot_fn(static_cast<int32_t (*)(const char **, int)>(parse_integer));
    s[SLOT_STRDUP] = slot_fn(sm_strdup);
    s[SLOT_TMPNAM] = slot_fn(sm_tmpnam);
    s[SLOT_BLOB_CALL] = slot_fn(dm_blob_call);
    s[SLOT_BLOB_OCCUR_CREATE] = slot_fn(dm_blob_occur_create);
    s[SLOT_BLOB_DATA] = slot_fn(dm_blob_data);
    s[SLOT_BLOB_LENGTH] = slot_fn(dm_blob_length);
    s[SLOT_BLOB_CURRENT] = slot_fn(dm_blob_current);
    s[SLOT_BLOB_CURRENT_OCCUR] = slot_fn(dm_blob_current_occur);
    s[SLOT_BLOB_SELECT] = slot_fn(dm_blob_select);
    s[SLOT_BLOB_OCCUR_INDEX] = slot_fn(dm_blob_occur_index);
    // These slots hold a function that does nothing, so a driver can call them without testing for
    // null.
    s[SLOT_NOOP1] = s[SLOT_NOOP2] = slot_fn(no_operation);
    s[SLOT_ZERO] = slot_fn(answer_zero);
    return &t;
}
