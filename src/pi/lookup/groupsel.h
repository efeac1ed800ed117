/*
 * groupsel.h - field groups for the platform: a group's flags and
 * occurrences by name, its selected member, and a list's selection handed
 * to the executive.
 */
#ifndef KORV_PI_GROUPSEL_H
#define KORV_PI_GROUPSEL_H

struct SCREEN_REC;
struct GROUP_REC;
struct FIELD_REC;

/* Codes of sm_pi_group_inquire. */
enum { PI_GP_FLAGS = 16384, PI_GP_NOCCS = 16385 };

/* The named group's flags or occurrence count on that screen; -1 for
   another code or no such group. */
int sm_pi_group_inquire(SCREEN_REC *screen, const char *name, int code);
/* The selected member's index plus one, with the occurrence it shows; 0
   (occurrence -1) when none is selected. */
int sm_pi_group_selected(GROUP_REC *group, int *occurrence);
/* The listed occurrences become the field's selection, the others are
   cleared: 1 when every one could change, 0 otherwise or without a field. */
int sm_pi_field_selection_apply(SCREEN_REC *screen, FIELD_REC *field, int count, const int *occurrences);

#endif
