package orders;

import com.korvimund.jni.CFunctions;
import com.korvimund.jni.Field;
import com.korvimund.jni.FieldInterface;
import com.korvimund.jni.TextHandler;

/** The customer's name: a double click counts its letters in Java. */
public class NameHandler implements TextHandler {
    /** The status line's ordinary attribute (white). */
    private static final int NORMAL = 7;

    @Override
    public int textDoubleClick(FieldInterface field, int occurrence) {
        /* The engine hands every widget as its Field wrapper. */
        String name = ((Field) field).getfield(occurrence).trim();
        /* Blanks and marks such as the apostrophe are not letters. */
        long letters = name.codePoints().filter(Character::isLetter).count();
        CFunctions.sm_d_msg_line("Java counts " + letters + " letters in " + name, NORMAL);
        /* Taken: the click does nothing more. */
        return 1;
    }
}
