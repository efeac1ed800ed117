package com.korvimund.test;

import java.lang.reflect.Proxy;
import java.util.Hashtable;
import javax.naming.Context;
import javax.naming.NameNotFoundException;
import javax.naming.spi.InitialContextFactory;

/** A naming service of one bean home, "ejb/Ledger", for the EJB tests. */
public class FakeContextFactory implements InitialContextFactory {
    public static String lastProviderUrl;

    public static void install() {
        System.setProperty(Context.INITIAL_CONTEXT_FACTORY, FakeContextFactory.class.getName());
    }

    @Override
    public Context getInitialContext(Hashtable<?, ?> environment) {
        lastProviderUrl = (String) environment.get(Context.PROVIDER_URL);
        return (Context) Proxy.newProxyInstance(Context.class.getClassLoader(), new Class<?>[] {Context.class},
                (proxy, method, args) -> {
                    if (method.getName().equals("lookup") && args.length == 1 && "ejb/Ledger".equals(String.valueOf(args[0])))
                        return new LedgerHome();
                    if (method.getName().equals("lookup"))
                        throw new NameNotFoundException(String.valueOf(args[0]));
                    if (method.getName().equals("close"))
                        return null;
                    throw new UnsupportedOperationException(method.getName());
                });
    }

    public static class LedgerHome {
        public Ledger create() {
            return new Ledger();
        }
    }

    /** The bean: a title and numbered lines. */
    public static class Ledger {
        public static int removed;
        private String title = "untitled";
        private final String[] lines = new String[5];

        public String getTitle() {
            return title;
        }

        public void setTitle(String title) {
            this.title = title;
        }

        public String getLine(int n) {
            return lines[n];
        }

        public void setLine(String value, int n) {
            lines[n] = value;
        }

        public void remove() {
            ++removed;
        }
    }
}
