package com.korvimund.test;

import com.korvimund.jni.EngineObject;
import java.util.ArrayList;
import java.util.List;

/** What the test handlers were called with, one line a call, for the engine's tests to read. */
public final class Recorder {
    private static final List<String> lines = new ArrayList<>();
    private static int handlersMade;

    private Recorder() {
    }

    static void record(String method, Object object, int... values) {
        StringBuilder line = new StringBuilder(method);
        line.append(' ').append(object instanceof EngineObject ? ((EngineObject) object).id : -1);
        for (int v : values)
            line.append(' ').append(v);
        lines.add(line.toString());
    }

    static void made() {
        ++handlersMade;
    }

    /** The lines so far, joined by newlines; the list starts again empty. */
    public static String take() {
        String text = String.join("\n", lines);
        lines.clear();
        return text;
    }

    public static int handlersMade() {
        return handlersMade;
    }
}
