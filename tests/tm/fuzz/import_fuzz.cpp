/*
 * import_fuzz.cpp - libFuzzer target: random bytes as exported
 * transaction data imported by sm_tm_import_data into a started
 * transaction: customer -seq-> orders (three-row arrays, one of them
 * word-wrapped) -srv-> prices, each table view answered by a model hook
 * that does nothing. Any input must be applied or refused, never a crash,
 * a read past a buffer or a write past an array. Built with clang; not
 * part of ctest.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "installint.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/datacells.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/wrap.h"
#include "korv/qpl/modelcells.h"
#include "korv/tm/tm.h"
#include "korv/tm/tmexport.h"
#include "korv/winstack/reset.h"
#include "model_cells.h"
#include "msgstate.h"
#include "screen_builder.h"
#include "tmcore.h"
#include "tmrec.h"

namespace {

int quiet(int) { return TM_OK; }

FNC_ENTRY g_rows[] = {
    {const_cast<char *>("fuzz_model(i)"), reinterpret_cast<sm_func_t>(quiet), 0, CALL_PROTO, 0, 0},
};

void prop(void *object, int number, const char *text)
{
    tm_item_append(&static_cast<OBJ_HEADER *>(object)->extensions, number, text);
}

struct Source {
    const uint8_t *data;
    size_t size, at;
};

int source_read(void *stream, char *buffer, int count)
{
    Source *s = static_cast<Source *>(stream);
    size_t n = std::min(s->size - s->at, static_cast<size_t>(count));
    std::memcpy(buffer, s->data + s->at, n);
    s->at += n;
    return static_cast<int>(n);
}

/* The screen and its transaction, started; false when it did not start. */
bool scene(ScreenBuilder &b)
{
    model_reset();
    model_scan_cells_fill();
    data_cells().ref_parse = calc_reference_eval;
    model_wrap_install();
    err_print_hook_set([](const char *, int) { return 0; });
    int count = 1;
    sm_install(LIST_PROTO, g_rows, &count);
    WIDGET_REC *cust = b.widget(1, 1, 6, "cust_id");
    WIDGET_REC *no = b.widget(3, 1, 6, "order_no", 3);
    WIDGET_REC *qty = b.widget(3, 10, 5, "qty", 3);
    WIDGET_REC *memo = b.widget(3, 20, 10, "memo", 3);
    WIDGET_REC *price = b.widget(3, 35, 8, "price", 3);
    for (int k = 0; k < 3; ++k)
        memo->elements[k].flags[1] |= 0x40; /* word wrap */
    TVIEW_REC *customer = b.tview("customer", {cust});
    TVIEW_REC *orders = b.tview("orders", {no, qty, memo});
    TVIEW_REC *prices = b.tview("prices", {price});
    for (TVIEW_REC *tv : {customer, orders, prices}) {
        prop(tv, DM_TBLNAME, tm_tv_name(tv));
        prop(tv, DM_HOOK_FN, "fuzz_model");
    }
    for (TVIEW_REC *tv : {customer, orders})
        prop(tv, DM_UPDATABLE, "Y");
    prop(customer, DM_PKEY, "cust_id");
    prop(orders, DM_PKEY, "order_no");
    struct Member {
        WIDGET_REC *w;
        const char *column;
    } members[] = {{cust, "cust_id"}, {no, "order_no"}, {qty, "qty"}, {memo, "memo"}, {price, "price"}};
    for (const Member &m : members) {
        prop(m.w, DM_COLUMN, m.column);
        for (int n : {DM_INSELECT, DM_ININSERT, DM_INUPDATE})
            prop(m.w, n, "Y");
    }
    struct Link {
        int row;
        const char *name, *parent, *child, *type;
    } links[] = {{10, "l_orders", "customer", "orders", "seq"}, {11, "l_prices", "orders", "prices", "srv"}};
    for (const Link &l : links) {
        WIDGET_REC *w = b.widget(l.row, 70, 1, l.name);
        w->widget_type = WT_LINK;
        prop(w, DM_PTABLE, l.parent);
        prop(w, DM_CHTABLE, l.child);
        prop(w, DM_LTYPE, l.type);
    }
    prop(b.screen(), DM_TRAN_MODEL, "fuzz_model");
    model().current_screen = b.screen();
    return sm_tm_command("START t1") == 0 && sm_tm_command("SELECT") == 0;
}

void scene_end()
{
    tm_reset();
    install_reset();
    model_reset();
    smmem_reset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        ScreenBuilder b;
        if (scene(b)) {
            Source source{data, size, 0};
            sm_tm_import_data(&source, source_read);
        }
        tm_reset();
    }
    scene_end();
    return 0;
}
