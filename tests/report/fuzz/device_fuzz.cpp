/*
 * device_fuzz.cpp - libFuzzer target: random bytes read as the
 * capabilities record of a device-description file. Any input must give a
 * result, never a crash or a read past the record. Built with clang; not
 * part of ctest.
 */
#include <cstddef>
#include <cstdint>

#include "rwdevice.h"
#include "rwdriver.h"
#include "rwgeom.h"
#include "rwhandle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool registered = (sm_rw_drivers_register(), true);
    (void)registered;
    RW_DEVICE d{};
    sm_rw_geometry_unset(&d.geometry);
    d.buffer_size = 256;
    d.fonts = sm_rw_font_table_new();
    sm_rw_device_capabilities(data, size, &d);
    sm_rw_device_free(&d);
    return 0;
}
