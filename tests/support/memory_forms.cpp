/*
 * Turns builder screens into fixed-size images kept in a map by name, and gives the form list one
 * entry per image. Every successful add lists the whole map anew instead of adding one entry, so
 * the list and the map agree after each change. Destruction closes the windows before it empties
 * the list.
 */
#include "memory_forms.h"

#include <cstring>

#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "model_cells.h"
#include "screen_builder.h"

namespace {
/* What the form list assumes of an image it was given without a size. */
enum { IMAGE_SIZE = 65520 };
} // namespace

MemoryForms::MemoryForms()
{
    model_foundation_cells_fill();
}

MemoryForms::~MemoryForms()
{
    close_all();
    sm_rmformlist();
}

// Closes from the top of the stack down, taking the top screen afresh each round because a close
// changes it.
void MemoryForms::close_all()
{
    /* A close that left the same screen on top (refused) ends it. */
    while (SCREEN_REC *s = model().current_screen) {
        window_close_opt(1);
        if (model().current_screen == s)
            break;
    }
}

bool MemoryForms::add(const std::string &name, ScreenBuilder &builder)
{
    std::vector<unsigned char> bytes = screen_file_bytes(builder.screen());
    // Refused before the map is touched, so an earlier screen of the same name stays listed.
    if (bytes.empty() || bytes.size() > IMAGE_SIZE)
        return false;
    std::vector<char> &image = images_[name];
    // The list entry carries no size, so each image is filled out with zeros: a 300-byte screen is
    // followed by 65220 of them. Assigning also clears what a longer image of the same name left
    // behind.
    image.assign(IMAGE_SIZE, 0);
    std::memcpy(image.data(), bytes.data(), bytes.size());
    relist();
    return true;
}

bool MemoryForms::add(const std::string &name, int lines, int columns,
                      const std::function<void(ScreenBuilder &)> &layout)
{
    ScreenBuilder b(lines, columns);
    if (layout)
        layout(b);
    else
        b.widget(1, 1, 10, "f1");
    return add(name, b);
}

void MemoryForms::relist()
{
    sm_rmformlist();
    std::vector<FORMLIST_ITEM> items;
    for (const auto &[name, image] : images_)
        items.push_back({name.c_str(), image.data()});
    // The entry with null pointers marks the end, as no count is passed.
    items.push_back({nullptr, nullptr});
    sm_formlist(items.data());
}
