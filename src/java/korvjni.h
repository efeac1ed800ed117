/*
 * korvjni.h - jni.h for both targets. The JDK the build finds is a Linux
 * one, whose machine header leaves the calling convention empty and marks
 * entry points by ELF visibility. A Windows VM calls and is called with
 * __stdcall (the only convention on 64-bit Windows anyway), and the bridge
 * neither imports nor exports JNI symbols: it finds the VM's entry points
 * at run time.
 */
#ifndef KORV_JAVA_KORVJNI_H
#define KORV_JAVA_KORVJNI_H

#ifdef _WIN32
#define JNIEXPORT
#define _JNI_IMPLEMENTATION_
#include <jni_md.h>
#undef JNICALL
#define JNICALL __stdcall
#endif
#include <jni.h>

#endif
