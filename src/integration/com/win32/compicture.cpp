/*
 * compicture.cpp - a named picture as an OLE picture object: the pixmap
 * drawn into a bitmap of the asked size, the bitmap handed to a new
 * picture that owns it, the picture wrapped as a COM object with an id.
 */
#include "comwin.h"

#include "comobj.h"
#include "korv/com.h"
#include "korv/mswin/pixmap.h"

extern "C" int sm_com_load_picture(const char *name, int width, int height)
{
    sm_com_status_set(0);
    if (!com_service()) {
        sm_com_status_set(COM_STATUS_NOT_AVAILABLE);
        return COM_E_NOT_AVAILABLE;
    }
    HBITMAP bitmap = sm_mw_pixmap_bitmap(width, height, name);
    if (!bitmap) {
        sm_com_status_set(DISP_E_PARAMNOTFOUND);
        return COM_E_CREATE;
    }
    PICTDESC description{};
    description.cbSizeofstruct = sizeof description;
    description.picType = PICTYPE_BITMAP;
    description.bmp.hbitmap = bitmap;
    description.bmp.hpal = nullptr;
    IDispatch *picture = nullptr;
    HRESULT hr = OleCreatePictureIndirect(&description, IID_IDispatch, TRUE, reinterpret_cast<void **>(&picture));
    if (FAILED(hr) || !picture) {
        DeleteObject(bitmap);
        sm_com_status_set(FAILED(hr) ? hr : E_POINTER);
        return COM_E_PICTURE;
    }
    int id = 0;
    int rc = sm_com_wrap_interface(picture, &id);
    /* The wrapper took its own reference. */
    picture->Release();
    if (rc != 0) {
        sm_com_status_set(rc);
        return COM_E_PICTURE;
    }
    return id;
}
