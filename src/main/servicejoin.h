/*
 * servicejoin.h - message boxes and quiet messages for the layers below.
 */
#ifndef KORV_MAIN_SERVICEJOIN_H
#define KORV_MAIN_SERVICEJOIN_H

void services_join();

#endif
