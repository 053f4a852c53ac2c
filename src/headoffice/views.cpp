/*
 * Holds one SQL text that lays reporting views and two parameterised functions over the mirrored
 * tables work, card and member1. The views build on one another: sales_lines filters the sales
 * rows and cuts out month and year, the grouped sales views read it, and sales_by_month also joins
 * bonus_used_by_month, so a view has to stand in the text after those it reads. The functions go
 * back to the base tables, since their periods run in days, and return numbered rows in statement
 * order. Groups and joins carry the shop, so record numbers of different shops never mix.
 */
#include "views.h"

namespace velmo::headoffice {

// Dates stay texts yyyy.mm.dd, compared byte by byte (COLLATE "C") as the
// desk compares them; the month is the text's first seven characters, the
// year its first four. Rows marked deleted are never counted. A share is
// 100 x part / whole rounded half away from zero (numeric round), 0 when
// the whole is 0, as on the desk's statements. Groups come in the order in
// which the desk's statement lists them: by the record number of their
// first counted row.
const std::string& views_sql() {
  // In settle_sales the head rows take pos 1 to 6 and the groups start at 7; with no bonus used,
  // or with p_service 1, where used yields 0, rows 3 to 6 drop out and pos jumps from 2 to 7. The
  // cast to numeric keeps the fraction for round: 1000 of 8000 is 12.5 and gives 13. Shares are
  // rounded one by one, so three equal groups show 33 each and sum to 99. In sales_by_month the
  // left join keeps a month without card rows, with bonus 0; a month with card rows alone gets no
  // row.
  static const std::string sql = R"SQL(
CREATE OR REPLACE VIEW sales_lines AS
  SELECT shop, recno, ymd, ymd_date, substr(ymd, 1, 7) AS month, substr(ymd, 1, 4) AS year,
         service, worker, menu, price, id1, id2, workno
    FROM "work" WHERE NOT deleted;

CREATE OR REPLACE VIEW sales_by_designer_month AS
  SELECT shop, month, service, worker, count(*) AS lines, sum(price) AS amount, min(recno) AS first_recno
    FROM sales_lines GROUP BY shop, month, service, worker;

CREATE OR REPLACE VIEW sales_by_course_month AS
  SELECT shop, month, service, menu, count(*) AS lines, sum(price) AS amount, min(recno) AS first_recno
    FROM sales_lines GROUP BY shop, month, service, menu;

CREATE OR REPLACE VIEW bonus_used_by_month AS
  SELECT shop, substr(ymd, 1, 7) AS month, count(*) AS visits, sum("use") AS bonus_used
    FROM "card" WHERE NOT deleted GROUP BY shop, substr(ymd, 1, 7);

CREATE OR REPLACE VIEW sales_by_month AS
  SELECT s.shop, s.month, s.lines, s.amount, coalesce(b.bonus_used, 0) AS bonus_used,
         s.amount - coalesce(b.bonus_used, 0) AS net
    FROM (SELECT shop, month, count(*) AS lines, sum(price) AS amount
            FROM sales_lines WHERE service = 0 GROUP BY shop, month) s
    LEFT JOIN bonus_used_by_month b ON b.shop = s.shop AND b.month = s.month;

CREATE OR REPLACE VIEW sales_by_designer_year AS
  SELECT g.shop, g.year, g.service, g.worker, g.lines, g.amount,
         CASE WHEN sum(g.amount) OVER w = 0 THEN 0
              ELSE round(100 * g.amount::numeric / sum(g.amount) OVER w)::integer END AS ratio,
         g.first_recno
    FROM (SELECT shop, year, service, worker, count(*) AS lines, sum(price) AS amount, min(recno) AS first_recno
            FROM sales_lines GROUP BY shop, year, service, worker) g
  WINDOW w AS (PARTITION BY g.shop, g.year, g.service);

CREATE OR REPLACE VIEW sales_by_year AS
  SELECT s.shop, s.year, s.lines, s.amount, coalesce(b.bonus_used, 0) AS bonus_used,
         s.amount - coalesce(b.bonus_used, 0) AS net
    FROM (SELECT shop, year, count(*) AS lines, sum(price) AS amount
            FROM sales_lines WHERE service = 0 GROUP BY shop, year) s
    LEFT JOIN (SELECT shop, substr(ymd, 1, 4) AS year, sum("use") AS bonus_used
                 FROM "card" WHERE NOT deleted GROUP BY shop, substr(ymd, 1, 4)) b
      ON b.shop = s.shop AND b.year = s.year;

CREATE OR REPLACE VIEW customers_by_month AS
  SELECT shop, substr(ymd, 1, 7) AS month, id1, id2, count(*) AS visits, sum(price - "use") AS paid,
         min(recno) AS first_recno
    FROM "card" WHERE NOT deleted GROUP BY shop, substr(ymd, 1, 7), id1, id2;

CREATE OR REPLACE VIEW bonus_balances AS
  SELECT shop, id1, id2, name, bounus AS balance FROM "member1" WHERE NOT deleted;

-- The sales statement (p_service 0) or the service statement (1) of one shop
-- for a period, row for row as the desk builds it; p_by 'worker' or 'menu'.
CREATE OR REPLACE FUNCTION settle_sales(p_shop text, p_from text, p_to text, p_service integer, p_by text)
RETURNS TABLE(pos bigint, kind integer, ratio integer, name text, count bigint, price bigint)
LANGUAGE sql STABLE AS $fn$
  WITH lines AS (
    SELECT recno, CASE WHEN p_by = 'menu' THEN menu ELSE worker END AS key, price
      FROM "work"
     WHERE shop = p_shop AND NOT deleted AND service = p_service
       AND ymd COLLATE "C" >= p_from COLLATE "C" AND ymd COLLATE "C" <= p_to COLLATE "C"),
  total AS (SELECT count(*) AS n, coalesce(sum(price), 0)::bigint AS m FROM lines),
  used AS (
    SELECT coalesce(sum("use"), 0)::bigint AS b FROM "card"
     WHERE p_service = 0 AND shop = p_shop AND NOT deleted
       AND ymd COLLATE "C" >= p_from COLLATE "C" AND ymd COLLATE "C" <= p_to COLLATE "C"),
  groups AS (SELECT key, min(recno) AS first, count(*) AS n, sum(price)::bigint AS m FROM lines GROUP BY key),
  rows AS (
    SELECT 1::bigint AS pos, 3 AS kind, 0 AS ratio,
           CASE WHEN p_service = 0 THEN '총매출' ELSE '총서비스' END AS name, n AS count, m AS price FROM total
    UNION ALL SELECT 2, 3, 0, repeat('=', 20), 0, 0
    UNION ALL SELECT 3, 3, 0, '보너스사용', 0, b FROM used WHERE b > 0
    UNION ALL SELECT 4, 3, 0, repeat('-', 20), 0, 0 FROM used WHERE b > 0
    UNION ALL SELECT 5, 3, 0, '순매출', 0, total.m - used.b FROM total, used WHERE b > 0
    UNION ALL SELECT 6, 3, 0, repeat('=', 20), 0, 0 FROM used WHERE b > 0
    UNION ALL
    SELECT 6 + row_number() OVER (ORDER BY g.first), 1,
           CASE WHEN total.m = 0 THEN 0 ELSE round(100 * g.m::numeric / total.m)::integer END,
           g.key, g.n, g.m
      FROM groups g, total)
  SELECT * FROM rows ORDER BY pos
$fn$;

-- Each customer's paid amount in a period, as the desk's statement lists it;
-- a bound counts when above 0; dropped rows still count in the shares.
CREATE OR REPLACE FUNCTION settle_customers(p_shop text, p_from text, p_to text, p_upper numeric, p_lower numeric)
RETURNS TABLE(pos bigint, id1 text, id2 text, name text, visits bigint, paid bigint, ratio integer, dropped boolean)
LANGUAGE sql STABLE AS $fn$
  WITH visits AS (
    SELECT recno, c.id1, c.id2, (c.price - c."use")::bigint AS paid FROM "card" c
     WHERE c.shop = p_shop AND NOT c.deleted
       AND c.ymd COLLATE "C" >= p_from COLLATE "C" AND c.ymd COLLATE "C" <= p_to COLLATE "C"),
  total AS (SELECT coalesce(sum(paid), 0)::bigint AS m FROM visits),
  groups AS (SELECT v.id1, v.id2, min(recno) AS first, count(*) AS n, sum(v.paid)::bigint AS m
               FROM visits v GROUP BY v.id1, v.id2)
  SELECT row_number() OVER (ORDER BY g.first), g.id1, g.id2,
         (SELECT m.name FROM "member1" m
           WHERE m.shop = p_shop AND NOT m.deleted AND m.id1 = g.id1 AND m.id2 = g.id2
           ORDER BY m.recno LIMIT 1),
         g.n, g.m,
         CASE WHEN total.m = 0 THEN 0 ELSE round(100 * g.m::numeric / total.m)::integer END,
         (p_upper > 0 AND g.m > p_upper) OR (p_lower > 0 AND g.m < p_lower)
    FROM groups g, total
   ORDER BY g.first
$fn$;
)SQL";
  // The string is built on the first call and lives until the program ends, so the reference stays
  // valid. It has to go to the server as one text through a simple query: its SQL comments contain
  // semicolons, so cutting it there would break it, and a parameterised call takes a single
  // command. CREATE OR REPLACE VIEW can add columns at the end but not rename, retype or reorder
  // them; that needs a DROP first, as does a changed RETURNS TABLE list. The bounds of
  // settle_customers are strict: with p_upper 50000, 50000 paid stays and 50001 is flagged
  // dropped.
  return sql;
}

}  // namespace velmo::headoffice
