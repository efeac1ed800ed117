/*
 * javabuiltins.cpp - starting and stopping the bridge from QPL.
 */
#include "korv/foundation/installed.h"
#include "korv/java.h"
#include "korv/java/events.h"

void java_builtins_install()
{
    static const BuiltinRow rows[] = {
        {"sm_java_init()", builtin_fn(sm_java_init), CALL_PROTO},
        {"sm_java_end()", builtin_fn(sm_java_end), CALL_PROTO},
    };
    builtins_install(rows);
}
