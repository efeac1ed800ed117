/*
 * axcontrol_ids.h - the identifiers of the test ActiveX control, shared by
 * the control and the tests that register and host it.
 */
#ifndef KORV_TEST_AXCONTROL_IDS_H
#define KORV_TEST_AXCONTROL_IDS_H

#include <windows.h>

#define KORV_TEST_CONTROL_PROGID "Korv.TestControl"
#define KORV_TEST_CONTROL_CLSID "{4B6F7276-0011-4C8A-9E21-5D3C1A7B0E01}"
#define KORV_TEST_CONTROL_DLL "korv_ax_control.dll"

static const CLSID CLSID_TestControl = {0x4B6F7276, 0x0011, 0x4C8A, {0x9E, 0x21, 0x5D, 0x3C, 0x1A, 0x7B, 0x0E, 0x01}};
/* The same control asking for its site before its properties load. */
#define KORV_TEST_CONTROL_FIRST_CLSID "{4B6F7276-0014-4C8A-9E21-5D3C1A7B0E01}"
static const CLSID CLSID_TestControlSiteFirst = {0x4B6F7276, 0x0014, 0x4C8A, {0x9E, 0x21, 0x5D, 0x3C, 0x1A, 0x7B, 0x0E, 0x01}};
static const IID IID_ITestControl = {0x4B6F7276, 0x0012, 0x4C8A, {0x9E, 0x21, 0x5D, 0x3C, 0x1A, 0x7B, 0x0E, 0x01}};
static const IID IID_ITestControlEvents = {0x4B6F7276, 0x0013, 0x4C8A, {0x9E, 0x21, 0x5D, 0x3C, 0x1A, 0x7B, 0x0E, 0x01}};

/* Exported by the control: controls alive in this process. */
typedef LONG(WINAPI *korv_test_controls_fn)(void);

#endif
