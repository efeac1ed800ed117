/*
 * ini.h - the settings-file readers of the Windows layer: one value, a
 * value written back, the settings name from the arguments, and the
 * sections of the layer's options.
 */
#ifndef KORV_MSWIN_INI_H
#define KORV_MSWIN_INI_H

/* Sections, with the system's prefix. */
#define MW_SEC_OPTIONS "Korvimund Options"
#define MW_SEC_STATUSLINE "Korvimund StatusLine"
#define MW_SEC_HELP "Korvimund Help"
#define MW_SEC_FONTS "Korvimund Fonts"

extern "C" {
/* A value of the settings file, or the default: a scratch buffer for a
   value that fits 255 characters, else the layer's long buffer, which
   lives until the next long value. */
const char *sm_mw_ini_get(const char *section, const char *key, const char *dflt);
void sm_mw_ini_put(const char *section, const char *key, const char *value);
/* The application name (directory kept, extension dropped) and the
   settings path (".ini" added when the name has no extension). */
void sm_mw_settings_name_set(const char *name);
/* The settings option taken out of the arguments (-ini or /ini and the
   name after it) and the settings file recorded. */
void sm_mw_ini_setup(int *argc, char ***argv);
void sm_mw_options_env(void);
int sm_mw_qap_wanted(void);
int sm_mw_intro_pixmap(char **name);
}

/* A value begins with one of the letters (either case). */
bool mw_value_begins(const char *value, const char *letters);

#endif
