/*
 * setup_values.h - setup variables and string options set by name in the
 * engine's own setup tables for a test, and put back when it ends.
 */
#ifndef KORV_TEST_SETUP_VALUES_H
#define KORV_TEST_SETUP_VALUES_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

/* While a SetupValues lives, set() gives a setup variable ("SMINITQPL"), a
 * string option ("SMPATH") or SMBASE a value, or unsets it with nullopt;
 * the values they had come back when it goes. A value may hold NULs (a
 * packed list); a variable stores it as one string of its multi-string. */
class SetupValues {
  public:
    SetupValues() = default;
    ~SetupValues();
    SetupValues(const SetupValues &) = delete;
    SetupValues &operator=(const SetupValues &) = delete;
    void set(const std::string &name, const std::optional<std::string> &value);

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

#endif
