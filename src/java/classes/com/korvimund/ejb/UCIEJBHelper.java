package com.korvimund.ejb;

import com.korvimund.jni.UCIHelper;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.util.Hashtable;
import javax.naming.Context;
import javax.naming.InitialContext;
import javax.naming.NamingException;

/**
 * Enterprise beans for scripts: the bean's home is looked up by name
 * through JNDI (at the provider URL when one is given) and its no-argument
 * create method called by reflection, so no EJB classes are needed here.
 */
public class UCIEJBHelper extends UCIHelper {
    public UCIEJBHelper() {
    }

    public Object createEJB(String name, String providerUrl) {
        Hashtable<String, Object> environment = new Hashtable<>();
        if (providerUrl != null && !providerUrl.isEmpty())
            environment.put(Context.PROVIDER_URL, providerUrl);
        try {
            Context context = new InitialContext(environment);
            Object home = context.lookup(name);
            if (home == null) {
                fail(JV_NOMETHOD, "no home for " + name);
                return null;
            }
            Method create = home.getClass().getMethod("create");
            return create.invoke(home);
        } catch (InvocationTargetException e) {
            fail(JV_EXCEPTION, String.valueOf(e.getCause()));
        } catch (NamingException | ReflectiveOperationException | RuntimeException e) {
            fail(JV_EXCEPTION, e.toString());
        }
        return null;
    }
}
