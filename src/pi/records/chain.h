/*
 * chain.h - the attachment chain of a screen model object: the platform's
 * records hang on it by tag, each an EXT_BLOCK head and what follows.
 */
#ifndef KORV_PI_CHAIN_H
#define KORV_PI_CHAIN_H

#include "korv/model/screen.h"

void pi_chain_insert(EXT_BLOCK **head, EXT_BLOCK *record);
void pi_chain_unlink(EXT_BLOCK **head, EXT_BLOCK *record);
EXT_BLOCK *pi_chain_find(EXT_BLOCK *head, int tag);

#endif
