/*
 * termfiles.h - the terminal's description files: the video file (size and
 * display capabilities) and the key file (what the keys send).
 */
#ifndef KORV_TERMFILES_H
#define KORV_TERMFILES_H

#ifdef __cplusplus
extern "C" {
#endif

int sm_n_vinit(const char *file_name);
int sm_vinit(const char *video_data);
int sm_n_keyinit(const char *file_name);

#ifdef __cplusplus
}
#endif

#endif
