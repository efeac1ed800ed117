package com.korvimund.jni;

/**
 * The factory used when no other is configured: a Java tag is the name of a
 * handler class, made once per tag with its no-argument constructor, or with
 * the one that takes the application.
 */
public class ClassTagFactory implements FactoryInterface {
    protected final ApplicationInterface application;
    private final java.util.Map<String, Object> made = new java.util.HashMap<>();

    public ClassTagFactory(ApplicationInterface application) {
        this.application = application;
    }

    /** The tag's handler when it is of the kind asked for, else null. */
    protected <T> T handler(String tag, Class<T> kind) {
        Object found = made.get(tag);
        if (found == null) {
            try {
                Class<?> cls = Class.forName(tag);
                try {
                    found = cls.getConstructor(ApplicationInterface.class).newInstance(application);
                } catch (NoSuchMethodException e) {
                    found = cls.getConstructor().newInstance();
                }
            } catch (ReflectiveOperationException | LinkageError e) {
                return null;
            }
            made.put(tag, found);
        }
        return kind.isInstance(found) ? kind.cast(found) : null;
    }

    public ScreenHandler getScreenHandler(String tag) {
        return handler(tag, ScreenHandler.class);
    }

    public GroupHandler getGroupHandler(String tag) {
        return handler(tag, GroupHandler.class);
    }

    public GridHandler getGridHandler(String tag) {
        return handler(tag, GridHandler.class);
    }

    public DynamicLabelHandler getDynamicLabelHandler(String tag) {
        return handler(tag, DynamicLabelHandler.class);
    }

    public TextHandler getTextHandler(String tag) {
        return handler(tag, TextHandler.class);
    }

    public ButtonHandler getButtonHandler(String tag) {
        return handler(tag, ButtonHandler.class);
    }

    public TogglebuttonHandler getTogglebuttonHandler(String tag) {
        return handler(tag, TogglebuttonHandler.class);
    }

    public RadiobuttonHandler getRadiobuttonHandler(String tag) {
        return handler(tag, RadiobuttonHandler.class);
    }

    public CheckboxHandler getCheckboxHandler(String tag) {
        return handler(tag, CheckboxHandler.class);
    }

    public OptionmenuHandler getOptionmenuHandler(String tag) {
        return handler(tag, OptionmenuHandler.class);
    }

    public ListboxHandler getListboxHandler(String tag) {
        return handler(tag, ListboxHandler.class);
    }

    public ScaleHandler getScaleHandler(String tag) {
        return handler(tag, ScaleHandler.class);
    }

    public ComboboxHandler getComboboxHandler(String tag) {
        return handler(tag, ComboboxHandler.class);
    }

    public TabCardHandler getTabCardHandler(String tag) {
        return handler(tag, TabCardHandler.class);
    }

    public ActiveXHandler getActiveXHandler(String tag) {
        return handler(tag, ActiveXHandler.class);
    }
}
