/*
 * recording_component.cpp - the component system of the external-object
 * tests; see recording_component.h.
 */
#include "recording_component.h"

// Builds a table of callbacks that each append one line to a single process-wide list and answer
// with a fixed or predictable value. The list is a function static, so every table made here
// writes to the same one, in call order. Nothing here empties it: a test that compares whole lists
// clears it first through the returned reference.
std::vector<std::string> &component_asked()
{
    static std::vector<std::string> lines;
    return lines;
}

SERVICE_OPS recording_component_system()
{
    // Zeroed first, so an operation not set below stays null.
    SERVICE_OPS ops{};
    ops.call = [](const char *text) -> char * {
        // Static and writable because the caller gets a plain char pointer that must outlive the
        // call; each call hands out this same buffer.
        static char result[] = "7";
        component_asked().push_back(std::string("call ") + text);
        return result;
    };
    ops.create = [](const char *text) {
        component_asked().push_back(std::string("create ") + text);
        return 42;
    };
    ops.destroy = [](void *) {
        component_asked().push_back("destroy");
        return 0;
    };
    ops.log = [](const char *text) {
        component_asked().push_back(std::string("log ") + text);
        return 0;
    };
    ops.get_property = [](int id, const char *name) -> char * {
        // Keeps the answer alive after the return. The next get overwrites it, so an earlier
        // pointer must not be kept.
        static std::string value;
        component_asked().push_back("get " + std::to_string(id) + " " + name);
        value = std::string("value of ") + name;
        return &value[0];
    };
    ops.set_property = [](int id, const char *name, const char *value) {
        component_asked().push_back("set " + std::to_string(id) + " " + name + " " + value);
        return 3;
    };
    ops.raise_exception = [](int code, const char *text) {
        component_asked().push_back("raise " + std::to_string(code) + " " + text);
        return 5;
    };
    return ops;
}
