/*
 * tmservices.h - the model service table handed to transaction-model
 * libraries.
 */
#ifndef KORV_TMSERVICES_H
#define KORV_TMSERVICES_H

enum { TM_MODEL_SERVICE_SLOTS = 63 };

/* Fills the table and hands it to the database manager; 0. */
int tm_model_services_hand_over();

#endif
