/*
 * reset.h - test support: the model and the window stack's cells emptied
 * between tests.
 */
#ifndef KORV_WINSTACK_RESET_H
#define KORV_WINSTACK_RESET_H

/* Every layer of the model forgets its screens and cells (screens are not
   freed), and every cell of the window stack is emptied. */
void model_reset();

#endif
