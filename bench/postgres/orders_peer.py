#!/usr/bin/env python3
"""The peer of the example's table-view work, as a Python programmer would
write it against PostgreSQL with psycopg2: save a new customer with 50
order rows in one transaction, then look the customer up with its orders.

    orders_peer.py CONNINFO FIRST_ID ROUNDS

Prints one line per round: save seconds, lookup seconds.
"""
import sys
import time

import psycopg2


def main():
    conninfo, first, rounds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    conn = psycopg2.connect(conninfo)
    cur = conn.cursor()
    for cust in range(first, first + rounds):
        start = time.perf_counter()
        cur.execute("insert into customers (cust_id, cust_name, cust_city, cust_terms) values (%s, %s, %s, %s)",
                    (cust, "Bench %d" % cust, "", None))
        cur.executemany("insert into orders (cust_id, order_no, order_item, order_qty) values (%s, %s, %s, %s)",
                        [(cust, n, None, None) for n in range(1, 51)])
        conn.commit()
        saved = time.perf_counter()
        cur.execute("select cust_id, cust_name, cust_city, cust_terms from customers where cust_id = %s", (cust,))
        cur.fetchall()
        cur.execute("select order_no, order_item, order_qty from orders where cust_id = %s order by order_no",
                    (cust,))
        rows = cur.fetchall()
        conn.commit()
        found = time.perf_counter()
        assert len(rows) == 50
        print("%.6f %.6f" % (saved - start, found - saved), flush=True)
    conn.close()


if __name__ == "__main__":
    main()
