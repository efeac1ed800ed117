package orders;

import com.korvimund.jni.CFunctions;
import com.korvimund.jni.FieldInterface;
import com.korvimund.jni.TabCardHandler;

/** The notes card: Java is told when it comes on top. */
public class CardHandler implements TabCardHandler {
    /** The status line's ordinary attribute (white). */
    private static final int NORMAL = 7;

    @Override
    public void cardCardEntry(FieldInterface card, int reason) {
        CFunctions.sm_d_msg_line("Java sees the notes card on top", NORMAL);
    }
}
