package com.korvimund.jni;

/** The text the engine shows for a Java exception. */
public final class ExceptionDescriber {
    private ExceptionDescriber() {
    }

    /** The exception and its causes, one a line, each with the place it was thrown. */
    public static String describe(Throwable thrown) {
        StringBuilder text = new StringBuilder();
        for (Throwable t = thrown; t != null; t = t.getCause()) {
            if (text.length() > 0)
                text.append("\nCaused by: ");
            text.append(t);
            StackTraceElement[] trace = t.getStackTrace();
            if (trace.length > 0)
                text.append("\n    at ").append(trace[0]);
            if (t.getCause() == t)
                break;
        }
        return text.toString();
    }
}
