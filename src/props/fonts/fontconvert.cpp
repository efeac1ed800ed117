/*
 * fontconvert.cpp - fonts of screens written before font edits existed:
 * the face name the platform kept, and an underline attribute, become
 * font settings of the object's own.
 */
#include "fontdesc.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"

namespace {
enum { PR_UNDERLINE = 16 };

/* The object's underline display property as a program reads it (space
 * 1); an id made only for this is given back. */
bool underlined(int kind, void *object)
{
    OBJID_NODE t{};
    t.kind = static_cast<uint16_t>(kind);
    t.object = object;
    int known = sm_prop_objid_find(PROP_SPACE_QPL, &t);
    int id = known > 0 ? known : sm_prop_objid_make(PROP_SPACE_QPL, kind, object);
    if (id <= 0)
        return false;
    bool on = sm_prop_fetch_int(PROP_SPACE_QPL, id, 0, PR_UNDERLINE, 0) == 1;
    if (known <= 0)
        sm_prop_objid_release(PROP_SPACE_QPL, id);
    return on;
}

int convert_object(int kind, void *object, void *)
{
    if (kind != OBJ_SCREEN && kind != OBJ_WIDGET && kind != OBJ_REGION && kind != OBJ_BOX)
        return 0;
    std::string face = font_face_of(object);
    bool underline = underlined(kind, object);
    if (face.empty() && !underline)
        return 0;
    EXT_BLOCK **chain = obj_ext_chain(object);
    int h = font_desc_from_object(chain);
    if (!h)
        return 0;
    if (!face.empty())
        font_desc_set(h, FA_NAME, 0, face.c_str());
    if (underline)
        font_desc_set(h, FA_UNDERLINE, STYLE_ON, nullptr);
    font_desc_to_object(h, chain);
    font_desc_release(h);
    return 0;
}
} // namespace

void font_convert_old(SCREEN_REC *screen, int)
{
    if (screen)
        screen_visit_objects(screen, convert_object, nullptr);
}
