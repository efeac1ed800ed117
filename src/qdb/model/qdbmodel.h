/*
 * qdbmodel.h - the state of the engine's transaction model.
 */
#ifndef KORV_QDBMODEL_H
#define KORV_QDBMODEL_H

/* The one state record of the model. */
struct QdbModelState {
    char cursor[33] = ""; /* name of the key-check cursor; empty: no check pending */
};

QdbModelState &qdb_model_state();
/* Forgets a pending check; for tests. */
void qdb_model_reset();

#endif
