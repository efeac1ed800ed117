/*
 * screenswitch.h - makes an object's screen current for the model's
 * field calls (which work on the current screen) and puts the previous
 * one back.
 */
#ifndef KORV_PROPS_SCREENSWITCH_H
#define KORV_PROPS_SCREENSWITCH_H

#include "korv/model/modelstate.h"
#include "korv/model/screen.h"

class ScreenSwitch {
  public:
    explicit ScreenSwitch(SCREEN_REC *screen) : saved_(model().current_screen)
    {
        if (screen)
            model().current_screen = screen;
    }
    /* The screen a widget lies on. */
    explicit ScreenSwitch(const WIDGET_REC *w) : ScreenSwitch(w->h.owner) {}
    ~ScreenSwitch() { model().current_screen = saved_; }
    ScreenSwitch(const ScreenSwitch &) = delete;
    ScreenSwitch &operator=(const ScreenSwitch &) = delete;

  private:
    SCREEN_REC *saved_;
};

#endif
