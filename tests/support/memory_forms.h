/*
 * memory_forms.h - screens a test opens by name through the real window
 * stack: each builder screen is written as a screen file and listed in the
 * memory form list. The stack's installer runs on construction; windows
 * left open are closed and the list emptied on destruction.
 */
#ifndef KORV_TEST_MEMORY_FORMS_H
#define KORV_TEST_MEMORY_FORMS_H

#include <functional>
#include <map>
#include <string>
#include <vector>

class ScreenBuilder;

class MemoryForms {
  public:
    MemoryForms();
    ~MemoryForms();
    MemoryForms(const MemoryForms &) = delete;
    MemoryForms &operator=(const MemoryForms &) = delete;

    /* Lists the builder's screen under name (false when it cannot be
       written); a later add of the same name replaces it. */
    bool add(const std::string &name, ScreenBuilder &builder);
    /* A screen of lines x columns with one field "f1" of ten columns, or
       laid out by the function. */
    bool add(const std::string &name, int lines = 5, int columns = 20,
             const std::function<void(ScreenBuilder &)> &layout = {});
    /* Closes every open window, the base too. */
    static void close_all();

  private:
    void relist();
    std::map<std::string, std::vector<char>> images_;
};

#endif
