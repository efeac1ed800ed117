/*
 * tiptext.cpp - an object's tool-tip text from its edits.
 */
#include "tiptext.h"

#include "korv/model/edits.h"
#include "korv/model/objects.h"

namespace {
// Finds the tool-tip edit on an object's extension chain and copies its bytes up to the first NUL;
// a null object or empty edit gives an empty string.
enum { EDIT_TOOLTIP = 119 };
}

std::string mw_object_tip_text(void *object)
{
    int length = 0;
    edit_item *tip = object ? edit_find_len(obj_ext_chain(object), EDIT_TOOLTIP, &length) : nullptr;
    if (!tip || length <= 0)
        return {};
    std::string text(reinterpret_cast<const char *>(tip), static_cast<size_t>(length));
    return text.substr(0, text.find('\0'));
}
