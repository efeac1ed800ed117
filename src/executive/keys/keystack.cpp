/*
 * keystack.cpp - the push-back stack.
 */
#include "keystack.h"

#include <cstring>

#include "korv/foundation.h"
#include "korv/foundation/invariant.h"

// Keeps pushed-back keys in one static array, which a push replaces with a larger copy when it is
// full and a pop reads from the end, so keys pushed as 1, 2, 3 come back as 3, 2, 1.
KeyStackState &key_stack()
{
    static KeyStackState s;
    return s;
}

void key_stack_reset()
{
    KeyStackState &s = key_stack();
    sm_ffree(s.keys);
    s = KeyStackState{};
}

bool key_stack_push(int key)
{
    KeyStackState &s = key_stack();
    if (s.count == s.capacity) {
        int capacity = s.capacity + KEY_STACK_STEP;
        auto *grown = static_cast<int *>(sm_fmalloc(static_cast<size_t>(capacity) * sizeof(int)));
        // The old block is still in place here, so a failed allocation costs the new key and
        // nothing else.
        if (!grown)
            return false;
        if (s.count)
            std::memcpy(grown, s.keys, static_cast<size_t>(s.count) * sizeof(int));
        sm_ffree(s.keys);
        s.keys = grown;
        s.capacity = capacity;
    }
    s.keys[s.count++] = key;
    KORV_ASSERT(s.keys && s.count <= s.capacity);
    return true;
}

int key_stack_pop()
{
    KeyStackState &s = key_stack();
    KORV_ASSERT(s.count >= 0 && s.count <= s.capacity && (s.count == 0 || s.keys));
    return s.count ? s.keys[--s.count] : 0;
}

int key_stack_count() { return key_stack().count; }

// The block stays allocated for later pushes; key_stack_reset is what frees it.
void key_stack_clear() { key_stack().count = 0; }
