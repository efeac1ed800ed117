/*
 * calcstate.h - the calculator's process-wide state: buffer pools, the
 * lexer's first-character map, the builtin table and the parse cache.
 */
#ifndef KORV_CALCSTATE_H
#define KORV_CALCSTATE_H

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "calcint.h"

enum { TEXT_POOL_MAX = 4, REF_POOL_MAX = 3, OPERAND_POOL_MAX = 16, MEMO_MAX = 512, MEMO_MODES = 4 };

struct CalcState {
    char *text_pool[TEXT_POOL_MAX] = {};          /* freed 256-byte text buffers */
    int text_pooled = 0;                          /* buffers in text_pool */
    PARSED_REF *ref_pool[REF_POOL_MAX] = {};      /* freed reference records */
    int refs_pooled = 0;                          /* records in ref_pool */
    CALC_OPERAND *operand_pool = nullptr;         /* freed operand entries, linked by below */
    int operands_pooled = 0;                      /* entries in operand_pool */
    signed char first_row[256] = {};              /* first row of each first character, -1 none */
    bool initialised = false;                     /* calc_init has run */
    /* Parse cache by text, one map per tokenising mode (range, concatenation);
       the keys view the texts their entries own. */
    std::unordered_map<std::string_view, std::unique_ptr<ParseMemo>> memos[MEMO_MODES];
    size_t memo_count = 0;                        /* entries in all maps */
    bool memo_enabled = true;                     /* cache in use (benchmarks turn it off) */
    int memo_users = 0;                           /* contexts holding a cache entry now */
    long parses = 0;                              /* expressions and references parsed (tests count them) */
};

CalcState &calc_state();

#endif
