/*
 * javagen.cpp - writes the Java classes that declare the bridge's native
 * methods and the C++ table that registers them, both from one list
 * (data/java-natives.txt), so the two cannot disagree: a method the Java
 * side declares is registered under the same name and signature, and a
 * registered function that is not written fails the link.
 *
 *   javagen <list> <java output folder> <table header>
 *
 * The list: "class <name> <base> [<interface> ...]" starts a class; each
 * "native <method> <JNI signature> [<C function>]" line after it declares
 * one native method of that class (the C function defaults to
 * jn_<class>_<method>). "#" starts a comment line.
 */
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {
struct Native {
    std::string method, signature, function;
};
struct JavaClass {
    std::string name, base;
    std::vector<std::string> interfaces;
    std::vector<Native> natives;
};

/* One Java type of a JNI signature at pos, moved past it; "" when bad. */
std::string java_type(const std::string &sig, size_t &pos)
{
    if (pos >= sig.size())
        return "";
    char c = sig[pos++];
    switch (c) {
    case 'I': return "int";
    case 'D': return "double";
    case 'Z': return "boolean";
    case 'J': return "long";
    case 'V': return "void";
    case '[': {
        std::string inner = java_type(sig, pos);
        return inner.empty() ? "" : inner + "[]";
    }
    case 'L': {
        size_t end = sig.find(';', pos);
        if (end == std::string::npos)
            return "";
        std::string name = sig.substr(pos, end - pos);
        pos = end + 1;
        for (char &ch : name)
            if (ch == '/')
                ch = '.';
        return name;
    }
    default: return "";
    }
}

/* "(Ljava/lang/String;I)I" -> "int name(java.lang.String a0, int a1)". */
bool java_declaration(const Native &n, std::string &out)
{
    const std::string &sig = n.signature;
    if (sig.empty() || sig[0] != '(')
        return false;
    size_t pos = 1;
    std::string params;
    for (int i = 0; pos < sig.size() && sig[pos] != ')'; ++i) {
        std::string type = java_type(sig, pos);
        if (type.empty() || type == "void")
            return false;
        params += (i ? ", " : "") + type + " a" + std::to_string(i);
    }
    if (pos >= sig.size())
        return false;
    ++pos;
    std::string result = java_type(sig, pos);
    if (result.empty() || pos != sig.size())
        return false;
    out = "public native " + result + " " + n.method + "(" + params + ");";
    return true;
}

int fail(const std::string &why)
{
    std::cerr << "javagen: " << why << "\n";
    return 1;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return fail("usage: javagen <list> <java output folder> <table header>");
    std::ifstream list(argv[1]);
    if (!list)
        return fail(std::string("cannot read ") + argv[1]);
    std::vector<JavaClass> classes;
    std::string line;
    for (int number = 1; std::getline(list, line); ++number) {
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind) || kind[0] == '#')
            continue;
        std::string where = std::string(argv[1]) + ":" + std::to_string(number) + ": ";
        if (kind == "class") {
            JavaClass c;
            if (!(words >> c.name >> c.base))
                return fail(where + "a class needs a name and a base");
            for (std::string i; words >> i;)
                c.interfaces.push_back(i);
            classes.push_back(c);
        } else if (kind == "native") {
            if (classes.empty())
                return fail(where + "a native outside a class");
            Native n;
            if (!(words >> n.method >> n.signature))
                return fail(where + "a native needs a method and a signature");
            if (!(words >> n.function))
                n.function = "jn_" + classes.back().name + "_" + n.method;
            std::string declaration;
            if (!java_declaration(n, declaration))
                return fail(where + "bad signature " + n.signature);
            classes.back().natives.push_back(n);
        } else {
            return fail(where + "unknown line kind " + kind);
        }
    }

    for (const JavaClass &c : classes) {
        std::ofstream java(std::string(argv[2]) + "/" + c.name + ".java");
        java << "// Written by javagen from data/java-natives.txt; do not edit.\n"
             << "package com.korvimund.jni;\n\n"
             << "public class " << c.name << " extends " << c.base;
        for (size_t i = 0; i < c.interfaces.size(); ++i)
            java << (i ? ", " : " implements ") << c.interfaces[i];
        java << " {\n    public " << c.name << "(int id) {\n        super(id);\n    }\n";
        for (const Native &n : c.natives) {
            std::string declaration;
            java_declaration(n, declaration);
            java << "\n    " << declaration << "\n";
        }
        java << "}\n";
        if (!java)
            return fail("cannot write the class " + c.name);
    }

    std::ofstream table(argv[3]);
    table << "// Written by javagen from data/java-natives.txt; do not edit.\n"
          << "// Included once, by the bridge's registration.\n\n";
    std::set<std::string> declared;
    for (const JavaClass &c : classes)
        for (const Native &n : c.natives)
            if (declared.insert(n.function).second)
                table << "extern \"C\" void " << n.function << "();\n";
    for (const JavaClass &c : classes) {
        table << "\nconst JNINativeMethod natives_" << c.name << "[] = {\n";
        for (const Native &n : c.natives)
            table << "    {const_cast<char *>(\"" << n.method << "\"), const_cast<char *>(\"" << n.signature
                  << "\"), reinterpret_cast<void *>(" << n.function << ")},\n";
        table << "};\n";
    }
    table << "\nconst JNI_CLASS_ROW native_classes[] = {\n";
    for (const JavaClass &c : classes)
        table << "    {\"com.korvimund.jni." << c.name << "\", natives_" << c.name << ", "
              << c.natives.size() << "},\n";
    table << "};\n";
    return table ? 0 : fail(std::string("cannot write ") + argv[3]);
}
