/*
 * keystack.h - the push-back stack of logical keys: the last key pushed is
 * read first; it grows by ten entries when full and never shrinks.
 */
#ifndef KORV_KEYSTACK_H
#define KORV_KEYSTACK_H

enum { KEY_STACK_STEP = 10 };

struct KeyStackState {
    int *keys = nullptr; /* the stack, bottom first */
    int count = 0;       /* keys on it */
    int capacity = 0;    /* room in keys */
};

KeyStackState &key_stack();
void key_stack_reset();

/* Pushes a key; false when the stack cannot grow (the key is lost). */
bool key_stack_push(int key);
/* Pops the top key; 0 when empty. */
int key_stack_pop();
int key_stack_count();
void key_stack_clear();

#endif
