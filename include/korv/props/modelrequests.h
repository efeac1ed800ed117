/*
 * modelrequests.h - what the property system answers the screen model
 * through the model's data cells: references with "->" and object ids of
 * the program's id space (space 1). Start-up puts these in the cells.
 */
#ifndef KORV_PROPS_MODELREQUESTS_H
#define KORV_PROPS_MODELREQUESTS_H

struct PARSED_REF;

/* Its id in space 1 (the calculator's), or PR_E_OBJECT. */
int prop_parsed_object_id(const PARSED_REF *parsed);
/* The object of a space-1 id (null: none); *single_element tells whether
   the id names one element of an array. */
void *prop_model_objid_object(int space, int id, int *single_element);
/* A space-1 id in the space of target_flags. */
int prop_model_objid_convert(int id, int target_flags);
/* Item counts of a property of a space-1 object. */
int prop_model_max_items(int id, int prop_id);
int prop_model_num_items(int id, int prop_id);

#endif
