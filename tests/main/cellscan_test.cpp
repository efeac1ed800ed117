/*
 * cellscan_test.cpp - cells.def is the whole list of upward cells: the
 * source tree is read for function slots of a lower layer that a higher
 * layer fills, and for cell records with a slot the list does not name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "celllist.h"

namespace {

namespace fs = std::filesystem;

struct SourceFile {
    std::string path; /* relative to the source root */
    std::string layer;
    std::vector<std::string> lines;
    std::string text;
};

struct Tree {
    std::vector<std::pair<std::string, std::string>> prefixes; /* path prefix, layer */
    std::map<std::string, int> rank;
    std::vector<SourceFile> files;

    std::string layer_of(const std::string &path) const
    {
        for (const auto &[prefix, layer] : prefixes)
            if (path.compare(0, prefix.size(), prefix) == 0)
                return layer;
        return "";
    }
};

Tree read_tree(const fs::path &root)
{
    Tree t;
    std::ifstream order(root / "tools/layers/layers.txt");
    for (std::string line; std::getline(order, line);) {
        std::istringstream words(line);
        int r;
        std::string layer, path;
        if (line.empty() || line[0] == '#' || !(words >> r >> layer))
            continue;
        t.rank.emplace(layer, r);
        while (words >> path) {
            size_t colon = path.find(':');
            t.prefixes.emplace_back(path.substr(0, colon), colon == std::string::npos ? layer : path.substr(colon + 1));
        }
    }
    for (const char *top : {"src", "include"})
        for (const auto &entry : fs::recursive_directory_iterator(root / top)) {
            std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            SourceFile f;
            f.path = fs::relative(entry.path(), root).generic_string();
            f.layer = t.layer_of(f.path);
            std::ifstream in(entry.path());
            std::stringstream all;
            all << in.rdbuf();
            f.text = all.str();
            std::istringstream lines(f.text);
            for (std::string line; std::getline(lines, line);)
                f.lines.push_back(line);
            t.files.push_back(std::move(f));
        }
    return t;
}

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

/* "name" of a line "Type &name()" followed by ";" or "{": an accessor of a
   record or of a single cell; empty otherwise. */
std::string accessor_name(const std::string &line, std::string *type)
{
    size_t paren = line.find("()");
    if (paren == std::string::npos || line.empty() || !word_char(line[0]))
        return "";
    size_t name = paren;
    while (name > 0 && word_char(line[name - 1]))
        --name;
    size_t amp = line.find_last_not_of(' ', name - 1);
    if (name == paren || name == 0 || amp == std::string::npos || line[amp] != '&')
        return "";
    std::string rest = trim(line.substr(paren + 2));
    if (rest.empty() || (rest[0] != ';' && rest[0] != '{'))
        return "";
    if (type)
        *type = trim(line.substr(0, amp));
    return line.substr(name, paren - name);
}

/* Names of function-pointer slots a line declares: "(*name)(" or
   "some_fn name". */
void function_slots(const std::string &line, std::set<std::string> &out)
{
    for (size_t at = line.find("(*"); at != std::string::npos; at = line.find("(*", at + 2)) {
        size_t b = at + 2, e = b;
        while (e < line.size() && word_char(line[e]))
            ++e;
        if (e > b && line.compare(e, 2, ")(") == 0)
            out.insert(line.substr(b, e - b));
    }
    std::istringstream words(line);
    std::string type, name;
    if (words >> type >> name && type.size() > 3 && type.compare(type.size() - 3, 3, "_fn") == 0) {
        while (!name.empty() && !word_char(name.back()))
            name.pop_back();
        if (!name.empty())
            out.insert(name);
    }
}

struct Fill {
    std::string where, text;
};

/* Every place outside start-up where a file of one layer puts a function
 * into a slot of a lower layer, other than:
 *  - emptying it, or putting back what the same file took out of it;
 *  - an exported setter the application or a platform layer calls (its
 *    name begins with "sm_" or "dm_"): the hooks installed at run time. */
std::vector<Fill> upward_fills(const Tree &t)
{
    std::map<std::string, std::string> accessor_layer; /* accessor -> lowest declaring layer */
    std::set<std::string> cell_accessors;              /* accessors that are a single cell */
    std::set<std::string> slots;                       /* function-pointer slot names */
    for (const SourceFile &f : t.files) {
        if (f.layer.empty() || f.path.size() < 2 || f.path.compare(f.path.size() - 2, 2, ".h") != 0)
            continue;
        for (const std::string &line : f.lines) {
            std::string type, name = accessor_name(line, &type);
            if (!name.empty()) {
                auto [it, fresh] = accessor_layer.emplace(name, f.layer);
                if (!fresh && t.rank.at(f.layer) < t.rank.at(it->second))
                    it->second = f.layer;
                if (type.size() > 3 && type.compare(type.size() - 3, 3, "_fn") == 0)
                    cell_accessors.insert(name);
            }
            function_slots(line, slots);
        }
    }
    std::vector<Fill> found;
    for (const SourceFile &f : t.files) {
        if (f.layer.empty() || f.layer == "main" || f.path.compare(f.path.size() - 4, 4, ".cpp") != 0)
            continue;
        std::set<std::string> own; /* accessors the file defines for itself */
        for (const std::string &line : f.lines) {
            std::string name = accessor_name(trim(line), nullptr);
            if (!name.empty())
                own.insert(name);
        }
        std::string function;
        for (size_t n = 0; n < f.lines.size(); ++n) {
            const std::string &raw = f.lines[n];
            if (!raw.empty() && word_char(raw[0]) && raw.find('(') != std::string::npos && raw.back() != ';')
                function = raw;
            std::string line = trim(raw);
            size_t call = line.find("()");
            size_t eq = line.find(" = ");
            if (call == std::string::npos || eq == std::string::npos || call > eq || line.back() != ';')
                continue;
            std::string name = line.substr(0, call);
            std::string path = line.substr(call + 2, eq - call - 2);
            std::string value = trim(line.substr(eq + 3, line.size() - eq - 4));
            bool plain = true;
            for (char c : name)
                plain = plain && word_char(c);
            if (!plain || own.count(name) || !accessor_layer.count(name))
                continue;
            const std::string &lower = accessor_layer.at(name);
            if (t.rank.at(lower) >= t.rank.at(f.layer))
                continue;
            std::string member = path.substr(path.find_last_of('.') + 1);
            bool is_cell = path.empty() ? cell_accessors.count(name) > 0 : slots.count(member) > 0;
            if (!is_cell || value == "nullptr" || (value.size() >= 2 && value.compare(value.size() - 2, 2, "{}") == 0))
                continue;
            std::string slot = name + "()" + path;
            bool restored = f.text.find(value + "(" + slot + ")") != std::string::npos ||
                            f.text.find(value + " = " + slot + ";") != std::string::npos;
            bool exported = function.find(" sm_") != std::string::npos || function.find(" dm_") != std::string::npos ||
                            function.find("*sm_") != std::string::npos;
            if (restored || exported)
                continue;
            found.push_back({f.path + ":" + std::to_string(n + 1) + " (" + f.layer + " fills " + lower + ")", line});
        }
    }
    return found;
}

/* A layer above fills no slot of a layer below except through cells.def
 * (the executive's services and the calculator's caller were filled by
 * their own installers, outside the list). */
TEST(CellScan, NoHigherLayerFillsALowerLayersSlotOutsideTheList)
{
    Tree t = read_tree(KORV_SOURCE_DIR);
    ASSERT_GT(t.files.size(), 100u);
    std::string wrong;
    for (const Fill &f : upward_fills(t))
        wrong += "\n  " + f.where + ": " + f.text;
    EXPECT_EQ(wrong, "");
}

/* The scan finds a planted fill: a file of the executive that puts its
 * function into a model cell record. */
TEST(CellScan, APlantedUpwardFillIsFound)
{
    Tree t;
    t.rank = {{"model", 1}, {"executive", 3}};
    t.prefixes = {{"include/korv/model/", "model"}, {"src/executive/", "executive"}};
    SourceFile header{"include/korv/model/plant.h", "model", {"struct PlantCells {", "    void (*seen)(int field) = nullptr;",
                                                              "};", "PlantCells &plant_cells();"}, ""};
    SourceFile filler{"src/executive/plant.cpp", "executive", {"void plant_install()", "{",
                                                                "    plant_cells().seen = plant_seen;", "}"}, ""};
    SourceFile restorer{"src/executive/aside.cpp", "executive", {"Aside::Aside() : saved_(plant_cells().seen)", "{",
                                                                 "    plant_cells().seen = saved_;", "}"}, ""};
    restorer.text = "saved_(plant_cells().seen)";
    t.files = {header, filler, restorer};
    std::vector<Fill> found = upward_fills(t);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].where, "src/executive/plant.cpp:3 (executive fills model)");
}

/* What a slot of the list names: the record and member it reaches, with a
 * single-cell accessor followed to the member it returns. */
std::string slot_member(const std::string &slot, const std::map<std::string, std::string> &returns)
{
    std::string s = slot;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, "()") == 0) {
        auto it = returns.find(s.substr(0, s.size() - 2));
        if (it != returns.end())
            s = it->second;
    }
    return s.substr(s.find_last_of('.') + 1);
}

/* Slots of cell records that are no upward cells: the layer's own default
 * a test replaces (the clock, the console, the allocator, a command
 * runner), filled by no file of the engine. */
const std::set<std::string> k_test_seams = {
    "StatusClockCells.local_time", "StatusClockCells.now_seconds", "ConsoleCells.is_terminal",
    "ConsoleCells.read_line",      "ConsoleCells.write",           "TimerCells.tick",
    "InstallCells.alloc",          "LibraryCells.run_command",
};

/* Every function slot of a record named "...Cells" is a row of cells.def,
 * unless it is one of the test seams above. */
TEST(CellScan, EverySlotOfACellRecordIsListed)
{
    Tree t = read_tree(KORV_SOURCE_DIR);
    std::map<std::string, std::string> returns; /* single-cell accessor -> what it returns */
    for (const SourceFile &f : t.files)
        for (const std::string &line : f.lines) {
            std::string name = accessor_name(line, nullptr);
            size_t ret = line.find("{ return ");
            if (!name.empty() && ret != std::string::npos)
                returns[name] = trim(line.substr(ret + 9, line.find(';', ret) - ret - 9));
        }
    std::set<std::string> listed;
    for (const CELL_ROW *row = cell_list(); row->boundary; ++row)
        listed.insert(slot_member(row->slot, returns));
    std::string wrong;
    int records = 0;
    for (const SourceFile &f : t.files) {
        if (f.layer.empty() || f.path.compare(f.path.size() - 2, 2, ".h") != 0)
            continue;
        std::string record;
        for (const std::string &line : f.lines) {
            if (line.compare(0, 7, "struct ") == 0 && line.find("Cells {") != std::string::npos) {
                record = line.substr(7, line.find(' ', 7) - 7);
                ++records;
            } else if (line.compare(0, 2, "};") == 0) {
                record.clear();
            } else if (!record.empty()) {
                std::set<std::string> slots;
                function_slots(line, slots);
                for (const std::string &slot : slots)
                    if (!listed.count(slot) && !k_test_seams.count(record + "." + slot))
                        wrong += "\n  " + f.path + ": " + record + "." + slot;
            }
        }
    }
    EXPECT_GT(records, 20);
    EXPECT_EQ(wrong, "");
}

} // namespace
