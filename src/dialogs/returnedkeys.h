/*
 * returnedkeys.h - keys that a dialog reading through the data-entry loop
 * needs back as they are: while a ReturnedKeys lives, each of its keys has
 * the routing RETURN; the old routings are put back when it ends.
 */
#ifndef KORV_RETURNEDKEYS_H
#define KORV_RETURNEDKEYS_H

#include <initializer_list>

class ReturnedKeys {
  public:
    enum { MAX_KEYS = 16 };
    /* Repeated keys count once; keys past MAX_KEYS are left alone. */
    explicit ReturnedKeys(std::initializer_list<int> keys);
    ReturnedKeys(const int *keys, int count);
    ~ReturnedKeys();
    ReturnedKeys(const ReturnedKeys &) = delete;
    ReturnedKeys &operator=(const ReturnedKeys &) = delete;

  private:
    void add(int key);
    int keys_[MAX_KEYS] = {};
    int routing_[MAX_KEYS] = {};
    int count_ = 0;
};

#endif
