/*
 * comserver_ids.h - the identifiers of the test automation server, shared
 * by the server and the tests that register and drive it.
 */
#ifndef KORV_TEST_COMSERVER_IDS_H
#define KORV_TEST_COMSERVER_IDS_H

#include <windows.h>

#define KORV_TEST_SERVER_PROGID "Korv.TestServer"
#define KORV_TEST_SERVER_CLSID "{4B6F7276-0001-4C8A-9E21-5D3C1A7B0E01}"
#define KORV_TEST_SERVER_IID "{4B6F7276-0002-4C8A-9E21-5D3C1A7B0E01}"
#define KORV_TEST_EVENTS_IID "{4B6F7276-0003-4C8A-9E21-5D3C1A7B0E01}"

static const CLSID CLSID_TestServer = {0x4B6F7276, 0x0001, 0x4C8A, {0x9E, 0x21, 0x5D, 0x3C, 0x1A, 0x7B, 0x0E, 0x01}};
static const IID IID_ITestServer = {0x4B6F7276, 0x0002, 0x4C8A, {0x9E, 0x21, 0x5D, 0x3C, 0x1A, 0x7B, 0x0E, 0x01}};
static const IID IID_ITestEvents = {0x4B6F7276, 0x0003, 0x4C8A, {0x9E, 0x21, 0x5D, 0x3C, 0x1A, 0x7B, 0x0E, 0x01}};
static const GUID LIBID_KorvTest = {0x4B6F7276, 0x0004, 0x4C8A, {0x9E, 0x21, 0x5D, 0x3C, 0x1A, 0x7B, 0x0E, 0x01}};

#endif
