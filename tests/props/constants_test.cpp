/*
 * constants_test.cpp - the PR_ names of the constant table agree with the
 * built-in family and the request results, and no two unrelated names
 * share a value.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "builtin.h"
#include "korv/props.h"

namespace {

// Reads the constant table into a map from name to number and holds it against the compiled side:
// the built-in property names, the result codes and the uniqueness of assigned values. Each test
// reads the file afresh. A file that cannot be opened gives an empty map, which the first test
// checks for before using it.
std::map<std::string, long> read_table()
{
    std::map<std::string, long> table;
    std::ifstream in(KORV_CONSTANTS_FILE);
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        std::string value = line.substr(tab + 1);
        char *end = nullptr;
        // Base 0 lets the prefix decide, so 0x10 is read as 16.
        long v = std::strtol(value.c_str(), &end, 0);
        if (!value.empty() && *end == 0) /* text values are not numbers */
            table[line.substr(0, tab)] = v;
    }
    return table;
}

std::string constant_of(const char *name)
{
    // Builds the table's spelling: "title" becomes "PR_TITLE".
    std::string s = "PR_";
    for (const char *p = name; *p; ++p)
        s += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return s;
}

TEST(ConstantTable, BuiltInNamesCarryTheirIds)
{
    auto table = read_table();
    ASSERT_FALSE(table.empty());
    /* The table names every id but these aliases and one switch. */
    const std::set<std::string> unnamed = {"chart_3d", "form_3d", "three_d", "value_source", "qor70_pad_to_ctype"};
    for (const NAME_ID_ROW *row = builtin_names; row->name; ++row) {
        auto it = table.find(constant_of(row->name));
        // An exempt name must really be absent, so the list cannot go stale unnoticed.
        if (unnamed.count(row->name)) {
            EXPECT_EQ(it, table.end()) << row->name;
            continue;
        }
        ASSERT_NE(it, table.end()) << row->name;
        EXPECT_EQ(it->second, row->id) << row->name;
    }
    EXPECT_EQ(table.at("PR_3D"), 178);
}

TEST(ConstantTable, ResultCodesAndReservedIds)
{
    auto table = read_table();
    const std::pair<const char *, long> rows[] = {
        {"PR_E_ERROR", PR_E_ERROR},         {"PR_E_ITEM", PR_E_ITEM},
        {"PR_E_CONVERT", PR_E_CONVERT},     {"PR_E_RANGE_ERR", PR_E_RANGE_ERR},
        {"PR_E_BEYOND_SCREEN", PR_E_BEYOND_SCREEN}, {"PR_E_ARGS", PR_E_ARGS},
        {"PR_E_NO_SORT_FUNC", PR_E_NO_SORT_FUNC},   {"PR_APPLICATION", PR_APPLICATION},
        {"PR_CURSCREEN_OR_LDB", PR_CURSCREEN_OR_LDB},
    };
    for (const auto &[name, value] : rows)
        EXPECT_EQ(table.at(name), value) << name;
}

TEST(ConstantTable, AssignedValuesAreDistinct)
{
    std::map<long, std::string> owner;
    for (const auto &[name, value] : read_table()) {
        // Small numbers may repeat, as property ids and values overlap; only the assigned range
        // from 65536 up is compared.
        if (name.rfind("PR_", 0) != 0 || value < 65536 || value >= PR_CURSCREEN_OR_LDB - 1)
            continue;
        // When the value is taken, emplace leaves the first owner in place and returns it, so the
        // message can name both constants.
        auto [it, fresh] = owner.emplace(value, name);
        EXPECT_TRUE(fresh) << name << " and " << it->second;
    }
    // A lower bound, so that a filter matching almost nothing does not pass.
    EXPECT_GE(owner.size(), 80u);
}

} // namespace
