/*
 * returnedkeys.cpp - answer keys routed straight back to the dialog.
 */
#include "returnedkeys.h"

#include "korv/executive.h"

ReturnedKeys::ReturnedKeys(std::initializer_list<int> keys)
{
    for (int key : keys)
        add(key);
}

ReturnedKeys::ReturnedKeys(const int *keys, int count)
{
    for (int i = 0; i < count; ++i)
        add(keys[i]);
}

void ReturnedKeys::add(int key)
{
    if (count_ == MAX_KEYS)
        return;
    // A repeat would use a second slot and save RETURN as the key's old routing.
    for (int i = 0; i < count_; ++i)
        if (keys_[i] == key)
            return;
    int old = sm_keyoption(key, KEY_ROUTING, RETURN);
    // A key whose routing could not be set is not recorded, so the destructor leaves it alone.
    if (old < 0)
        return;
    keys_[count_] = key;
    routing_[count_++] = old;
}

ReturnedKeys::~ReturnedKeys()
{
    for (int i = count_; i-- > 0;)
        sm_keyoption(keys_[i], KEY_ROUTING, routing_[i]);
}
