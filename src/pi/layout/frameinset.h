/*
 * frameinset.h - what the frame the platform draws around a widget adds
 * around its elements, for the layout steps that must leave room for it.
 */
#ifndef KORV_PI_FRAMEINSET_H
#define KORV_PI_FRAMEINSET_H

struct PI_ELEMENT;

/* The element's offset inside its frame (1794); 0 by 0 when the platform
   cannot answer. */
void pi_frame_inset(PI_ELEMENT *element, int *x, int *y);
/* Per axis, what the frame adds on each side of the element: the inset
   plus the frame's first length, and its second length too when asked;
   0 by 0 for a widget without a frame. */
void pi_frame_allowance(PI_ELEMENT *element, bool with_second, int *x, int *y);

#endif
