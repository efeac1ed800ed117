/*
 * qdbkeyword.cpp - the reserved words of the SQL dialect and the search
 * through them.
 */
#include "qdblex.h"

#include "qdbmem.h"

/* Sorted in byte order; the operator part is searched separately. */
const QDB_KEYWORD qdb_keywords[QDB_KEYWORD_COUNT + QDB_OPERATOR_COUNT] = {
    {"all", 257}, {"and", 258}, {"any", 259}, {"as", 260}, {"asc", 261}, {"authorization", 262},
    {"avg", 263}, {"begin", 264}, {"between", 265}, {"by", 266}, {"char", 267},
    {"character", 267}, {"check", 268}, {"close", 269}, {"cobol", 270}, {"commit", 271},
    {"continue", 272}, {"count", 273}, {"create", 275}, {"current", 276}, {"cursor", 277},
    {"database", 278}, {"datetime", 279}, {"dec", 280}, {"decimal", 280}, {"declare", 281},
    {"default", 282}, {"delete", 283}, {"desc", 284}, {"distinct", 285}, {"double", 286},
    {"drop", 287}, {"end", 288}, {"escape", 289}, {"exec", 290}, {"exists", 291},
    {"fetch", 292}, {"float", 293}, {"for", 294}, {"foreign", 295}, {"fortran", 296},
    {"found", 297}, {"from", 298}, {"go", 299}, {"goto", 300}, {"grant", 301}, {"group", 302},
    {"having", 303}, {"in", 304}, {"indicator", 305}, {"insert", 306}, {"int", 307},
    {"integer", 307}, {"into", 308}, {"is", 309}, {"key", 310}, {"language", 311},
    {"like", 312}, {"long", 313}, {"max", 314}, {"min", 315}, {"module", 316}, {"not", 317},
    {"null", 318}, {"numeric", 319}, {"of", 320}, {"on", 321}, {"open", 322}, {"option", 323},
    {"or", 324}, {"order", 325}, {"pascal", 326}, {"pli", 327}, {"precision", 328},
    {"primary", 329}, {"privileges", 330}, {"procedure", 331}, {"public", 332}, {"real", 333},
    {"references", 334}, {"rollback", 335}, {"schema", 336}, {"section", 337}, {"select", 338},
    {"set", 339}, {"smallint", 340}, {"some", 341}, {"sql", 342}, {"sqlcode", 343},
    {"sqlerror", 344}, {"sum", 345}, {"table", 346}, {"to", 347}, {"union", 348},
    {"unique", 349}, {"update", 350}, {"user", 351}, {"values", 352}, {"view", 353},
    {"whenever", 354}, {"where", 355}, {"with", 356}, {"work", 357}, {"<=", 369}, {"<>", 368},
    {">=", 370},
};

// Binary search that ignores case. The rows must ascend in byte order of their lowercase text, and
// a match covers the whole word, so "orders" does not hit "order". Answers the row's token, or 0,
// which no row carries, when nothing matches or rows is 0. The scanner searches the keyword rows
// and the operator rows in separate calls, because '<' sorts before the letters and one search
// over both parts would break the order.
int qdb_keyword_lookup(const char *text, const QDB_KEYWORD *table, int rows)
{
    int low = 0, high = rows - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        // For ">=" among the three operator rows, mid is 1 first; ">=" sorts after "<>", so low
        // becomes 2 and the next probe answers 370.
        int c = qdb_name_compare_nocase(text, table[mid].text);
        if (c == 0)
            return table[mid].token;
        if (c < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    // The scanner turns a word that ends up here into an identifier, and an operator run such as
    // "=<" into an invalid token.
    return 0;
}
