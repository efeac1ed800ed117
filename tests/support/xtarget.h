/*
 * xtarget.h - files written on one target and read on the other. ./test.sh
 * sets KORV_XTARGET_DIR: each target then writes its files under
 * <dir>/<target>/<case>/ and reads back those of every target found there.
 * Without it a scratch folder serves, and a target reads its own files.
 */
#ifndef KORV_TEST_XTARGET_H
#define KORV_TEST_XTARGET_H

#include <string>
#include <vector>

/* "linux", "win32" or "win64". */
const char *xtarget_name();

/* A fresh folder for this target's files of one case. */
std::string xtarget_write_dir(const std::string &test_case);

/* Folders of the case written by each target, this one's included: pairs of
 * target name and folder. */
std::vector<std::pair<std::string, std::string>> xtarget_read_dirs(const std::string &test_case);

std::vector<unsigned char> xtarget_bytes(const std::string &file);

#endif
