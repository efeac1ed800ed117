package com.korvimund.test;

import com.korvimund.jni.ScreenHandler;
import com.korvimund.jni.ScreenInterface;
import com.korvimund.jni.TPFunctionsInterface;
import com.korvimund.jni.WSFunctionsInterface;

/** A screen's service functions for the middleware layers. */
public class ServiceScreenHandler implements ScreenHandler {
    public int count(ScreenInterface screen, TPFunctionsInterface functions) {
        return functions != null ? 42 : -1;
    }

    public int count(ScreenInterface screen, WSFunctionsInterface functions) {
        return functions != null ? 43 : -1;
    }

    public String title(ScreenInterface screen, WSFunctionsInterface functions) {
        return null;
    }

    public double rate(ScreenInterface screen, WSFunctionsInterface functions) {
        return 2.5;
    }

    public Object target(ScreenInterface screen, WSFunctionsInterface functions) {
        return new ScriptTarget("served");
    }
}
