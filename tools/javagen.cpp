/*
 * javagen.cpp - writes the Java classes that declare the bridge's native
 * methods and the C++ table that registers them, both from one list
 * (data/java-natives.txt), so the two cannot disagree: a method the Java
 * side declares is registered under the same name and signature, and a
 * registered function that is not written fails the link.
 *
 *   javagen <list> <java output folder> <table header> <forwarders>
 *
 * The list: "class <name> <base> [<interface> ...]" starts a class; each
 * "native <method> <JNI signature> [<C function>]" line after it declares
 * one native method of that class (the C function defaults to
 * jn_<class>_<method>). "#" starts a comment line.
 *
 * "class <name> - [by <owner>]" starts a class of static natives, each
 * "forward <function> <JNI signature> [absent|direct]" forwarding to the
 * engine's exported function of that name; javagen writes the forwarder
 * (jf_<class>_<function>) too. An absent function is declared in Java and
 * left out of the table; a direct one converts its strings itself; an
 * owned one's text result is the caller's to free (freed once copied); "via
 * <adapter>" calls the adapter (forwardnatives.cpp) where this engine's
 * function differs from the Java signature. The
 * owner (bridge when not given) is the layer that registers the class and
 * whose hook and monitor the forwarders use.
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
    std::string method, signature, function, via;
    bool forward = false, absent = false, direct = false, owned = false;
};
struct JavaClass {
    std::string name, base, owner = "bridge";
    std::vector<std::string> interfaces;
    std::vector<Native> natives;
    bool statics() const { return base == "-"; }
};

/* The argument and result types of a JNI signature, one letter each ('L'
 * for a String); false when a type is not one a forwarder handles. */
bool forward_types(const std::string &sig, std::string &args, char &result)
{
    args.clear();
    size_t pos = 1;
    auto one = [&](char &type) {
        if (pos >= sig.size())
            return false;
        type = sig[pos++];
        if (type == 'L') {
            size_t end = sig.find(';', pos);
            if (end == std::string::npos || sig.substr(pos, end - pos) != "java/lang/String")
                return false;
            pos = end + 1;
            return true;
        }
        return type == 'I' || type == 'D' || type == 'V';
    };
    while (pos < sig.size() && sig[pos] != ')') {
        char type = 0;
        if (!one(type) || type == 'V')
            return false;
        args += type;
    }
    ++pos;
    return one(result) && pos == sig.size();
}

const char *jni_type(char type)
{
    switch (type) {
    case 'I': return "jint";
    case 'D': return "jdouble";
    case 'L': return "jstring";
    default: return "void";
    }
}

/* The forwarder of one function: strings converted through the owner's
 * hook, the call under its monitor, a String result converted inside. */
std::string forwarder(const JavaClass &c, const Native &n)
{
    std::string args;
    char result = 0;
    forward_types(n.signature, args, result);
    std::string owner = "ForwardOwner::" + c.owner;
    std::ostringstream out;
    out << "extern \"C\" " << jni_type(result) << " JNICALL " << n.function << "(JNIEnv *env, jclass";
    for (size_t i = 0; i < args.size(); ++i)
        out << ", " << jni_type(args[i]) << " a" << i;
    out << ")\n{\n    JavaCallingEnv calling(env);\n";
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == 'L')
            out << "    " << (n.direct ? "DirectText" : "ForwardText") << " t" << i << "(" << owner
                << ", env, a" << i << ");\n";
    out << "    ForwardCall call(" << owner << ", env);\n    ";
    std::string callee = (n.via.empty() ? n.method : n.via) + "(";
    for (size_t i = 0; i < args.size(); ++i)
        callee += (i ? ", " : "") + (args[i] == 'L' ? "t" + std::to_string(i) + ".text" : "a" + std::to_string(i));
    callee += ")";
    if (result == 'V')
        out << callee << ";\n";
    else if (result == 'L')
        out << "return call." << (n.owned ? "owned_string(" : "string(") << callee << ");\n";
    else
        out << "return " << callee << ";\n";
    out << "}\n\n";
    return out.str();
}

/* The C type of one JNI type at pos, moved past it (every object as
 * jobject); "" when bad. */
std::string c_type(const std::string &sig, size_t &pos)
{
    if (pos >= sig.size())
        return "";
    switch (sig[pos++]) {
    case 'I': return "jint";
    case 'D': return "jdouble";
    case 'Z': return "jboolean";
    case 'J': return "jlong";
    case 'F': return "jfloat";
    case 'B': return "jbyte";
    case 'C': return "jchar";
    case 'S': return "jshort";
    case 'V': return "void";
    case '[': return c_type(sig, pos).empty() ? "" : "jobject";
    case 'L': {
        size_t end = sig.find(';', pos);
        if (end == std::string::npos)
            return "";
        pos = end + 1;
        return "jobject";
    }
    default: return "";
    }
}

/* The C declaration of a native's function with its full parameter list:
 * on 32-bit Windows the JNI convention names a function by the size of
 * its arguments, so a declaration without them would not link. */
std::string c_declaration(const Native &n, bool statics)
{
    std::string params = std::string("JNIEnv *, ") + (statics ? "jclass" : "jobject");
    size_t pos = 1;
    while (pos < n.signature.size() && n.signature[pos] != ')')
        params += ", " + c_type(n.signature, pos);
    ++pos;
    return "extern \"C\" " + c_type(n.signature, pos) + " JNICALL " + n.function + "(" + params + ");\n";
}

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
    if (argc != 5)
        return fail("usage: javagen <list> <java output folder> <table header> <forwarders>");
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
            if (c.statics()) {
                if (c.interfaces.size() == 2 && c.interfaces[0] == "by")
                    c.owner = c.interfaces[1];
                else if (!c.interfaces.empty())
                    return fail(where + "a class of static natives takes only \"by <owner>\"");
                if (c.owner != "bridge" && c.owner != "tm" && c.owner != "dm")
                    return fail(where + "unknown owner " + c.owner);
                c.interfaces.clear();
            }
            classes.push_back(c);
        } else if (kind == "forward") {
            if (classes.empty() || !classes.back().statics())
                return fail(where + "a forward outside a class of static natives");
            Native n;
            n.forward = true;
            if (!(words >> n.method >> n.signature))
                return fail(where + "a forward needs a function and a signature");
            for (std::string flag; words >> flag;) {
                if (flag == "absent")
                    n.absent = true;
                else if (flag == "direct")
                    n.direct = true;
                else if (flag == "owned")
                    n.owned = true;
                else if (flag == "via" && (words >> n.via))
                    continue;
                else
                    return fail(where + "unknown flag " + flag);
            }
            n.function = "jf_" + classes.back().name + "_" + n.method;
            std::string args, declaration;
            char result = 0;
            if (!forward_types(n.signature, args, result) || !java_declaration(n, declaration))
                return fail(where + "bad forward signature " + n.signature);
            for (const Native &other : classes.back().natives)
                if (other.method == n.method)
                    return fail(where + "twice: " + n.method);
            classes.back().natives.push_back(n);
        } else if (kind == "native") {
            if (classes.empty() || classes.back().statics())
                return fail(where + "a native outside a wrapper class");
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
             << "package com.korvimund.jni;\n\n";
        if (c.statics()) {
            java << "public final class " << c.name << " {\n    private " << c.name << "() {\n    }\n";
        } else {
            java << "public class " << c.name << " extends " << c.base;
            for (size_t i = 0; i < c.interfaces.size(); ++i)
                java << (i ? ", " : " implements ") << c.interfaces[i];
            java << " {\n    public " << c.name << "(int id) {\n        super(id);\n    }\n";
        }
        for (const Native &n : c.natives) {
            std::string declaration;
            java_declaration(n, declaration);
            if (c.statics())
                declaration.replace(0, 7, "public static ");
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
            if (!n.absent && declared.insert(n.function).second)
                table << c_declaration(n, c.statics());
    for (const JavaClass &c : classes) {
        size_t count = 0;
        table << "\nconst JNINativeMethod natives_" << c.name << "[] = {\n";
        for (const Native &n : c.natives) {
            if (n.absent)
                continue;
            ++count;
            table << "    {const_cast<char *>(\"" << n.method << "\"), const_cast<char *>(\"" << n.signature
                  << "\"), reinterpret_cast<void *>(" << n.function << ")},\n";
        }
        table << "};\nconstexpr int natives_" << c.name << "_count = " << count << ";\n";
        table << "/* Declared in Java, not registered: this build has not got the function. */\n"
              << "const char *const absent_" << c.name << "[] = {";
        for (const Native &n : c.natives)
            if (n.absent)
                table << "\"" << n.method << "\", ";
        table << "nullptr};\n";
    }
    table << "\n/* The classes the bridge registers itself, in order. */\n"
          << "const JNI_CLASS_ROW native_classes[] = {\n";
    for (const JavaClass &c : classes)
        if (c.owner == "bridge")
            table << "    {\"com.korvimund.jni." << c.name << "\", natives_" << c.name << ", natives_" << c.name
                  << "_count},\n";
    table << "};\n";
    if (!table)
        return fail(std::string("cannot write ") + argv[3]);

    std::ofstream forwarders(argv[4]);
    forwarders << "// Written by javagen from data/java-natives.txt; do not edit.\n"
               << "// Included once, by the forwarding natives.\n\n";
    for (const JavaClass &c : classes)
        for (const Native &n : c.natives)
            if (n.forward && !n.absent)
                forwarders << forwarder(c, n);
    return forwarders ? 0 : fail(std::string("cannot write ") + argv[4]);
}
