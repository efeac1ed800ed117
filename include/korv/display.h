/*
 * display.h - exported C interface of the character display: bringing the
 * terminal up to date, repainting, lending the terminal to another program,
 * resizing, the bell and the cursor.
 */
#ifndef KORV_DISPLAY_H
#define KORV_DISPLAY_H

#ifdef __cplusplus
extern "C" {
#endif

void sm_flush(void);
void sm_m_flush(void);
void sm_rescreen(void);
void sm_leave(void);
void sm_return(void);
int sm_resize(int lines, int columns);
void sm_bel(void);
void sm_c_on(void);
void sm_c_off(void);
int sm_bkrect(int row, int column, int rows, int columns, int attr);
int sm_shrink_to_fit(void);

#ifdef __cplusplus
}
#endif

#endif
