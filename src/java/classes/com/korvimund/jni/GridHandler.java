package com.korvimund.jni;

/** Grid and grid-row events; the answer is the event's result. */
public interface GridHandler {
    default int gridEntry(GridInterface grid, FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int gridExit(GridInterface grid, FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int gridValidate(GridInterface grid, FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int gridRowEntry(GridInterface grid, FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int gridRowExit(GridInterface grid, FieldInterface field, int occurrence, int flags) {
        return 0;
    }
}
