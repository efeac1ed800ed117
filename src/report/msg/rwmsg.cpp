/*
 * rwmsg.cpp - report messages: contexts, the collected message buffer, the
 * run status (the most severe code of a run) and the catalogue.
 */
#include "rwmsg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "korv/emsg.h"
#include "korv/foundation.h"
#include "korv/foundation/messages.h"
#include "korv/foundation/osfile.h"
#include "korv/report/report.h"
#include "rwdescribe.h"

namespace {

// Collects report messages, shows them and keeps the run status. All functions share the single
// RwMessages object returned by state(). Callers first store contexts with sm_rw_set_context, then
// pass a packed code to sm_rw_report, which updates the status, decides whether the message is
// shown, and builds its text from the stored contexts and the catalogue. The collecting buffer can
// also be filled and shown directly, but a shown report discards what was collected before it.
enum { BUFFER_MAX = 1024, OUTPUT_PIECE = 79 };

// The char pointers are copies owned here and replaced through replace_copy or
// sm_rw_set_last_message. The node and geometry pointers are borrowed, so what they point to must
// outlive their use or be replaced or reset first.
struct RwMessages {
    const RW_NODE *report = nullptr;       /* context 0: the Report being run */
    char *detail = nullptr;                /* context 1: detail statement text */
    const RW_NODE *node = nullptr;         /* context 2: the node being run */
    char *file = nullptr;                  /* context 3: a file whose input or output failed */
    const RW_GEOMETRY *geometry = nullptr; /* context 4: the page geometry in use */
    char *extra = nullptr;                 /* context 5: one more line for the next message */
    char *report_file = nullptr;           /* context 6: the report file name */
    std::string *buffer = nullptr;         /* the message being collected, made on first use */
    int status = 0;                        /* lowest severity below 16 since the reset */
    int warning_level = 1;                 /* highest severity shown */
    bool shown = false;                    /* a message was shown since the reset */
    char *last = nullptr;                  /* the last message shown, for sm_rw_error_message */
    char *title = nullptr;                 /* message title; null: "Report Execution" */
    char text[BUFFER_MAX + 16] = {};       /* sm_rw_message_text's answer */
};

RwMessages &state()
{
    static RwMessages s;
    return s;
}

struct Row {
    int number;
    const char *text;
};

// Searched from the top by number, so gaps and order do not matter, but a repeated number would
// hide the later row.
const Row catalogue[] = {
    {1, "Insufficient memory available."},
    {3, "No output file, SPOOL device capability, or output PROCEDURE given."},
    {4, "Cannot open binary file for input."},
    {5, "Cannot create file for output."},
    {6, "Output file exists -- use OVERWRITE or APPEND option."},
    {7, "Output canceled."},
    {8, "The binary report file is corrupt."},
    {9, "Colon expansion error."},
    {10, "Numeric value expected."},
    {11, "DBi not installed."},
    {12, "Named report not found."},
    {13, "Unrecognized argument."},
    {17, "Capability too long."},
    {22, "Page header or footer cannot fit on page."},
    {31, "Input file is wrong version."},
    {37, "Function not installed."},
    {38, "Output file exists, overwrite?"},
    {41, "Cannot open device SPOOL capability."},
    {43, "Abnormal termination."},
    {44, "Device file is wrong version."},
    {46, "Area not found in report-format screen."},
    {47, "Break field not found."},
    {49, "Parameter destination field not found."},
    {58, "No rows match DETAIL query or destination variables undefined."},
    {62, "Truncating lines in report."},
    {72, "Bad query."},
    {73, "Bad cursor."},
    {74, "Bad bundle."},
    {75, "Transaction Manager error."},
    {76, "Value must be a non-negative integer."},
    {77, "Unexpected value returned by CALL."},
    {78, "An output file must be specified when using the metafile driver."},
    {79, "When VIEW keyword is specified, you must use the metafile driver."},
    {80, "Error occurred in function call."},
    {81, "Error occurred in report parameter evaluation."},
    {82, "Remote arg specified when not in 3-tier version."},
    {83, "An output file must be specified when using the HTML driver."},
    {84, "Report with inclusions is more than 255 lines long."},
    {85, "Could not open printer."},
    {86, "No default printer\nUse Control Panel to select one"},
    {999, "Internal error!"},
};

// The old copy is freed before the new one is made, so text must not point into the slot's own
// string. Null text leaves the slot null.
void replace_copy(char **slot, const char *text)
{
    sm_ffree(*slot);
    *slot = text ? sm_strdup(text) : nullptr;
}

// Clearing the pointer makes the next sm_rw_message_add start a new buffer.
void buffer_free()
{
    delete state().buffer;
    state().buffer = nullptr;
}

/* Shows text as a quiet error under label, then puts the old label back. */
void show_labelled(const char *label, const char *text)
{
    char *previous = message_label_replace(label);
    sm_quiet_err(text);
    message_label_restore(previous);
}

void add_node_line(const RW_NODE *node)
{
    if (!node)
        return;
    // The description belongs to the caller and is freed once added; a null one adds no line.
    char *text = sm_rw_node_describe(node, 1);
    if (text) {
        sm_rw_message_add(text, 1);
        sm_ffree(text);
    }
}

} // namespace

// A number without a row gets the same text as 999.
const char *sm_rw_catalogue_text(int number)
{
    for (const Row &row : catalogue)
        if (row.number == number)
            return row.text;
    return "Internal error!";
}

// Zero means that no code with a severity from 1 to below the warning level constant has been
// reported since the last clear or reset.
int sm_rw_status() { return state().status; }
void sm_rw_status_clear() { state().status = 0; }

// Text values are copied and may be freed after the call; the report, node and geometry are kept
// as bare pointers. An unknown context is ignored.
void sm_rw_set_context(int context, const void *value)
{
    RwMessages &s = state();
    const char *text = static_cast<const char *>(value);
    switch (context) {
    case RW_CTX_REPORT: s.report = static_cast<const RW_NODE *>(value); break;
    case RW_CTX_DETAIL: replace_copy(&s.detail, text); break;
    case RW_CTX_NODE: s.node = static_cast<const RW_NODE *>(value); break;
    case RW_CTX_FILE: replace_copy(&s.file, text); break;
    case RW_CTX_GEOMETRY: s.geometry = static_cast<const RW_GEOMETRY *>(value); break;
    case RW_CTX_EXTRA: replace_copy(&s.extra, text); break;
    case RW_CTX_REPORT_FILE: replace_copy(&s.report_file, text); break;
    default: break;
    }
}

// The title and the last message survive, so sm_rw_error_message still answers after a reset.
void sm_rw_messages_reset()
{
    RwMessages &s = state();
    buffer_free();
    for (char **copy : {&s.detail, &s.file, &s.extra, &s.report_file})
        replace_copy(copy, nullptr);
    s.report = nullptr;
    s.node = nullptr;
    s.geometry = nullptr;
    s.status = 0;
    s.shown = false;
    s.warning_level = 1;
}

// Levels below 1 become 1, so severity 1 cannot be silenced. The old level is returned so that the
// caller can put it back.
int sm_rw_warning_level_set(int level)
{
    int previous = state().warning_level;
    state().warning_level = level < 1 ? 1 : level;
    return previous;
}

// Appends to the collected message, ending the line with the two characters %N rather than a
// newline. Null text counts as empty.
void sm_rw_message_add(const char *text, int end_of_line)
{
    RwMessages &s = state();
    if (!s.buffer) {
        s.buffer = new (std::nothrow) std::string;
        if (!s.buffer) {
            // Shown directly, because there is no buffer to collect it in.
            show_labelled("RW ERROR:", "Not enough memory for report.");
            return;
        }
        s.buffer->reserve(BUFFER_MAX);
    }
    std::string piece = text ? text : "";
    if (end_of_line)
        piece += "%N";
    // The size never exceeds BUFFER_MAX, so this cannot wrap. With 1020 characters held, adding
    // "abcdef" keeps only "abcd"; the rest is dropped silently.
    size_t room = BUFFER_MAX - s.buffer->size();
    s.buffer->append(piece, 0, std::min(room, piece.size()));
}

void sm_rw_message_show()
{
    RwMessages &s = state();
    if (s.buffer && !s.buffer->empty())
        sm_quiet_err(s.buffer->c_str());
    buffer_free();
}

// The reset also clears the run status and contexts, so a caller that needs the status must read
// it first.
void sm_rw_messages_flush_error()
{
    RwMessages &s = state();
    if (s.buffer && !s.buffer->empty())
        show_labelled("RW ERROR:", s.buffer->c_str());
    sm_rw_messages_reset();
}

// The answer lives in a shared array and is overwritten by the next call, including the one inside
// sm_rw_report.
const char *sm_rw_message_text(int number)
{
    std::snprintf(state().text, sizeof state().text, "Message: %s", sm_rw_catalogue_text(number));
    return state().text;
}

// Returns 1 if the message was shown and 0 if it was held back. The code packs severity, context
// and number: 0x01060008 is severity 1, context 6, number 8.
int sm_rw_report(int32_t code)
{
    RwMessages &s = state();
    // The unsigned cast keeps a top byte of 0x80 or more from turning into a negative severity.
    int severity = static_cast<int>(static_cast<uint32_t>(code) >> 24);
    int context = (code >> 16) & 0xFF;
    int number = code & 0xFFFF;
    // A lower number is more severe: after 4, a report of 1 sets the status to 1, and a later 3
    // leaves it there. This comes before the display test, so codes that are not shown still
    // count.
    if (severity < RW_SEV_WARNING && severity > 0 && (s.status == 0 || severity < s.status))
        s.status = severity;
    // Severities 2 to 14 are not shown at any warning level. At the default level of 1, only
    // severity 1 passes.
    if (severity == 0 || (severity >= 2 && severity <= 14) || severity > s.warning_level)
        return 0;
    s.shown = true;
    const char *label = severity < RW_SEV_WARNING ? "RW ERROR:" : "RW WARNING:";
    buffer_free();
    sm_rw_message_add(s.title ? s.title : "Report Execution", 1);
    if (s.report_file) {
        std::string line = std::string("Report File: '") + s.report_file + "' ";
        sm_rw_message_add(line.c_str(), 1);
    }
    add_node_line(s.report);
    // The context in the code selects which stored values explain the message, and it is not
    // always the one of the same name: the file context prints the detail statement, and the
    // report file context prints the failing file.
    switch (context) {
    case RW_CTX_FILE:
        if (s.detail && *s.detail)
            sm_rw_message_add((std::string("Detail statement: ") + s.detail).c_str(), 1);
        break;
    case RW_CTX_EXTRA:
        if (s.geometry) {
            char line[64];
            std::snprintf(line, sizeof line, "Page Size = %d x %d", s.geometry->height, s.geometry->width);
            sm_rw_message_add(line, 1);
        }
        break;
    case RW_CTX_REPORT_FILE:
        if (s.file && *s.file)
            sm_rw_message_add((std::string("File IO error: '") + s.file + "' ").c_str(), 1);
        break;
    case RW_CTX_NODE:
    case RW_CTX_GEOMETRY: add_node_line(s.node); break;
    default: break;
    }
    // Used up by the first message that is shown; a message held back above leaves it for the next
    // one.
    if (s.extra) {
        sm_rw_message_add(s.extra, 1);
        replace_copy(&s.extra, nullptr);
    }
    sm_rw_message_add(sm_rw_message_text(number), 0);
    // Copied because the buffer is freed before the text is stored and shown. It is empty if no
    // buffer could be made.
    std::string text = s.buffer ? *s.buffer : std::string();
    buffer_free();
    sm_rw_set_last_message(text.c_str());
    show_labelled(label, text.c_str());
    return 1;
}

// Shows a text file as one message, added after anything already collected and cut at BUFFER_MAX.
// A null name or a file that cannot be opened shows nothing.
void sm_rw_report_output(const char *file_name)
{
    FILE *f = file_name ? file_open_path(file_name, FOPEN_R) : nullptr;
    if (!f)
        return;
    char piece[OUTPUT_PIECE + 1];
    // Long lines are broken up: one of 200 characters arrives as pieces of 79, 79 and 42, each
    // ended as its own line.
    while (std::fgets(piece, sizeof piece, f)) {
        size_t n = std::strlen(piece);
        bool line_end = n > 0 && piece[n - 1] == '\n';
        if (line_end)
            piece[n - 1] = '\0';
        sm_rw_message_add(piece, 1);
    }
    file_close(f);
    RwMessages &s = state();
    if (s.buffer && !s.buffer->empty())
        show_labelled("stdout/stderr:", s.buffer->c_str());
    buffer_free();
}

// Reports an abnormal end only if nothing was shown since the reset; a message that was held back
// does not count.
void sm_rw_abnormal_check()
{
    if (!state().shown)
        sm_rw_report(RW_CODE(1, 1, RW_MSG_ABNORMAL));
}

void sm_rw_set_last_message(const char *text)
{
    RwMessages &s = state();
    sm_ffree(s.last);
    s.last = nullptr;
    if (text) {
        s.last = sm_strdup(text);
        // If the copy fails, a short fixed text is tried so that the caller still learns of an
        // error.
        if (!s.last)
            s.last = sm_strdup("RW Error: No memory");
    }
}

// Null brings back the default title "Report Execution" in later messages.
void sm_rw_message_title_set(const char *title) { replace_copy(&state().title, title); }
const char *sm_rw_message_title() { return state().title; }

// The string stays owned here and is valid only until the last message is next set or cleared;
// null means there is none.
extern "C" char *sm_rw_error_message(void) { return state().last; }
