/*
 * chain.cpp - the attachment chain: newest record first, found by tag.
 */
#include "chain.h"

// Links records without owning them: insertion puts a record at the head, so a search meets the
// newest of several with one tag, and unlinking doesn't free it.
void pi_chain_insert(EXT_BLOCK **head, EXT_BLOCK *record)
{
    record->next = *head;
    *head = record;
}

void pi_chain_unlink(EXT_BLOCK **head, EXT_BLOCK *record)
{
    // Walking the links rather than the records lets the head be removed like any other.
    for (EXT_BLOCK **p = head; *p; p = &(*p)->next)
        if (*p == record) {
            *p = record->next;
            record->next = nullptr;
            return;
        }
}

EXT_BLOCK *pi_chain_find(EXT_BLOCK *head, int tag)
{
    for (EXT_BLOCK *b = head; b; b = b->next)
        if (b->tag == tag)
            return b;
    return nullptr;
}
