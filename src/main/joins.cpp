/*
 * joins.cpp - the adapters of joins.h.
 */
#include "joins.h"

#include "korv/executive/keys.h"

namespace join {
const char *key_label(const char *name, int *key)
{
    const char *p = name;
    int k = key_name_parse(&p);
    if (k <= 0 || *p)
        return nullptr;
    *key = k;
    const char *label = key_label_lookup(k);
    return label ? label : name;
}
} // namespace join
