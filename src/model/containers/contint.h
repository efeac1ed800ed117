/*
 * contint.h - what the container files share inside the model.
 */
#ifndef KORV_CONTINT_H
#define KORV_CONTINT_H

#include "korv/model/containers.h"

/* Container state: the cells and the layout guard. */
struct ContainerState {
    ContainerCells cells; /* services of the layers above */
    bool laying_out;      /* a layout runs: nested layouts answer at once */
    CARD_LIST *entering;  /* card whose entry chain runs, not entered twice */
};
ContainerState &container_state();

/* Request 5376 with a code and its record, when a platform layer listens. */
void ws_notice(int code, void *data);

#endif
