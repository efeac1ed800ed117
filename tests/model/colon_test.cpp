/*
 * Runs colon expansion, the string and file name helpers and the global variables against small
 * screens built in memory. The expansion tests that do not limit the scan go through expand(),
 * which copies the allocated result into a std::string and hands the answer code out beside it.
 * Field names are looked up on model().current_screen, so a test makes its screen current before
 * it expands anything. The database hook and the options reach beyond one test, so the tests that
 * set them also reset them at their end.
 */
#include <cstring>
#include <string>

#include "korv/model/colon.h"
#include "data_fixture.h"
#include "korv/foundation/fname.h"
#include "korv/model/globals.h"
#include "korv/model.h"
#include "korv/model/objects.h"
#include "korv/model/arrays.h"
#include "korv/model/wrap.h"
#include "korv/foundation/options.h"
#include "refinternal.h"
#include "screen_builder.h"
#include "korv/foundation/settings.h"
#include "korv/foundation/smmem.h"

namespace {
using Colon = DataTest;
using Globals = DataTest;
// The answers expected from a failed expansion: the first for a name or character that cannot be
// used, the second for a parenthesis that is not closed.
enum { SM_FNUM = 32776, SM_MISSPARENS = 32890 };

// The order of the widgets matters, because ":#1" in Expansions must reach "name" as field 1.
// Occurrence 2 of "arr" stays blank on purpose, and "ref" holds text that is itself a colon
// reference. The texts are padded with blanks to the field's width and copied without a
// terminator.
struct ColonScreen {
    ScreenBuilder sb;
    ColonScreen()
    {
        WIDGET_REC *a = sb.widget(1, 0, 6, "name");
        WIDGET_REC *arr = sb.widget(2, 0, 4, "arr", 3);
        WIDGET_REC *ref = sb.widget(6, 0, 8, "ref");
        std::memcpy(a->elements[0].text, "Smith ", 6);
        std::memcpy(arr->elements[0].text, "x   ", 4);
        std::memcpy(arr->elements[2].text, "y   ", 4);
        std::memcpy(ref->elements[0].text, ":name   ", 8);
        model().current_screen = sb.screen();
    }
};

// A null result gives "(unchanged)" both for text with nothing to expand and for a failure, so
// callers must check the answer code as well to tell the two apart.
std::string expand(const char *text, int *answer, int *position = nullptr)
{
    char *out = nullptr;
    *answer = colon_expand_text(&out, text, 0, 0, -1, 0, position);
    // The copy has to be made before the buffer is freed on the next line.
    std::string result = out ? out : "(unchanged)";
    sm_ffree(out);
    return result;
}

// Trailing blanks of a field are dropped, and the blank occurrence 2 of "arr" adds nothing, so
// ":arr" gives "x y" with one blank. Substrings count from 1: ":name(2,3)" takes three characters
// from the second of "Smith", "mit". ":ref" inserts ":name" as it stands, while ":*ref" expands
// the inserted text again. In ":#1:arr" the two values meet without a separator.
TEST_F(Colon, Expansions)
{
    ColonScreen cs;
    const struct {
        const char *text;
        const char *result;
    } rows[] = {
        {"hello :name!", "hello Smith!"},
        {":name", "Smith"},
        {"::name", ":name"},
        {"\\:name", ":name"},
        {"a: b", "(unchanged)"},
        {"a:\"q\"", "(unchanged)"},
        {"a:'q'", "(unchanged)"},
        {"a:`q`", "(unchanged)"},
        {"a:{q}", "(unchanged)"},
        {"no colon", "(unchanged)"},
        {"12::30", "12:30"},
        {"[:arr]", "[x y]"},
        {"[:arr[2]]", "[]"},
        {"[:arr[3]]", "[y]"},
        {"<:(name)>", "<Smith>"},
        {":name(2,3)", "mit"},
        {":name(4)", "th"},
        {":ref", ":name"},
        {":*ref", "Smith"},
        {"x:name(300)y", "xy"},
        {":#1:arr", "Smithx y"},
        {":@SM_SHORT_MAX", "32767"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        // Starting at -1 shows that a successful expansion really writes 0.
        int answer = -1;
        EXPECT_EQ(expand(row.text, &answer), row.result);
        EXPECT_EQ(answer, 0);
    }
}

// Positions count from 0. An unknown name reports its colon, 2 in "x :nothing y"; a character that
// cannot start a name reports itself, 6 for the 3 in "at 12:30"; a missing parenthesis reports the
// end of the text, 6 for ":(name".
TEST_F(Colon, Failures)
{
    ColonScreen cs;
    const struct {
        const char *text;
        int answer;
        int position;
    } rows[] = {
        {"abc:", SM_FNUM, 3},
        {"at 12:30", SM_FNUM, 6},
        {"x :nothing y", SM_FNUM, 2},
        {":(name", SM_MISSPARENS, 6},
        {":+=name", SM_FNUM, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        int answer = 0, position = -1;
        EXPECT_EQ(expand(row.text, &answer, &position), "(unchanged)");
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(position, row.position);
    }
}

TEST_F(Colon, CountAndStartLimitTheScan)
{
    ColonScreen cs;
    char *out = nullptr;
    /* only the last colon is examined */
    EXPECT_EQ(colon_expand(&out, ":nothing :name", 0, 0, 1, 13), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, ":nothing Smith");
    sm_ffree(out);
    // Position 5 is the blank after ":name", so the scan goes back to the colon at 0. The unknown
    // name behind the start is not examined and causes no failure.
    EXPECT_EQ(colon_expand(&out, ":name :nothing", 0, 0, 1, 5), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "Smith :nothing");
    sm_ffree(out);
}

// The colons of the text stand at 0, 6 and 12. The scan runs from the start position towards the
// front and uses up one of the count for each colon met, so start 11 with count 1 finds the colon
// at 6.
TEST_F(Colon, AStartPositionExpandsOnlyFromThereBack)
{
    ColonScreen cs;
    struct Case {
        int count, start;
        const char *result;
    } cases[] = {
        {2, 6, "Smith Smith :name"},  /* the colons at 6 and 0 */
        {3, 6, "Smith Smith :name"},  /* nothing before 0 to use the third on */
        {1, 12, ":name :name Smith"}, /* the last colon only */
        {1, 11, ":name Smith :name"}, /* the one before it */
        {5, 100, "Smith Smith Smith"}, /* a start past the end is the end */
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " from " + std::to_string(c.start));
        char *out = nullptr;
        EXPECT_EQ(colon_expand(&out, ":name :name :name", 0, 0, c.count, c.start), 0);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, c.result);
        sm_ffree(out);
    }
}

// The substring start must work up to the full width of 255. A length reaching past the end is
// cut, so (254,5) gives the two characters left, and a start of 256 gives empty text, not an
// error.
TEST_F(Colon, ASubstringFrom255OfAFullFieldIsItsLastCharacter)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 255, "full");
    std::memset(w->elements[0].text, 'a', 254);
    w->elements[0].text[254] = 'z';
    model().current_screen = sb.screen();
    int answer = -1;
    EXPECT_EQ(expand("<:full(255)>", &answer), "<z>");
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(expand("<:full(254,5)>", &answer), "<az>");
    EXPECT_EQ(expand("<:full(256)>", &answer), "<>");
}

// The field's text is the very reference that reads it, so each rescan would produce another one.
// Expansion has to give up with an error instead of looping.
TEST_F(Colon, SelfFeedingRescanEnds)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 6, "loop");
    std::memcpy(w->elements[0].text, ":*loop", 6);
    model().current_screen = sb.screen();
    int answer = 0;
    expand(":*loop", &answer);
    EXPECT_EQ(answer, SM_FNUM);
}

TEST_F(Colon, DatabaseHookFormats)
{
    ColonScreen cs;
    dbi_hook_set([](int request, int, void *data) {
        auto *req = static_cast<COLON_FORMAT_REQ *>(data);
        if (request != DBI_COLON_FORMAT)
            return -1;
        // The buffer is static because the expansion reads req->value after the hook has returned;
        // a local array would be gone by then.
        static char quoted[64];
        std::snprintf(quoted, sizeof quoted, "%s'%s'", req->form ? "=" : "", req->value);
        req->value = quoted;
        req->value_length = static_cast<int>(std::strlen(quoted));
        return 0;
    });
    int answer = 0;
    // ":+" calls the hook with form 0 and ":=" with a nonzero form, which adds the equals sign. A
    // plain ":name" does not pass through the hook's quoting.
    EXPECT_EQ(expand("where n = :+name", &answer), "where n = 'Smith'");
    EXPECT_EQ(expand("where n :=name", &answer), "where n ='Smith'");
    EXPECT_EQ(expand(":name", &answer), "Smith");
    settings_reset(); /* empties the database hook */
}

TEST_F(Colon, DatabaseHookMayShortenTheValueInPlace)
{
    ColonScreen cs;
    dbi_hook_set([](int request, int, void *data) {
        if (request != DBI_COLON_FORMAT)
            return -1;
        // The value's text is left alone and just its length changes, so the expansion must go by
        // value_length and not by the terminator: 3 of "Smith" is "Smi".
        static_cast<COLON_FORMAT_REQ *>(data)->value_length = 3;
        return 0;
    });
    int answer = -1;
    EXPECT_EQ(expand("<:+name>", &answer), "<Smi>");
    EXPECT_EQ(answer, 0);
    settings_reset(); /* empties the database hook */
}

TEST_F(Colon, WrappedArrayWithoutLimitReadsItsWholeText)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "memo", 2);
    for (int i = 0; i < w->elem_count; ++i)
        w->elements[i].flags[1] |= FB1_WRAP;
    model().current_screen = sb.screen();
    /* no limit on the occurrences: the whole text is read, not a window */
    ARRAY_INFO *info = array_info_attach(w, INT32_MAX, 0, 1);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(array_scroll_init(info), 0);
    /* longer than the two shown lines of four columns */
    ASSERT_EQ(sm_ww_write(1, "one long text", 0), 13);
    int answer = -1;
    EXPECT_EQ(expand("[:memo]", &answer), "[one long text]");
    EXPECT_EQ(answer, 0);
}

TEST_F(Colon, HelpersAndFileNames)
{
    // The size includes the terminator, so 4 leaves room for three characters. A null source or a
    // size of 0 gives null.
    char *copy = string_dup_max("abcdef", 4);
    EXPECT_STREQ(copy, "abc");
    sm_ffree(copy);
    EXPECT_EQ(string_dup_max(nullptr, 4), nullptr);
    EXPECT_EQ(string_dup_max("abc", 0), nullptr);
    auto *zeroed = static_cast<unsigned char *>(fmalloc_zeroed(16));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(zeroed[15], 0);
    sm_ffree(zeroed);

    // Flag 2 replaces an extension, while 4 adds one just where the name has none. A "-" with flag
    // 1 strips it, and flag 8 puts the second argument in place of the file name. A leading dot in
    // the extension is not doubled.
    const struct {
        const char *name, *dir, *ext;
        int flags;
        const char *result;
    } rows[] = {
        {"dir/form.old", "", "scr", 2, "dir/form.scr"},
        {"dir/form.old", "", "scr", 4, "dir/form.old"},
        {"dir/form", "", "scr", 4, "dir/form.scr"},
        {"dir/form.old", "", "-", 1, "dir/form"},
        {"form.old", "lib", "scr", 2, "lib/form.scr"},
        {"dir/form.old", "other", "", 8, "dir/other"},
        {"a.b/form", "", "scr", 4 | 16, "a.b/form"},
        {"form", "", ".scr", 2, "form.scr"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.result);
        char *s = file_name_build_alloc(row.name, row.dir, row.ext, row.flags);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s, row.result);
        sm_ffree(s);
    }
    // With this option set, the extension goes in front of the name.
    sm_option(F_EXTOPT, 1);
    char *s = file_name_build_alloc("form", "", "scr", 2);
    EXPECT_STREQ(s, "scr.form");
    sm_ffree(s);
    options_reset();
}

// Writes arg1 as a digit into the variable, so the text shows which creation's callback ran. An
// arg1 of 9 stands for a callback that fails.
int g_refresh_calls;
int counting_refresh(const char *, int32_t arg1, int32_t, char *data, int length, int)
{
    ++g_refresh_calls;
    if (data && length)
        data[0] = static_cast<char>('0' + arg1);
    return arg1 == 9 ? 1 : 0;
}

// Creation and lookup each run the callback once, which the counter shows as 1 and then 2. Text is
// cut to the variable's width, "abcdef" to "abcd" at width 4. Creation answers 0 even when its
// callback fails, but "@bad" cannot be found afterwards.
TEST_F(Globals, CreateLookupReplaceDelete)
{
    ScreenBuilder sb;
    model().current_screen = sb.screen();
    g_refresh_calls = 0;
    EXPECT_EQ(global_var_create_cb("@dm", 4, 2, 1, counting_refresh, 0), 0);
    EXPECT_EQ(g_refresh_calls, 1);
    char buffer[256];
    EXPECT_EQ(sm_n_getfield(buffer, "@dm"), 1);
    EXPECT_STREQ(buffer, "1");
    EXPECT_EQ(g_refresh_calls, 2);
    EXPECT_EQ(sm_i_putfield("@dm", 2, "abcdef"), 0);
    EXPECT_STREQ(sm_n_fptr("@dm[2]"), "abcd");
    EXPECT_EQ(sm_n_getfield(buffer, "@dm[3]"), -1);

    /* the second creation replaces the first; only its callback runs */
    EXPECT_EQ(global_var_create_cb("@dm", 4, 1, 2, counting_refresh, 0), 0);
    EXPECT_STREQ(sm_n_fptr("@dm"), "2");
    EXPECT_EQ(sm_n_getfield(buffer, "@dm[2]"), -1);
    EXPECT_EQ(global_var_create_cb("@bad", 4, 1, 9, counting_refresh, 0), 0);
    EXPECT_EQ(sm_n_getfield(buffer, "@bad"), -1);

    EXPECT_EQ(global_var_create("@Case", 3, 1), 0);
    EXPECT_EQ(global_var_create("@case", 3, 1), 0);
    EXPECT_EQ(sm_n_putfield("@Case", "A"), 0);
    EXPECT_EQ(sm_n_putfield("@case", "b"), 0);
    EXPECT_STREQ(sm_n_fptr("@Case"), "A");

    // Width and occurrences may each be 1 to 255, and the name must begin with "@".
    EXPECT_EQ(global_var_create("@x", 256, 1), -1);
    EXPECT_EQ(global_var_create("@x", 1, 0), -1);
    EXPECT_EQ(global_var_create("@x", 1, 256), -1);
    EXPECT_EQ(global_var_create("x", 1, 1), -1);

    // Deleting runs the callback one last time; a name already deleted or lacking its "@" is
    // refused.
    int before = g_refresh_calls;
    EXPECT_EQ(global_var_delete("@dm"), 0);
    EXPECT_EQ(g_refresh_calls, before + 1);
    EXPECT_EQ(global_var_delete("@dm"), -1);
    EXPECT_EQ(global_var_delete("dm"), -1);
}

// The null check must come first, as any lookup creates the built-in variables. Occurrences 0 and
// 1 both reach a single-occurrence variable, while 2 and -1 find nothing.
TEST_F(Globals, BuiltinsMadeOnFirstLookup)
{
    EXPECT_EQ(data_state().globals, nullptr);
    DATA_REF ref{};
    ASSERT_NE(global_var_lookup(&ref, "@SM_SHORT_MAX", 0), nullptr);
    char buffer[256];
    dataref_copy_text(buffer, &ref);
    EXPECT_STREQ(buffer, "32767");
    const char *names[] = {"@initialized", "@SM_INT_MAX", "@SM_LONG_MAX"};
    const char *values[] = {"0", "2147483647", "2147483647"};
    for (int k = 0; k < 3; ++k) {
        ASSERT_NE(global_var_lookup(&ref, names[k], 1), nullptr);
        dataref_copy_text(buffer, &ref);
        EXPECT_STREQ(buffer, values[k]);
    }
    EXPECT_EQ(global_var_lookup(&ref, "@initialized", 2), nullptr);
    EXPECT_EQ(global_var_lookup(&ref, "@initialized", -1), nullptr);
}
} // namespace
