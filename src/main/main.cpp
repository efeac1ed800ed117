/*
 * main.cpp - the engine's entry: install every layer, then run the start-up
 * sequence, the application and close-down.
 */
#include "installers.h"
#include "korv/foundation/startup.h"

int main(int argc, char **argv)
{
    installers_run();
    return app_main(argc, argv);
}
