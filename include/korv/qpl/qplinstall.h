/*
 * qplinstall.h - start-up of the calculator, the bridge and QPL, and the
 * reset of all their state for tests.
 */
#ifndef KORV_QPL_QPLINSTALL_H
#define KORV_QPL_QPLINSTALL_H

/* Checks the operator table, fills the foundation's caller cell and
   registers the QPL builtins; the model's cells are start-up's. */
void qpl_install();
/* Test support: every state record of the subsystem back to its start. */
void qpl_reset();

#endif
