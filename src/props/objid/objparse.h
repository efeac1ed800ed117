/*
 * objparse.h - the object a reference parsed by the calculator names.
 */
#ifndef KORV_PROPS_OBJPARSE_H
#define KORV_PROPS_OBJPARSE_H

struct PARSED_REF;

/* Its id in space 1 (the calculator's), or PR_E_OBJECT. */
int prop_parsed_object_id(const PARSED_REF *parsed);

#endif
