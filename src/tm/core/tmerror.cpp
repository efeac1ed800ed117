/*
 * tmerror.cpp - every failure of the transaction manager, its models and
 * hook functions takes one road: a text, the command's status and message,
 * the debugger hook, the user when the severity asks for it, and the error
 * log, which an application can read back record by record.
 *
 * The error log is a text file, appended to, one record per report:
 *
 *   line 1   "%d %d %d %d %d": sequence number, severity, and the lengths
 *            of the tag, the text and the user text (characters)
 *   line 2   the tag          line 3   the text
 *   line 4   the user text    line 5   empty
 *
 * Sequence numbers run from 1 in each run. The reader checks that each
 * record carries the next number, that the three parts fit the buffers of
 * this run and that each part is followed by its newline.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korv/emsg.h"
#include "korv/foundation/smmem.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/tm/tm.h"
#include "tmcore.h"
#include "tmrec.h"

namespace {
// Number 0, a null answer from sm_msgfind and an empty text all come out as nullptr, so callers
// have one case to test or to replace with "".
const char *message_text(int number)
{
    const char *t = number ? sm_msgfind(number) : nullptr;
    return t && *t ? t : nullptr;
}

// Failures of the error log itself go out through here. Sending them to sm_tm_error instead would
// lead straight back to the log that has just failed.
void quiet_number(const char *format, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    sm_quiet_err(text);
}

/* Grows a read buffer to hold length characters and the NUL. */
bool fit(char *&buffer, int &size, size_t length)
{
    if (length < static_cast<size_t>(size))
        return true;
    // The new block is obtained before the old one is freed, so a failed malloc leaves buffer and
    // size as they were. The old contents are not copied, which is why log_write then marks that
    // no record is loaded. A length of 10 gives a size of 11.
    char *grown = static_cast<char *>(std::malloc(length + 1));
    if (!grown)
        return false;
    std::free(buffer);
    buffer = grown;
    size = static_cast<int>(length + 1);
    return true;
}

// Closes the stream in whichever mode it is open; with no stream it succeeds at once. The state is
// cleared even when fclose fails, because the stream may not be used again after that call.
// last_read is left alone: the buffers still hold the record that was read.
int log_close(TmErrorLog &log)
{
    if (!log.stream)
        return 0;
    int rc = std::fclose(log.stream);
    log.stream = nullptr;
    log.writing = false;
    log.read_pos = 0;
    return rc == 0 ? 0 : -1;
}

// Appends one record and returns 0 or the step that failed: 1 to 3 for growing the tag, text or
// user buffer, 4 for closing the earlier stream, 7 for opening, 5 for writing or flushing, 6 for
// the closing after the record. Null parts are written as empty ones, with length 0.
int log_write(const char *tag, const char *text, const char *user, int severity)
{
    TmErrorLog &log = tm_state().log;
    const char *parts[3] = {tag ? tag : "", text ? text : "", user ? user : ""};
    char **buffers[3] = {&log.tag, &log.text, &log.user};
    int *sizes[3] = {&log.tag_size, &log.text_size, &log.user_size};
    for (int i = 0; i < 3; ++i) {
        size_t n = std::strlen(parts[i]);
        // The parts are not copied into the read buffers here; the buffers are only made large
        // enough for log_read to take this record back later. A size of 0 fails the test even for
        // an empty part, so the first record gives each part a buffer.
        if (n >= static_cast<size_t>(*sizes[i])) {
            if (!fit(*buffers[i], *sizes[i], n))
                return i + 1;
            // Growing has thrown away the contents of the buffer, so the record read last must be
            // read again from the file.
            log.last_read = 0;
        }
    }
    // One stream serves both directions. If the reader left it open for reading, it has to be
    // closed before the file can be opened for appending.
    if (log.stream && (log.close_after || !log.writing) && log_close(log))
        return 4;
    if (!log.stream) {
        log.stream = std::fopen(log.file_name, "a");
        if (!log.stream)
            return 7;
        log.writing = true;
    }
    int rc = std::fprintf(log.stream, "%d %d %zu %zu %zu\n%s\n%s\n%s\n\n", log.next_seq, severity,
                          std::strlen(parts[0]), std::strlen(parts[1]), std::strlen(parts[2]), parts[0],
                          parts[1], parts[2]);
    ++log.next_seq;
    // Flushing after each record brings a write failure to light now, with this report, and not at
    // some later close.
    if (rc < 0 || std::fflush(log.stream) != 0)
        return 5;
    if (log.close_after && log_close(log))
        return 6;
    return 0;
}

/* Reads one part of `length` characters and its newline. */
int read_part(std::FILE *f, char *buffer, int size, long length, int too_long, int short_read, int no_newline)
{
    // size counts the NUL, so a length equal to size is already too long. The check comes before
    // fread because the length was read from the file and could otherwise run past the buffer.
    if (length < 0 || length >= size)
        return too_long;
    // The part is read by its length and not up to a newline, since a tag or text may itself
    // contain newlines. A length of 0 goes straight on to the newline check.
    if (length > 0 && std::fread(buffer, 1, static_cast<size_t>(length), f) != static_cast<size_t>(length))
        return short_read;
    buffer[length] = '\0';
    if (std::fgetc(f) != '\n')
        return no_newline;
    return 0;
}

/* Positions the reader on record n and fills the buffers; 0 or an error. */
int log_read(int n)
{
    TmErrorLog &log = tm_state().log;
    // The buffers still hold this record, so asking for severity, tag, text and user text of one
    // record in turn reads the file once.
    if (n != 0 && n == log.last_read)
        return 0;
    if (n < 1 || n >= log.next_seq)
        return 2;
    if (log.stream && log.writing && log_close(log))
        return 3;
    // The reader only moves forward. With read_pos at 5, a request for record 7 reads 6 and 7,
    // while one for record 3 goes back to the head and reads 1, 2 and 3.
    if (log.stream && n <= log.read_pos) {
        std::rewind(log.stream);
        log.read_pos = 0;
    }
    if (!log.stream) {
        log.stream = std::fopen(log.file_name, "r");
        if (!log.stream)
            return 4;
        log.writing = false;
        log.read_pos = 0;
    }
    // From here on the buffers are overwritten. If a record on the way fails, last_read stays 0
    // and a half-filled buffer is not taken for a loaded record.
    log.last_read = 0;
    while (log.read_pos < n) {
        long seq, severity, lengths[3];
        if (std::fscanf(log.stream, "%ld %ld %ld %ld %ld", &seq, &severity, &lengths[0], &lengths[1],
                        &lengths[2]) != 5)
            return 5;
        if (seq != log.read_pos + 1)
            return 6;
        // fscanf stops right behind the last number and leaves the newline unread. It must be
        // consumed here, or it would count as the first character of the tag.
        if (std::fgetc(log.stream) != '\n')
            return 7;
        if (!log.tag || !log.text || !log.user)
            return 8;
        if (int e = read_part(log.stream, log.tag, log.tag_size, lengths[0], 8, 9, 10))
            return e;
        if (int e = read_part(log.stream, log.text, log.text_size, lengths[1], 11, 12, 13))
            return e;
        if (int e = read_part(log.stream, log.user, log.user_size, lengths[2], 14, 15, 15))
            return e;
        if (std::fgetc(log.stream) != '\n')
            return 15;
        ++log.read_pos;
        log.last_severity = static_cast<int>(severity);
    }
    log.last_read = n;
    return 0;
}

// Common entry of the four accessors below. Without a log file it fails silently; a failed read is
// told with the number of the step from log_read, such as 2 for a record number out of range.
bool reader_ready(int n)
{
    if (!tm_state().log.file_name)
        return false;
    if (int e = log_read(n)) {
        quiet_number("sm_tm_error_position %d", e);
        return false;
    }
    return true;
}
} // namespace

const char *tm_message_text(int number) { return message_text(number); }

// Joins the texts of the two status variables, each with a space in front, and puts the
// DM_TM_DBI_ERROR message before them. If both are empty or cannot be read, the result is empty,
// without the message, so that the caller can choose its own text.
std::string tm_dm_failure_text()
{
    std::string words;
    for (const char *var : {"@dmretmsg", "@dmengerrmsg"}) {
        char buffer[256] = "";
        if (sm_n_getfield(buffer, var) >= 0 && *buffer)
            words += std::string(" ") + buffer;
    }
    if (words.empty())
        return words;
    const char *m = tm_message_text(DM_TM_DBI_ERROR);
    return std::string(m ? m : "") + words;
}

void tm_debugger_text(int event, const std::string &text)
{
    if (qpl_debugger_hook_fn hook = qpl_debugger_hook_cell())
        hook(TM_DBG_CLASS, event, const_cast<char *>(text.c_str()), 0);
}

// Each of the three parts may be null. The debugger gets every report with at least one part, the
// user only those of TM_EMSG or above, and then only the text; the threshold affects nothing but
// the log.
extern "C" void sm_tm_error(const char *tag, const char *text, const char *user_text, int severity)
{
    try {
        // Building the debugger's text may run out of memory. The exception is swallowed so that
        // the user and the log still get the report, and so that it does not leave an extern "C"
        // function.
        std::string debug;
        for (const char *part : {tag, text, user_text})
            if (part)
                debug += std::string(part) + " ";
        if (tag || text || user_text) {
            debug += " " + std::to_string(severity);
            tm_debugger_text(severity < TM_ERROR ? TM_DBG_WARNING : TM_DBG_ERROR, debug);
        }
    } catch (const std::bad_alloc &) {
    }
    if (severity >= TM_EMSG)
        sm_emsg(text ? text : "");
    TmErrorLog &log = tm_state().log;
    // A threshold of 0 or less logs everything. Otherwise the severity must be greater than the
    // threshold: with 2, severity 2 is left out and 3 is logged.
    if (log.file_name && (log.threshold <= 0 || log.threshold < severity))
        if (int e = log_write(tag, text, user_text, severity))
            quiet_number("sm_tm_error %d", e);
}

namespace {
void msg_report(const char *tag, int message, int severity)
{
    // 0 and DM_TM_ALREADY count as nothing to report, so callers can pass a result on without
    // testing it first.
    if (message == 0 || message == DM_TM_ALREADY)
        return;
    sm_tm_error(tag, message_text(message), nullptr, severity);
}
} // namespace

extern "C" void sm_tm_msg_error(const char *tag, int message) { msg_report(tag, message, TM_ERROR); }
extern "C" void sm_tm_msg_emsg(const char *tag, int message) { msg_report(tag, message, TM_EMSG); }

extern "C" void sm_tm_msg_count_error(const char *tag, int message, int number)
{
    if (message == 0 || message == DM_TM_ALREADY)
        return;
    try {
        const char *m = message_text(message);
        std::string text = std::string(m ? m : "") + " " + std::to_string(number);
        sm_tm_error(tag, text.c_str(), nullptr, TM_ERROR);
    } catch (const std::bad_alloc &) {
        sm_quiet_err("sm_tm_msg_count_error");
    }
}

// Codes run downwards from -1 and the table upwards from 0, so -3 takes index 2, SM_MALLOC. A new
// code needs its row at the matching place. The closing 0 is a code without a text of its own; it
// gives nullptr, like a code out of range.
extern "C" const char *tm_error_code_text(int code)
{
    static const int messages[] = {
        DM_TM_GENERAL,       DM_TM_DBI_ERROR,     SM_MALLOC,           DM_BAD_CMD,
        DM_TM_IN_PROGRESS,   DM_TM_NO_TRANSACTION, DM_TM_BAD_MODE,     DM_TM_CANNOT_GEN_SQL,
        DM_TM_CANNOT_EXEC_SQL, DM_BAD_ARGS,       DM_MODALITY_NOT_FOUND, DM_NO_CHILD,
        DM_NO_PARENT,        DM_MAX_DEPTH,        DM_TM_COL_NOT_FOUND, DM_TM_TV_INVALID,
        DM_TM_TBLNAME,       DM_TM_PRIMARY_KEY,   DM_TM_BAD_MEMBER,    DM_TM_INCOMPLETE_KEY,
        DM_TM_ONE_ROW,       DM_TM_SOME_ROWS,     DM_TM_WRONG_FORM,    DM_TM_VC_FIELD,
        DM_TM_VC_DATE,       DM_TM_VC_TYPE,       0,
    };
    if (code > -1 || code < DM_TM_ERR_OUTER_JOIN_TYPE)
        return nullptr;
    return message_text(messages[-code - 1]);
}

// Records a failure for the running command and returns the command's status. A text from the
// caller goes before the one belonging to code. With no text from either, or another severity than
// the two allowed, the call itself is reported as a bad argument and proposes no status.
extern "C" int sm_tm_command_msgset(const char *tag, int code, int severity, const char *text)
{
    if (!text)
        text = tm_error_code_text(code);
    if (!text || (severity != TM_ERROR && severity != TM_EMSG)) {
        try {
            const char *m = message_text(DM_BAD_ARGS);
            std::string t = std::string(m ? m : "") + " " + std::to_string(code) + " " + (tag ? tag : "");
            if (t.size() > TM_TEXT_MAX)
                t.resize(TM_TEXT_MAX);
            sm_tm_error("tmsubs: sm_tm_command_msgset", t.c_str(), nullptr, TM_EMSG);
        } catch (const std::bad_alloc &) {
            sm_tm_error("tmsubs: sm_tm_command_msgset", message_text(SM_MALLOC), nullptr, TM_EMSG);
        }
    } else {
        // With TM_EMSG the user is told directly, and the flag notes it. Otherwise the text is
        // proposed only while the status is still 0, so a later failure does not replace the first
        // message. The status must therefore be read before -1 is proposed below.
        if (severity == TM_EMSG)
            sm_tm_iset(TM_EMSG_USED, 1);
        else if (sm_tm_inquire(TM_STATUS) == 0)
            sm_tm_pset(TM_PROPOSE_MSG_TEXT, text);
        sm_tm_iset(TM_PROPOSE_STATUS, -1);
        sm_tm_error(tag, text, nullptr, severity);
    }
    return sm_tm_inquire(TM_STATUS);
}

extern "C" int sm_tm_command_errset(const char *tag, int code)
{
    return sm_tm_command_msgset(tag, code, TM_ERROR, nullptr);
}

extern "C" int sm_tm_command_emsgset(const char *tag, int code)
{
    return sm_tm_command_msgset(tag, code, TM_EMSG, nullptr);
}

// Turns a message number into a command code. The three known messages are only reported; any
// other one that has a text also sets the command's status and message through
// sm_tm_command_msgset.
extern "C" int sm_tm_modalities_check(int message)
{
    static const char tag[] = "tmsubs: sm_tm_modalities_check";
    switch (message) {
    case 0:
        return 0;
    case SM_MALLOC:
        sm_tm_msg_error(tag, message);
        return DM_TM_ERR_MALLOC;
    case DM_MODALITY_NOT_FOUND:
        sm_tm_msg_error(tag, message);
        return DM_TM_ERR_MODALITY;
    case DM_TM_BAD_MODE:
        sm_tm_msg_error(tag, message);
        return DM_TM_ERR_MODE;
    default:
        if (const char *t = message_text(message))
            sm_tm_command_msgset(tag, DM_TM_ERR_GENERAL, TM_ERROR, t);
        else
            sm_tm_msg_count_error(tag, DM_BAD_ARGS, message);
        return DM_TM_ERR_GENERAL;
    }
}

// Takes either a message number or a code that is already a command's: SM_MALLOC becomes -3, while
// -5 comes back as -5. Both outer join messages share -27. Anything unknown is reported, sets the
// command's status and gives DM_TM_ERR_GENERAL.
extern "C" int sm_tm_sqlgen_check(int number)
{
    struct Map {
        int number, code;
    };
    static const Map map[] = {
        {SM_MALLOC, -3},           {DM_BAD_ARGS, -10},        {DM_MAX_DEPTH, -14},
        {DM_NO_PARENT, -13},       {DM_NO_CHILD, -12},        {DM_TM_BAD_MODE, -7},
        {DM_TM_INTERNAL, -1},      {DM_TM_BAD_MEMBER, -19},   {DM_TM_TV_INVALID, -16},
        {DM_TM_COL_NOT_FOUND, -15}, {DM_TM_TBLNAME, -17},     {DM_TM_PRIMARY_KEY, -18},
        {DM_TM_INCOMPLETE_KEY, -20}, {DM_TM_OJ_UNSUPPORTED, -27}, {DM_TM_OJ_ILLEGAL, -27},
    };
    if (number == 0)
        return 0;
    for (const Map &m : map)
        if (m.number == number)
            return m.code;
    if (number == -1)
        return DM_TM_ERR_DBI;
    if ((number <= -3 && number >= -20) || number == -23)
        return number;
    sm_tm_msg_count_error("tmsubs: sm_tm_sqlgen_check", DM_BAD_ARGS, number);
    sm_tm_command_errset("tmsubs: sm_tm_sqlgen_check", DM_TM_ERR_ARGS);
    return DM_TM_ERR_GENERAL;
}

extern "C" int sm_tm_errorlog(int operation, int value, const char *text)
{
    TmErrorLog &log = tm_state().log;
    switch (operation) {
    case TM_ERR_KEEP:
        log.keep = value;
        return 0;
    case TM_ERR_SUPPRESS:
        log.threshold = value;
        return 0;
    case TM_ERR_FILE: {
        log.close_after = value;
        // The old stream is closed before its name is freed; if that fails, the old name stays. A
        // null or empty text then leaves the log without a name, which switches logging off.
        if (log_close(log))
            return -1;
        std::free(log.file_name);
        log.file_name = nullptr;
        log.last_read = 0;
        if (text && *text) {
            size_t n = std::strlen(text) + 1;
            log.file_name = static_cast<char *>(std::malloc(n));
            if (!log.file_name)
                return SM_MALLOC;
            std::memcpy(log.file_name, text, n);
        }
        return 0;
    }
    case TM_ERR_NEW_COMMAND:
        if (log.keep || !log.file_name)
            return -1;
        // The file must be closed before it is removed. Some platforms refuse to remove an open
        // file, and on others later records would go to a file that no longer has a name.
        if (log_close(log))
            return -1;
        log.last_read = 0;
        if (std::remove(log.file_name) != 0)
            return -1;
        /* The new file starts with record 1, or the reader, which counts
           from the head of the file, could read none of it. */
        log.next_seq = 1;
        return 0;
    default:
        return -1;
    }
}

// Gives the number the next record will take, so the highest one that can be asked for is one
// less; 1 means there is none yet.
extern "C" int sm_tm_error_next(void) { return tm_state().log.next_seq; }

// The pointers that the three accessors below return point into the log's own buffers. Reading
// another record overwrites them and a longer report may free them, so a caller copies what it
// wants to keep.
extern "C" int sm_tm_error_severity(int n) { return reader_ready(n) ? tm_state().log.last_severity : -1; }
extern "C" char *sm_tm_error_caller(int n) { return reader_ready(n) ? tm_state().log.tag : nullptr; }
extern "C" char *sm_tm_error_text(int n) { return reader_ready(n) ? tm_state().log.text : nullptr; }
extern "C" char *sm_tm_error_user_use(int n) { return reader_ready(n) ? tm_state().log.user : nullptr; }

void tm_error_log_reset()
{
    TmErrorLog &log = tm_state().log;
    log_close(log);
    std::free(log.file_name);
    std::free(log.tag);
    std::free(log.text);
    std::free(log.user);
    // The fresh value drops the pointers and the stream, so they have to be closed and freed
    // before this line.
    log = TmErrorLog{};
}
