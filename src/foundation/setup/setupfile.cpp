/*
 * setupfile.cpp - setup files (kind 9) and the order in which the setup is
 * read: the SMVARS file, the SMSETUP file, the environment, the settings
 * file, each replacing what the one before gave.
 *
 * Setup file: the file header (kind 9, major version 5-7), then records
 * (big-endian) until the end record; other record types are skipped.
 *   type 10 numeric options    count n, then n x {2 option, 2 value}
 *   type 11 string options     count n, n x {2 index, 2 offset}, then a
 *   type 12 setup variables    text pool to the record's end; a value is
 *                              the multi-string at the offset in the pool
 * Checks: the pairs fit the record; every offset lies in the pool and its
 * multi-string ends there; option numbers and indexes out of range are
 * skipped.
 */
#include <cstring>
#include <string>

#include "korv/foundation/options.h"
#include "korv/foundation/osenv.h"
#include "objsearch.h"
#include "korv/foundation/records.h"
#include "setupint.h"
#include "setupstate.h"
#include "korv/foundation/smmem.h"
#include "vodisk.h"
#include "korv/foundation/vofile.h"

namespace {
enum { REC_OPTIONS = 10, REC_SOPTIONS = 11, REC_VARIABLES = 12 };

int header_size(const REC_HEADER &h) { return h.short_form ? REC_SHORT_SIZE : REC_LONG_SIZE; }
unsigned get16(const unsigned char *p) { return be_get16u(p, 0); }

/* Index/offset pairs and a pool of multi-strings, every offset checked. */
int read_values(const unsigned char *data, int64_t payload, int n, bool variables, bool override)
{
    if (4 * static_cast<int64_t>(n) > payload)
        return -5;
    const char *pool = reinterpret_cast<const char *>(data) + 4 * n;
    int64_t pool_len = payload - 4 * n;
    for (int i = 0; i < n; ++i) {
        unsigned index = get16(data + 4 * i);
        int64_t off = get16(data + 4 * i + 2);
        /* The value must end with its empty string inside the pool. */
        int64_t end = off;
        while (end < pool_len && pool[end] != '\0')
            end += static_cast<int64_t>(strnlen(pool + end, static_cast<size_t>(pool_len - end))) + 1;
        if (off >= pool_len || end >= pool_len)
            return -5;
        if (variables) {
            if (index >= SETUP_VAR_COUNT || (!override && setup_var(static_cast<int>(index))))
                continue;
            if (setup_var_store(static_cast<int>(index), pool + off) != 0)
                return -6;
        } else {
            if (index >= SOPTION_COUNT || (!override && soption_get(static_cast<int>(index))))
                continue;
            sm_soption(static_cast<int>(index), pool + off);
        }
    }
    return 0;
}

QFILE *open_setup(const std::string &name) { return object_file_open(name.c_str(), KIND_SETUP, 0); }

int read_file(const std::string &name, int override)
{
    QFILE *f = open_setup(name);
    if (!f)
        return -1;
    int r = setup_file_reader(f, override);
    vofile_close(f, 0);
    return r;
}

void terminal_from_variable()
{
    SetupState &s = setup_state();
    const char *var = s.vars[SI_TERM];
    if ((!s.terminal[0] || s.term_from_outside) && var && *var) {
        std::strncpy(s.terminal, var, TERMINAL_NAME_SIZE - 1);
        s.terminal[TERMINAL_NAME_SIZE - 1] = '\0';
        s.term_from_outside = 0;
    }
}
} // namespace

int setup_file_reader(QFILE *f, int override)
{
    FILE_HEADER fh{};
    if (vofile_seek(f, 0, 0) != 0 || file_header_read(f, &fh) != 0 || fh.kind != KIND_SETUP)
        return -1;
    if ((fh.version >> 8) < 5 || (fh.version >> 8) > 7)
        return -7;
    setup_state().read_flag = 1;
    for (;;) {
        REC_HEADER h{};
        if (record_header_read(f, &h) != 0 || vofile_error(f))
            return -5;
        if (h.type == REC_TYPE_END)
            return 0;
        int64_t payload = static_cast<int64_t>(h.length) - header_size(h);
        int64_t next = static_cast<int64_t>(h.start) + h.length;
        if (h.type == REC_OPTIONS || h.type == REC_SOPTIONS || h.type == REC_VARIABLES) {
            if (payload < 0 || payload > INT32_MAX)
                return -5;
            /* A damaged length is refused before it can cost memory. */
            int32_t at = vofile_seek(f, 0, 1), total = vofile_size(f);
            if (at < 0 || total < at || payload > total - at)
                return -5;
            auto *data = static_cast<unsigned char *>(sm_fmalloc(static_cast<size_t>(payload) + 1));
            if (!data)
                return -6;
            int r = 0;
            if (vofile_read(f, data, static_cast<int32_t>(payload)) != payload) {
                r = -5;
            } else if (h.type == REC_OPTIONS) {
                if (4 * static_cast<int64_t>(h.count) > payload)
                    r = -5;
                for (int i = 0; r == 0 && i < h.count; ++i) {
                    unsigned code = get16(data + 4 * i);
                    int value = static_cast<int16_t>(get16(data + 4 * i + 2));
                    if (code < OPTION_COUNT)
                        sm_option(static_cast<int>(code), value);
                }
            } else {
                r = read_values(data, payload, h.count, h.type == REC_VARIABLES, override != 0);
            }
            sm_ffree(data);
            if (r != 0)
                return r;
        }
        if (next > INT32_MAX || vofile_seek(f, static_cast<int32_t>(next), 0) != next)
            return -5;
    }
}

const char *setup_value(const char *variable)
{
    if (!variable)
        return nullptr;
    if (std::strcmp(variable, "SMBASE") == 0)
        return smbase_get();
    for (int i = 0; i < SOPTION_COUNT; ++i)
        if (const char *name = soption_var_name(i); name && std::strcmp(name, variable) == 0)
            return soption_get(i);
    for (int i = 0; i < SETUP_VAR_COUNT; ++i)
        if (std::strcmp(setup_var_name(i), variable) == 0)
            return setup_var(i);
    return nullptr;
}

int setup_read()
{
    SetupState &s = setup_state();
    if (!s.release[0])
        std::strcpy(s.release, "4.6");
    s.read_flag = 1;
    if (!s.terminal[0]) {
        const char *found = s.vars[SI_TERM];
        s.term_from_outside = 0;
        if (!found || !*found) {
            found = s.rows[SET_SMTERM];
            if (!found || !*found)
                found = os_getenv("SMTERM");
            if (!found || !*found)
                found = os_getenv("TERM");
            s.term_from_outside = 1;
        }
        if (found) {
            std::strncpy(s.terminal, found, TERMINAL_NAME_SIZE - 1);
            s.terminal[TERMINAL_NAME_SIZE - 1] = '\0';
        }
    }
    sm_soption(SO_LDBLIBNAME, "ldb.lib");
    sm_soption(SO_LDBNAME, "ldb");
    std::string base = smbase_get();
    const char *vars_name = s.rows[SET_SMVARS];
    if (!vars_name || !*vars_name)
        vars_name = os_getenv("SMVARS");
    int status;
    if (vars_name && *vars_name) {
        status = read_file(vars_name, 1);
    } else {
        status = read_file(base + "/config/smvars", 1);
        if (status == -1)
            status = read_file(base + "/smvars", 1);
    }
    terminal_from_variable();
    const char *second = os_getenv("SMSETUP");
    if (!second || !*second)
        second = terminal_type_choose(s.vars[SI_SETUP], 1);
    if (second && *second) {
        int r = read_file(second, 1);
        if (r != 0)
            status = -r;
    }
    for (int i = 0; i < SOPTION_COUNT; ++i) {
        const char *name = soption_var_name(i);
        const char *value = name ? os_getenv(name) : nullptr;
        if (value && *value && !sm_soption(i, value))
            status = -6;
    }
    for (int i = 0; i < SETUP_VAR_COUNT; ++i) {
        const char *value = os_getenv(setup_var_name(i));
        if (!value)
            continue;
        std::string multi(value);
        multi += '\0';
        if (setup_var_store(i, multi.c_str()) != 0)
            status = -6;
    }
    startup_settings_apply();
    terminal_from_variable();
    return status;
}

int setup_read_done() { return setup_state().read_flag; }
const char *release_text() { return setup_state().release; }
