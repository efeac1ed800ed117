/*
 * layerinstall.cpp - the foundation's own installer: the message layer's
 * cells and the library drivers, before anything reports or opens a library.
 */
#include "msgstate.h"
#include "startstate.h"
#include "volib6.h"
#include "volib8.h"

void foundation_install()
{
    message_layer_start();
    volib6_install();
    volib8_install();
}
