/*
 * scanrefs.cpp - field references for the text scanners: the parse goes to
 * the calculator's reference reader, the value to a data reference of its
 * own that the scanner releases.
 */
#include "korv/model/scanrefs.h"

#include <cstring>

#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/foundation/smmem.h"

PARSED_REF *scan_ref_context_new()
{
    auto *p = static_cast<PARSED_REF *>(sm_fmalloc(sizeof(PARSED_REF)));
    if (p)
        std::memset(p, 0, sizeof *p);
    return p;
}

void scan_ref_context_free(PARSED_REF *p) { sm_ffree(p); }

int scan_ref_parse(PARSED_REF *context, const char **cursor, int field_number, int occurrence)
{
    auto parse = data_cells().ref_parse;
    /* A blank ends a reference inside a scanned text. */
    return parse && parse(context, cursor, field_number, occurrence, REF_BLANK_ENDS, nullptr) == 0 ? 1 : 0;
}

DATA_REF *scan_ref_value(PARSED_REF *context, int occurrence)
{
    DATA_REF *ref = dataref_new();
    if (!ref)
        return nullptr;
    if (!dataref_from_parsed(context, ref, occurrence, DR_READ)) {
        dataref_release(ref, 1);
        return nullptr;
    }
    context->ref = ref;
    return ref;
}

DATA_REF *scan_ref_resolve(const char *text, int element, int occurrence)
{
    DATA_REF *ref = dataref_new();
    if (!ref)
        return nullptr;
    if (!dataref_resolve(ref, text, 0, element, occurrence, DR_READ)) {
        dataref_release(ref, 1);
        return nullptr;
    }
    return ref;
}

void scan_ref_text(DATA_REF *ref, const char **text, int *length, int *sub_start, int *sub_length)
{
    *text = ref->text;
    *length = ref->text ? ref->length : 0;
    *sub_start = ref->sub_start;
    *sub_length = ref->sub_length;
}

void scan_ref_release(DATA_REF *ref) { dataref_release(ref, 1); }
