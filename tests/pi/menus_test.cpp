/*
 * Runs the menu side of the platform layer against a scripted platform. Changes in the menu system
 * arrive through the hook or a request, are collected in the layer's own records, and reach the
 * platform at the flush, while popups, destroyed menus and chosen items act at once. The
 * platform's handlers call back into the layer to fill each native menu or toolbar, as a real
 * platform would. The fixture logs every menu operation with a copy of its record, so tests can
 * compare order, handles and positions. Menus must be requested or installed and then flushed
 * before their records and handles are looked at.
 */
#include <deque>

#include "korv/executive/keycodes.h"
#include "korv/executive/menus.h"
#include "korv/menus.h"
#include "korv/pi/pi.h"
#include "menustate.h"
#include "pimenus.h"
#include "platform_screen.h"
#include "pool.h"

namespace {

/* A menu of the menu system as a script would load it, shown at one
   place (a root). */
struct FakeMenu {
    MENU_NODE menu{};
    // A deque, because items point at each other and tests hold pointers to them; adding at the
    // end does not move the earlier ones.
    std::deque<MENU_ITEM> items;
    std::deque<MENU_TOOLBAR_ENTRY> entries;
    MENU_INSTANCE root{};
    MENU_SHOW_NODE show{};
    // The parts point at one another inside the object, so a FakeMenu has to stay where it was
    // built and not be copied.
    explicit FakeMenu(std::initializer_list<const char *> labels, int serial = 1)
    {
        for (const char *label : labels) {
            MENU_ITEM &i = items.emplace_back();
            i.label = const_cast<char *>(label);
            i.type = MI_ACTION_BTTN;
            // No mnemonic; 0 would be the first character of the label.
            i.mnemonic = -1;
        }
        // Written as k + 1 < size so that an empty menu does not wrap around below zero.
        for (size_t k = 0; k + 1 < items.size(); ++k)
            items[k].next = &items[k + 1];
        menu.items = items.empty() ? nullptr : &items[0];
        menu.item_count = static_cast<int32_t>(items.size());
        show.menu = &menu;
        show.instance = &root;
        // The links run both ways: the menu leads to the place where it is shown, and that place
        // leads to the menu and its root.
        menu.shown = &show;
        root.node = &show;
        root.serial = serial;
    }
    /* Items shown on the toolbar too. */
    void on_toolbar(std::initializer_list<int> which)
    {
        for (int k : which) {
            items[static_cast<size_t>(k)].flags |= MNF_ON_TOOLBAR;
            MENU_TOOLBAR_ENTRY &e = entries.emplace_back();
            e.item = &items[static_cast<size_t>(k)];
            e.node = &show;
        }
        // All entries are linked again, so a second call extends the toolbar. At least one entry
        // must exist when the root takes the first one.
        for (size_t k = 0; k + 1 < entries.size(); ++k)
            entries[k].next = &entries[k + 1];
        root.toolbar = &entries[0];
    }
};

class Menus : public PlatformScreen {
  protected:
    int handles[16] = {};
    int next_handle = 0;
    void SetUp() override
    {
        // The base goes first; the pools are then put into the state it has prepared.
        PlatformScreen::SetUp();
        PI_MENU_STATE &m = pi_state().menu;
        m.menus = sm_pi_pool_new(MENU_POOL_RECORDS, MENU_POOL_RECORD_SIZE);
        m.items = sm_pi_pool_new(MENU_POOL_RECORDS, MENU_POOL_RECORD_SIZE);
        m.submenus = sm_pi_pool_new(MENU_POOL_RECORDS, MENU_POOL_RECORD_SIZE);
        // Toolbars are both wanted and shown at the start, so a test sees them without switching
        // them on.
        m.flags = MENU_TOOLBARS_WANTED | MENU_TOOLBARS_SHOWN;
        /* The platform makes a native menu or toolbar and has the core
           fill it, as the Windows layer does. Every menu operation is
           logged with a copy of its record (they live on the stack). */
        for (int operation : {PO_TOOLBAR_DESTROY, PO_TOOLBAR_SHOW, PO_TOOLBAR_ADD, PO_TOOLBAR_REMOVE, PO_TOOLBAR_UPDATE,
                              PO_MENU_REMOVE, PO_MENU_DESTROY, PO_MENU_TITLE, PO_MENUBAR_INSTALL, PO_MENU_ITEM_UPDATE})
            logging(operation);
        // Without a handle the request is for a whole bar: a new handle is given and the build
        // calls this operation again for each item. Those calls carry the handle and end here with
        // 0, so the nesting stops.
        logging(PO_MENU_ADD, [this](int, void *data) {
            auto *op = static_cast<PI_MENU_OP *>(data);
            return op->handle ? 0 : sm_pi_menubar_build(op->def, new_handle());
        });
        logging(PO_TOOLBAR_BUILD,
                [this](int, void *data) { return sm_pi_menu_fill(static_cast<PI_MENU_OP *>(data)->def, new_handle()); });
        // A value of 1 asks for the native menu to be built anew, 0 means the platform keeps the
        // one it has.
        logging(PO_MENU_POPUP, [this](int value, void *) { return value ? sm_pi_menubar_rebuild(new_handle()) : 0; });
    }
    struct Logged {
        int operation;
        int value;
        PI_MENU_OP op;
        PI_MENU_SHOW show;
    };
    std::vector<Logged> log;
    void logging(int operation, RecordingPlatform::Action then = nullptr)
    {
        platform->on(operation, [this, operation, then](int value, void *data) {
            Logged l{operation, value, {}, {}};
            // The type behind data depends on the operation: a show record for these two and a
            // menu operation for most others. Destroying and popups carry no record to copy, so
            // their entry keeps just the value.
            if (operation == PO_TOOLBAR_SHOW || operation == PO_MENUBAR_INSTALL)
                l.show = *static_cast<PI_MENU_SHOW *>(data);
            else if (operation != PO_MENU_DESTROY && operation != PO_TOOLBAR_DESTROY && operation != PO_MENU_POPUP)
                l.op = *static_cast<PI_MENU_OP *>(data);
            // Logged before the handler runs, so a bar stands ahead of the items that its own
            // building adds.
            log.push_back(l);
            return then ? then(value, data) : 0;
        });
    }
    std::vector<Logged> logged(int operation)
    {
        std::vector<Logged> out;
        for (const Logged &l : log)
            if (l.operation == operation)
                out.push_back(l);
        return out;
    }
    // Goes round after 16 handles.
    void *new_handle() { return &handles[next_handle++ % 16]; }
    /* The handles and properties of every call of an operation. */
    std::vector<std::pair<void *, int>> calls_of(int operation)
    {
        std::vector<std::pair<void *, int>> out;
        for (const Logged &l : logged(operation))
            out.emplace_back(l.op.handle, l.op.property);
        return out;
    }
};

TEST_F(Menus, ChangesCollectIntoOneUpdatePerPropertyAndNativeMenu)
{
    FakeMenu m{"New", "Open", "Save"};
    ASSERT_EQ(sm_pi_menu_request(MNS_APPLIC, nullptr, &m.root), 0);
    sm_pi_flush();
    PI_MENU_REC *r = pi_menu_rec_of(&m.menu);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->bar_menu, nullptr);
    EXPECT_EQ(platform->count(PO_MENU_ADD), 4) << "the bar, then its three items";
    // The popup makes a second native menu from the same definition, so from here on each change
    // has two places to go.
    ASSERT_EQ(sm_pi_menu_popup(&m.root), 0);
    ASSERT_NE(r->popup_menu, nullptr);
    // Both records are emptied, the platform's calls and the copies in the log; the handlers stay.
    platform->clear();
    log.clear();

    MENU_PAIR pair{&m.menu, &m.items[1]};
    // Five changes, but only two properties that a native menu shows. Each is sent once to the bar
    // and once to the popup: 2 * 2 = 4 updates, in the order in which the properties first
    // changed.
    for (int property : {MNI_LABEL, MNI_ACCEL, MNI_LABEL, MNI_ACCEL, MNI_CONTROL})
        EXPECT_EQ(hook(WSR_MENU_ITEM_CHANGED, property, &pair), 0);
    EXPECT_EQ(platform->count(PO_MENU_ITEM_UPDATE), 0) << "nothing before the flush";
    sm_pi_flush();
    using Call = std::pair<void *, int>;
    EXPECT_EQ(calls_of(PO_MENU_ITEM_UPDATE), (std::vector<Call>{{r->bar_menu, MNI_LABEL}, {r->popup_menu, MNI_LABEL},
                                                               {r->bar_menu, MNI_ACCEL}, {r->popup_menu, MNI_ACCEL}}))
        << "a control string change sends nothing";
    // "Open" is the second item, at position 1.
    EXPECT_EQ(logged(PO_MENU_ITEM_UPDATE).front().op.position, 1);
    platform->clear();
    // The flush before used up the collected changes, so this one has nothing to send.
    sm_pi_flush();
    EXPECT_EQ(platform->count(PO_MENU_ITEM_UPDATE), 0) << "sent once";
}

TEST_F(Menus, TheSamePopupTwiceKeepsThePlatformsMenu)
{
    FakeMenu a{"Cut", "Copy"}, b{"Undo"};
    b.root.serial = 2;
    EXPECT_EQ(sm_pi_menu_popup(&a.root), 0);
    EXPECT_EQ(sm_pi_menu_popup(&a.root), 0);
    // The first call has the menu built, the second finds the same root still up and keeps it.
    EXPECT_EQ(platform->values(PO_MENU_POPUP), (std::vector<int>{1, 0}));
    // Taken before the next popup, which clears it from the record.
    void *first = pi_menu_rec_of(&a.menu)->popup_menu;
    EXPECT_EQ(sm_pi_menu_popup(&b.root), 0);
    EXPECT_EQ(platform->values(PO_MENU_POPUP), (std::vector<int>{1, 0, 1}));
    ASSERT_EQ(platform->count(PO_MENU_DESTROY), 1) << "the last popup's menu goes";
    // Counted from the end, so this holds only while exactly two calls follow the destroy when b
    // pops up; its single item keeps it so.
    EXPECT_EQ(platform->calls[platform->calls.size() - 3].data, first);
    EXPECT_EQ(pi_menu_rec_of(&a.menu)->popup_menu, nullptr);
}

TEST_F(Menus, ItemsShownOnlyOnTheToolbarAreLeftOutOfNativeMenus)
{
    FakeMenu m{"New", "Tool", "Quit"};
    // This item belongs on the toolbar only, while item 0 appears in both places.
    m.items[1].flags |= DISPLAY_TOOL;
    m.on_toolbar({0, 1});
    sm_pi_menu_request(MNS_APPLIC, nullptr, &m.root);
    sm_pi_flush();
    std::vector<int> positions;
    for (const Logged &l : logged(PO_MENU_ADD))
        if (l.op.handle)
            positions.push_back(l.op.position);
    // Positions are those in the native menu: Quit is item 2 but lands at 1, because Tool is left
    // out before it.
    EXPECT_EQ(positions, (std::vector<int>{0, 1})) << "New and Quit";
    EXPECT_EQ(platform->count(PO_TOOLBAR_ADD), 2) << "the toolbar has both entries";
    platform->clear();
    MENU_PAIR pair{&m.menu, &m.items[1]};
    hook(WSR_MENU_ITEM_CHANGED, MNI_ACTIVE, &pair);
    hook(WSR_MENU_ITEM_CHANGED, MNI_LABEL, &pair);
    sm_pi_flush();
    // Two properties changed, yet the toolbar gets a single update for the item.
    EXPECT_EQ(platform->count(PO_TOOLBAR_UPDATE), 1);
    EXPECT_EQ(platform->count(PO_MENU_ITEM_UPDATE), 0) << "not in the native menus";
}

TEST_F(Menus, TheToolbarOptionOffAndOnDropsAndShowsTheToolbar)
{
    // Set before the install, so that the menu goes to this screen's own menu bar.
    pi_state().options.flags |= PIO_MENUS_PER_SCREEN;
    FakeMenu m{"New", "Open"};
    m.on_toolbar({0});
    MENU_PAIR install{s, &m.root};
    ASSERT_EQ(hook(WSR_MENU_INSTALL, MNS_SCREEN, &install), 0);
    sm_pi_flush();
    PI_SCREEN *ps = sm_pi_screen_of_screen(s);
    PI_MENU_REC *r = pi_menu_rec_of(&m.menu);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ps->menubar.current, r);
    // Gives the handles shown since the last look and empties the log, so each check sees only the
    // calls of its own step.
    auto shown = [&]() {
        std::vector<void *> toolbars;
        for (const Logged &l : logged(PO_TOOLBAR_SHOW))
            toolbars.push_back(l.show.handle);
        log.clear();
        return toolbars;
    };
    ASSERT_EQ(shown(), std::vector<void *>{r->def->toolbar});
    platform->clear();
    hook(WSR_TOOLBAR_DISPLAY, 0, nullptr);
    sm_pi_flush();
    // A show with a null handle takes the toolbar away; the toolbar itself stays with the menu's
    // definition and comes back with the same handle.
    EXPECT_EQ(shown(), std::vector<void *>{nullptr}) << "dropped";
    platform->clear();
    hook(WSR_TOOLBAR_DISPLAY, 1, nullptr);
    sm_pi_flush();
    EXPECT_EQ(shown(), std::vector<void *>{r->def->toolbar}) << "shown again";
    EXPECT_EQ(platform->count(PO_MENUBAR_INSTALL), 0) << "the menu bar stays";
}

TEST_F(Menus, APerScreenMenuIsInstalledBeforeAnyRequest)
{
    pi_state().options.flags |= PIO_MENUS_PER_SCREEN;
    FakeMenu own{"Own"}, other{"Other"};
    // Each root has its own serial, so the two menus are not taken for the same one.
    other.root.serial = 2;
    MENU_INSTALLED installed{};
    installed.root = &own.root;
    // An extension block as the screen's chain holds it: the header first and the menu data
    // directly behind it.
    struct {
        EXT_BLOCK head;
        MENU_EXT ext;
    } block{};
    block.head.tag = EXT_MENU;
    block.ext.installed = &installed;
    ScreenBuilder b2{24, 40};
    b2.widget(2, 2, 5, "f");
    SCREEN_REC *s2 = b2.screen();
    s2->screen_id = 9;
    // Put at the front of the chain, so the screen's other extensions stay reachable behind it.
    block.head.next = s2->h.extensions;
    s2->h.extensions = &block.head;
    ASSERT_EQ(hook(WSR_SCREEN_OPEN, 0, s2), 0);
    // The first pair repeats the menu the screen already carries, the second is a new one laid
    // over it.
    MENU_PAIR again{s2, &own.root}, request{s2, &other.root};
    hook(WSR_MENU_INSTALL, MNS_SCREEN, &again);
    hook(WSR_MENU_INSTALL, MNS_OVERRIDE, &request);
    sm_pi_flush();
    std::vector<void *> built;
    for (const Logged &l : logged(PO_MENU_ADD))
        if (!l.op.handle)
            built.push_back(l.op.def->node);
    EXPECT_EQ(built, (std::vector<void *>{&own.root, &other.root})) << "its own first, not twice";
    PI_SCREEN *ps = sm_pi_screen_of_screen(s2);
    // The override becomes the current menu, but the screen's own menu is still remembered beneath
    // it.
    EXPECT_EQ(ps->menubar.screen_menu, pi_menu_rec_of(&own.menu));
    EXPECT_EQ(ps->menubar.current, pi_menu_rec_of(&other.menu)) << "the override is on top";
    // The close is flushed while the block is still in the chain. The block is local to the test,
    // so it then has to be unlinked before the screen is freed.
    hook(WSR_SCREEN_CLOSE, 0, s2);
    sm_pi_flush();
    /* only the menu block goes: blocks added since stay for the screen's free */
    for (EXT_BLOCK **at = &s2->h.extensions; *at; at = &(*at)->next)
        if (*at == &block.head) {
            *at = block.head.next;
            break;
        }
}

TEST_F(Menus, ChoosingAndHelpBecomeStringEventsAndTheHelpBracket)
{
    FakeMenu m{"Save"};
    m.items[0].control = const_cast<char *>("^save_all");
    m.menu.entry_fnc = const_cast<char *>("^enter_menu");
    sm_pi_menu_request(MNS_APPLIC, nullptr, &m.root);
    sm_pi_flush();
    PI_MENU_ITEM_REC *item = pi_menu_item_rec_of(&m.items[0]);
    ASSERT_NE(item, nullptr);
    // The index leads from a command back to the record, so the two must stay a pair.
    EXPECT_EQ(sm_pi_menu_pool_entry(item->index), item) << "the command id is 1000 + the pool index";
    int index = -1;
    // Property -11 answers the record's pool index through the int.
    EXPECT_EQ(sm_pi_menu_item_prop(item, -11, &index), 0);
    EXPECT_EQ(index, item->index);
    EXPECT_EQ(sm_pi_menu_item_exec(item), 0);
    EXPECT_EQ(sm_pi_queue_pop(), PI_EV_CONTROL);
    // The words that follow PI_EV_CONTROL are not looked at; clearing them leaves the next check
    // an empty queue.
    sm_pi_queue_clear();
    // Queues the menu's entry function as a string event, found through the native handle of the
    // bar. Its counterpart below has no function to queue and leaves the queue empty.
    EXPECT_EQ(sm_pi_menu_text111(1, pi_menu_rec_of(&m.menu)->bar_menu), 0);
    EXPECT_EQ(sm_pi_queue_pop(), PI_EV_CONTROL);
    sm_pi_queue_clear();
    EXPECT_EQ(sm_pi_menu_text112(1, pi_menu_rec_of(&m.menu)->bar_menu), 0) << "no exit function";
    EXPECT_EQ(sm_pi_queue_count(), 0);
    // A handle that no menu has is answered with PI_NO_RECORD and not with 0.
    EXPECT_EQ(sm_pi_menu_text111(5, nullptr), PI_NO_RECORD);
    // Choosing with 2 asks for help: the HELP key is queued between an opening and a closing word,
    // and the item is remembered until the opening word is read.
    EXPECT_EQ(sm_pi_menu_item_choose(2, item), 0);
    EXPECT_EQ(queued_words(), (std::vector<int>{PI_EV_MENU_HELP_OPEN, HELP, PI_EV_MENU_HELP_CLOSE}));
    EXPECT_EQ(pi_state().menu.chosen, &m.items[0]);
}

TEST_F(Menus, TheHelpBracketHighlightsTheChosenItemForTheHelpKeyInside)
{
    FakeMenu m{"Save", "Print"};
    // The two tags come back apart: the extended one as the topic, the plain one as the screen.
    m.items[0].help_tag = const_cast<char *>("savehelp");
    m.items[0].ext_help_tag = const_cast<char *>("saving");
    sm_pi_menu_request(MNS_APPLIC, nullptr, &m.root);
    sm_pi_flush();
    PI_MENU_ITEM_REC *item = pi_menu_item_rec_of(&m.items[0]);
    ASSERT_NE(item, nullptr);
    const char *topic = nullptr, *screen = nullptr;
    ASSERT_EQ(sm_pi_menu_item_choose(2, item), 0);
    EXPECT_EQ(pi_highlighted_item(&topic, &screen), 0) << "not before the bracket is read";
    // Reads the opening word and stops in front of HELP. The chosen item moves to the highlighted
    // one, and chosen is empty from then on.
    EXPECT_EQ(sm_pi_input_take_internal(), 1) << "HELP waits after the opening word";
    ASSERT_EQ(pi_highlighted_item(&topic, &screen), 1);
    EXPECT_STREQ(topic, "saving");
    EXPECT_STREQ(screen, "savehelp");
    EXPECT_EQ(pi_state().menu.chosen, nullptr);
    // The key must be taken out first, or the closing word behind it could not be read.
    EXPECT_EQ(sm_pi_queue_pop(), HELP);
    // The closing word is used up without a key behind it, hence 0.
    EXPECT_EQ(sm_pi_input_take_internal(), 0);
    EXPECT_EQ(pi_highlighted_item(&topic, &screen), 0) << "the closing word ends it";

    /* Help forgets the item; an item deleted inside the bracket is gone. */
    ASSERT_EQ(sm_pi_menu_item_choose(2, item), 0);
    sm_pi_input_take_internal();
    // Called while the bracket is still open, so the item goes before its closing word is read.
    pi_highlighted_forget();
    EXPECT_EQ(pi_highlighted_item(&topic, &screen), 0);
    // HELP and the closing word are still queued from the round just cut short.
    sm_pi_queue_clear();
    ASSERT_EQ(sm_pi_menu_item_choose(2, item), 0);
    sm_pi_input_take_internal();
    // The highlighted item must go with the deleted one, or help would read tags from an item that
    // no longer exists.
    sm_pi_menu_item_hide(MENU_PLACE_DELETED, &m.menu, &m.items[0]);
    EXPECT_EQ(pi_highlighted_item(&topic, &screen), 0);
}

} // namespace

namespace {

TEST_F(Menus, DestroyingAMenuDropsItsNativeMenusAndToolbar)
{
    pi_state().options.flags |= PIO_MENUS_PER_SCREEN;
    FakeMenu m{"New", "Open"};
    m.on_toolbar({0});
    MENU_PAIR install{s, &m.root};
    ASSERT_EQ(hook(WSR_MENU_INSTALL, MNS_SCREEN, &install), 0);
    sm_pi_flush();
    PI_MENU_REC *r = pi_menu_rec_of(&m.menu);
    ASSERT_NE(r, nullptr);
    // Both handles are taken before the destroy, because the records that hold them are given up
    // by it.
    void *toolbar = r->def->toolbar;
    void *bar = r->bar_menu;
    ASSERT_NE(bar, nullptr);
    log.clear();
    EXPECT_EQ(hook(WSR_MENU_DESTROY, 0, &m.menu), 0);
    std::vector<std::pair<int, int>> destroyed;
    for (const Logged &l : log)
        destroyed.emplace_back(l.operation, l.value);
    // The value 1 on the menu's destroy says that it was the current one. The toolbar goes first.
    EXPECT_EQ(destroyed, (std::vector<std::pair<int, int>>{{PO_TOOLBAR_DESTROY, 0}, {PO_MENU_DESTROY, 1}}))
        << "the toolbar, then the bar's menu, which was current";
    EXPECT_EQ(platform->calls.back().data, bar);
    EXPECT_EQ(platform->calls[platform->calls.size() - 2].data, toolbar);
    EXPECT_EQ(sm_pi_screen_of_screen(s)->menubar.current, nullptr);
    EXPECT_EQ(pi_menu_rec_of(&m.menu), nullptr) << "its record is free";
    // The second call finds no record and still answers 0.
    EXPECT_EQ(hook(WSR_MENU_DESTROY, 0, &m.menu), 0) << "twice is harmless";
}

/* The menu system's choice of a popup, as its dispatcher answers it. */
MENU_INSTALLED *g_choice = nullptr;
int choose(int operation, int, void *data)
{
    // Only the question for a popup is answered, by filling in the request; every other operation
    // gets 0 and leaves its data alone.
    if (operation == MENU_OP_POPUP_CHOOSE)
        static_cast<MENU_REQUEST *>(data)->installed = g_choice;
    return 0;
}

TEST_F(Menus, ADialogPopsUpOnlyItsOwnMenus)
{
    FakeMenu m{"Cut"};
    MENU_INSTALLED installed{};
    installed.root = &m.root;
    g_choice = &installed;
    // The dispatcher is global, so it is put back at the end, together with the screen's flags.
    menu_dispatch_fn kept = menu_state().dispatcher;
    menu_state().dispatcher = choose;
    struct Case {
        int location;
        // Bits added to the screen's own flags. With 0x20000 an application menu does not pop up,
        // while menus of the screen or a field still do; with 0x8000 as well, the application menu
        // pops up again.
        uint32_t screen_flags;
        int popups;
    } const cases[] = {
        {MNL_APPLIC, 0, 1},
        {MNL_APPLIC, 0x20000, 0},
        {MNL_SCREEN, 0x20000, 1},
        {MNL_FIELD, 0x20000, 1},
        {MNL_APPLIC, 0x20000 | 0x8000, 1},
    };
    uint32_t flags = s->flags;
    for (const Case &c : cases) {
        // Every case counts from zero. The same menu popped up again still calls the platform, so
        // later cases can expect 1 as well.
        platform->clear();
        installed.location = c.location;
        s->flags = flags | c.screen_flags;
        // The answer is 0 with or without a popup, so the count of platform calls is the real
        // check.
        EXPECT_EQ(hook(WSR_MENU_POPUP, 0, nullptr), 0);
        EXPECT_EQ(platform->count(PO_MENU_POPUP), c.popups) << c.location << " " << c.screen_flags;
    }
    s->flags = flags;
    menu_state().dispatcher = kept;
}

} // namespace
