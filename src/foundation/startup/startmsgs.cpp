/*
 * startmsgs.cpp - the start-up loading of the message classes, the video
 * file and the key file, each named by its setup variable. A missing or
 * unreadable file is a fatal start-up error.
 */
#include "korv/foundation/fcells.h"
#include "korv/foundation/fname.h"
#include "korv/foundation/objopen.h"
#include "korv/foundation/records.h"
#include "korv/foundation/keyfile.h"
#include "korv/foundation/smmem.h"
#include "korv/foundation/vofile.h"
#include "korv/messages.h"
#include "korv/foundation/messages.h"
#include "setupint.h"
#include "startstate.h"
#include "vodisk.h"
#include "korv/foundation/video.h"

namespace {

enum { CLASS_APP = 0, CLASS_SM = 8, CLASS_DM = 13 };

/* A setup variable resolved for the terminal type. */
const char *setup_file_name(int index, int no_prompt)
{
    return terminal_type_choose(setup_var(index), no_prompt);
}

/* The name to report with a missing file name: the variable itself while
 * the setup was read, else the setup file's failure. */
[[noreturn]] void missing_name(const char *variable)
{
    int status = startup_state().setup_status;
    if (status >= 0)
        fatal_error(START_ERR_ENV, variable);
    fatal_error(status, "SMVARS");
}

/* Loads one class from the shared stream, or from the file alone when no
 * stream is given. */
void class_load(QFILE *shared, const char *code, int msg_class, const char *file_name, const char *variable)
{
    if (sm_msg_hastype(msg_class))
        return;
    QFILE *stream = shared;
    if (!stream) {
        if (!file_name || !*file_name)
            missing_name(variable);
        stream = vodisk_open(file_name, 0);
        if (!stream)
            fatal_error(START_ERR_NOFILE, file_name);
    }
    int r = message_class_read(stream, code, msg_class, 0);
    if (r < 0)
        fatal_error(r, file_name);
    if (!shared)
        vofile_close(stream, 0);
}

/* The start-up error of a terminal file that did not load: a file that is
 * not there is named as missing, not as a variable. */
int terminal_file_error(int result, const char *name, int kind)
{
    if (result != -1)
        return result;
    QFILE *f = vodisk_open(name, 0);
    if (!f)
        f = object_file_open(name, kind, 0);
    if (!f)
        return START_ERR_NOFILE;
    vofile_close(f, 0);
    return START_ERR_FORMAT;
}

void video_load()
{
    const char *name = setup_file_name(SI_VIDEO, 1);
    if (!name) {
        if (foundation_cells().ws_hook) {
            video_platform_defaults();
            return;
        }
        name = setup_file_name(SI_VIDEO, 0);
    }
    if (!name)
        missing_name("SMVIDEO");
    int r = sm_n_vinit(name);
    if (r)
        fatal_error(terminal_file_error(r, name, KIND_VIDEO), name);
}

void key_load()
{
    const char *name = setup_file_name(SI_KEY, 1);
    if (!name) {
        if (ws_hook_fn hook = foundation_cells().ws_hook) {
            hook(WSR_KEYMAPS, 0, nullptr);
            if (key_lists())
                return;
        }
        name = setup_file_name(SI_KEY, 0);
    }
    if (!name)
        missing_name("SMKEY");
    int r = sm_n_keyinit(name);
    if (r)
        fatal_error(terminal_file_error(r, name, KIND_KEYS), name);
}

/* What the loading holds, given back on every path, the fatal one too (tests
 * catch the process end). */
struct Held {
    char *msgs = nullptr;
    QFILE *shared = nullptr;
    ~Held()
    {
        if (shared)
            vofile_close(shared, 0);
        sm_ffree(msgs);
    }
};

} // namespace

void startup_messages_load()
{
    if (const char *sm_only = setup_file_name(SI_SMMSGS, 0))
        class_load(nullptr, "SM", CLASS_SM, sm_only, "SMSMMSGS");

    Held held;
    char *&msgs = held.msgs;
    QFILE *&shared = held.shared;
    if (const char *name = setup_file_name(SI_MSGS, 0); name && *name)
        msgs = file_name_build_alloc(name, "", "bin", FNB_ADD_IF_NONE);
    if (!sm_msg_hastype(CLASS_SM)) {
        if (!msgs)
            missing_name("SMMSGS");
        shared = vodisk_open(msgs, 0);
        if (!shared)
            fatal_error(START_ERR_NOFILE, msgs);
        class_load(shared, "SM", CLASS_SM, msgs, "SMMSGS");
    }
    if (startup_state().flags & START_DM_PRESENT) {
        if (const char *dm = setup_file_name(SI_DMMSGS, 0))
            class_load(nullptr, "DM", CLASS_DM, dm, "SMDMMSGS");
        else if (!sm_msg_hastype(CLASS_DM)) {
            if (!shared && msgs)
                shared = vodisk_open(msgs, 0);
            if (!shared) {
                if (!msgs)
                    missing_name("SMMSGS");
                fatal_error(START_ERR_NOFILE, msgs);
            }
            class_load(shared, "DM", CLASS_DM, msgs, "SMMSGS");
        }
    }
    if (shared)
        message_class_read(shared, "", CLASS_APP, 0);

    if (!video_present())
        video_load();
    if (!key_lists())
        key_load();
}
