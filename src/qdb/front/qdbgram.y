/*
 * qdbgram.y - the grammar of the SQL dialect. Each production's action calls
 * the tree builders; a builder that sets an engine error ends the parse.
 * The productions are numbered in the order they stand here.
 */
%define api.pure full
%define api.prefix {qdb_yy}
%define api.token.prefix {QDB_K_}
%define parse.error simple

%code requires {
#include <cstdint>

#include "qdbtree.h"
}

%code {
#include "qdblex.h"
#include "qdbmem.h"
#include "qdbparse.h"
#include "qdbstate.h"

#define YYINITDEPTH 100
#define YYMAXDEPTH 100000000
#define YYMALLOC qdb_alloc
#define YYFREE qdb_free

static int qdb_yylex(QDB_YYSTYPE *value);
static void qdb_yyerror(const char *text) { qdb_diagnostic(text); }

/* Ends the parse when the last builder set an engine error. */
#define CHECK  do { if (qdb_error()) YYABORT; } while (0)
}

%union {
    int32_t i;
    double d;
    char *s;
    QDB_EXPR *expr;
    QDB_EXPR_LIST *exprs;
    QDB_QUERY_SPEC *spec;
    QDB_QUERY_EXPR *query;
    QDB_TABLE_EXPR *table;
    QDB_FROM_LIST *from;
    QDB_FROM_ITEM *item;
    QDB_COLREF *ref;
    QDB_SORT_KEY *key;
    QDB_SORT_LIST *keys;
    QDB_ASSIGNMENT *assign;
    QDB_ASSIGNMENT_LIST *assigns;
    QDB_NAME_LIST *names;
    QDB_COLUMN_DEF *coldef;
    QDB_CONSTRAINT *cons;
    QDB_CONSTRAINT_LIST *conses;
    QDB_TABLE_ELEMENT *element;
    QDB_ELEMENT_LIST *elements;
    QDB_TREE *tree;
}

%token ALL 257 AND 258 ANY 259 AS 260 ASC 261 AUTHORIZATION 262 AVG 263 BEGIN 264
%token BETWEEN 265 BY 266 CHAR 267 CHECK 268 CLOSE 269 COBOL 270 COMMIT 271 CONTINUE 272
%token COUNT 273 CREATE 275 CURRENT 276 CURSOR 277 DATABASE 278 DATETIME 279 DEC 280
%token DECLARE 281 DEFAULT 282 DELETE 283 DESC 284 DISTINCT 285 DOUBLE 286 DROP 287
%token END 288 ESCAPE 289 EXEC 290 EXISTS 291 FETCH 292 FLOAT 293 FOR 294 FOREIGN 295
%token FORTRAN 296 FOUND 297 FROM 298 GO 299 GOTO 300 GRANT 301 GROUP 302 HAVING 303
%token IN 304 INDICATOR 305 INSERT 306 INT 307 INTO 308 IS 309 KEY 310 LANGUAGE 311
%token LIKE 312 LONG 313 MAX 314 MIN 315 MODULE 316 NOT 317 NULL 318 NUMERIC 319 OF 320
%token ON 321 OPEN 322 OPTION 323 OR 324 ORDER 325 PASCAL 326 PLI 327 PRECISION 328
%token PRIMARY 329 PRIVILEGES 330 PROCEDURE 331 PUBLIC 332 REAL 333 REFERENCES 334
%token ROLLBACK 335 SCHEMA 336 SECTION 337 SELECT 338 SET 339 SMALLINT 340 SOME 341
%token SQL 342 SQLCODE 343 SQLERROR 344 SUM 345 TABLE 346 TO 347 UNION 348 UNIQUE 349
%token UPDATE 350 USER 351 VALUES 352 VIEW 353 WHENEVER 354 WHERE 355 WITH 356 WORK 357
%token COUNT_STAR 274 NOT_BETWEEN 358 NOT_LIKE 359 NOT_IN 360 INVALID 361 NO_MEMORY 362
%token <s> BIND_NAME 363 STRING 364
%token <d> REAL_NUMBER 365
%token <i> INTEGER_NUMBER 366
%token <s> IDENTIFIER 367
%token NE 368 LE 369 GE 370

%left OR
%left AND
%precedence NOT
%left '+' '-'
%left '*' '/'

%type <tree> statement create_database create_table table_definition create_view
%type <tree> view_definition drop_database drop_table drop_view searched_delete positioned_delete
%type <tree> insert_statement insert_body select_statement searched_update positioned_update
%type <coldef> column_definition typed_column
%type <expr> insert_value search_condition boolean_primary predicate comparison_predicate
%type <expr> between_predicate like_predicate null_predicate in_predicate quantified_predicate
%type <expr> exists_predicate subquery value_expression value_primary value_spec
%type <expr> literal_or_parameter parameter literal signed_literal set_function
%type <expr> distinct_set_function general_set_function column_value where_clause having_clause
%type <d> signed_real
%type <i> signed_integer sort_direction comparison_operator set_function_name
%type <keys> order_by_clause sort_key_list
%type <key> sort_key
%type <assign> assignment
%type <assigns> assignment_list
%type <query> query_expression query_term
%type <spec> query_spec
%type <exprs> select_list value_expression_list insert_value_list in_value_list
%type <table> table_expression
%type <from> from_clause table_reference_list
%type <item> table_reference
%type <s> database_name table_name catalog_table_name view_name qualifier column_name
%type <s> correlation_name cursor_name current_of_clause
%type <ref> column_reference
%type <element> table_element
%type <elements> table_element_list
%type <cons> table_constraint references_clause column_constraint
%type <conses> column_constraint_list
%type <names> column_name_list

%start sql_text

%%

statement_start: %empty { qdb_set_error(0); qdb_block_push(); CHECK; } ;

sql_text
    : statement_start statement { qdb_block_pop(); }
    | error { YYABORT; }
    ;

statement
    : create_database | create_table | create_view | drop_database | drop_table | drop_view
    | searched_delete | positioned_delete | insert_statement | select_statement
    | searched_update | positioned_update
    ;

create_database: CREATE DATABASE database_name { $$ = qdb_create_database_new($3); CHECK; } ;
create_table: CREATE TABLE table_definition { $$ = $3; } ;
table_definition
    : catalog_table_name '(' table_element_list ')' { $$ = qdb_create_table_new($1, $3); CHECK; }
    ;

column_definition
    : typed_column
    | typed_column column_constraint_list { $1->constraints = $2; $$ = $1; }
    ;

typed_column
    : column_name CHAR '(' INTEGER_NUMBER ')' { $$ = qdb_column_def_new($1, QDB_T_CHAR, $4); CHECK; }
    | column_name FLOAT    { $$ = qdb_column_def_new($1, QDB_T_FLOAT, 0); CHECK; }
    | column_name DOUBLE   { $$ = qdb_column_def_new($1, QDB_T_DOUBLE, 0); CHECK; }
    | column_name INT      { $$ = qdb_column_def_new($1, QDB_T_INTEGER, 0); CHECK; }
    | column_name LONG     { $$ = qdb_column_def_new($1, QDB_T_INTEGER, 0); CHECK; }
    | column_name DATETIME { $$ = qdb_column_def_new($1, QDB_T_DATETIME, 0); CHECK; }
    ;

create_view: CREATE VIEW view_definition { $$ = $3; } ;
view_definition
    : view_name '(' column_name_list ')' AS query_spec { YYABORT; }
    | view_name AS query_spec { YYABORT; }
    ;

drop_database: DROP DATABASE database_name { $$ = qdb_drop_database_new($3); CHECK; } ;
drop_table: DROP TABLE catalog_table_name { $$ = qdb_drop_table_new($3); CHECK; } ;
drop_view: DROP VIEW view_name { YYABORT; } ;

positioned_delete: DELETE FROM table_name current_of_clause { YYABORT; } ;
searched_delete
    : DELETE FROM table_name where_clause { $$ = qdb_delete_new($3, $4); CHECK; }
    | DELETE FROM table_name { $$ = qdb_delete_new($3, nullptr); CHECK; }
    ;

insert_statement: INSERT INTO insert_body { $$ = $3; } ;
insert_body
    : table_name '(' column_name_list ')' VALUES '(' insert_value_list ')'
        { $$ = qdb_insert_new($1, $3, $7, nullptr); CHECK; }
    | table_name VALUES '(' insert_value_list ')'
        { $$ = qdb_insert_new($1, nullptr, $4, nullptr); CHECK; }
    | table_name '(' column_name_list ')' query_spec
        { $$ = qdb_insert_new($1, $3, nullptr, $5); CHECK; }
    | table_name query_spec
        { $$ = qdb_insert_new($1, nullptr, nullptr, $2); CHECK; }
    ;

insert_value
    : literal_or_parameter
    | NULL { $$ = qdb_node_null(); CHECK; }
    ;

select_statement
    : query_expression order_by_clause { $$ = qdb_select_new($1, $2); CHECK; }
    | query_expression { $$ = qdb_select_new($1, nullptr); CHECK; }
    ;

order_by_clause: ORDER BY sort_key_list { $$ = $3; } ;

sort_key
    : INTEGER_NUMBER { $$ = qdb_sort_key_new(QDB_SORT_ASC, $1, nullptr); CHECK; }
    | column_reference { $$ = qdb_sort_key_new(QDB_SORT_ASC, 0, $1); CHECK; }
    | INTEGER_NUMBER sort_direction { $$ = qdb_sort_key_new($2, $1, nullptr); CHECK; }
    | column_reference sort_direction { $$ = qdb_sort_key_new($2, 0, $1); CHECK; }
    ;

sort_direction
    : ASC { $$ = QDB_SORT_ASC; }
    | DESC { $$ = QDB_SORT_DESC; }
    ;

positioned_update: UPDATE table_name SET assignment_list current_of_clause { YYABORT; } ;
searched_update
    : UPDATE table_name SET assignment_list where_clause { $$ = qdb_update_new($2, $4, $5); CHECK; }
    | UPDATE table_name SET assignment_list { $$ = qdb_update_new($2, $4, nullptr); CHECK; }
    ;

assignment
    : column_name '=' value_expression { $$ = qdb_assignment_new($1, $3); CHECK; }
    | column_name '=' NULL { $$ = qdb_assignment_new($1, qdb_node_null()); CHECK; }
    ;

query_expression
    : query_term
    | query_expression UNION ALL query_term { $$ = qdb_union_new(QDB_Q_UNION, QDB_Q_ALL, $1, $4); CHECK; }
    | query_expression UNION query_term { $$ = qdb_union_new(QDB_Q_UNION, QDB_Q_DISTINCT, $1, $3); CHECK; }
    ;

query_term
    : query_spec { $$ = qdb_query_term_new($1); CHECK; }
    | '(' query_expression ')' { $$ = $2; }
    ;

query_spec
    : SELECT ALL { qdb_block_push(); CHECK; } select_list table_expression
        { $$ = qdb_query_spec_new(QDB_Q_ALL, $4, $5); CHECK; qdb_block_pop(); }
    | SELECT DISTINCT { qdb_block_push(); CHECK; } select_list table_expression
        { $$ = qdb_query_spec_new(QDB_Q_DISTINCT, $4, $5); CHECK; qdb_block_pop(); }
    | SELECT { qdb_block_push(); CHECK; } select_list table_expression
        { $$ = qdb_query_spec_new(QDB_Q_ALL, $3, $4); CHECK; qdb_block_pop(); }
    ;

select_list
    : value_expression_list
    | '*' { $$ = nullptr; }
    ;

table_expression
    : from_clause where_clause group_by_clause having_clause
        { $$ = qdb_table_expression_new($1, $2, $4); CHECK; }
    | from_clause where_clause group_by_clause { $$ = qdb_table_expression_new($1, $2, nullptr); CHECK; }
    | from_clause where_clause having_clause { $$ = qdb_table_expression_new($1, $2, $3); CHECK; }
    | from_clause where_clause { $$ = qdb_table_expression_new($1, $2, nullptr); CHECK; }
    | from_clause group_by_clause having_clause { $$ = qdb_table_expression_new($1, nullptr, $3); CHECK; }
    | from_clause group_by_clause { $$ = qdb_table_expression_new($1, nullptr, nullptr); CHECK; }
    | from_clause having_clause { $$ = qdb_table_expression_new($1, nullptr, $2); CHECK; }
    | from_clause { $$ = qdb_table_expression_new($1, nullptr, nullptr); CHECK; }
    ;

from_clause: FROM table_reference_list { $$ = $2; } ;
group_by_clause: GROUP BY grouping_column_list ;
having_clause: HAVING search_condition { $$ = $2; } ;

table_reference
    : table_name correlation_name { $$ = qdb_from_item_new($1, $2); CHECK; }
    | table_name { $$ = qdb_from_item_new($1, $1); CHECK; }
    ;

where_clause: WHERE search_condition { $$ = $2; } ;

search_condition
    : search_condition OR search_condition { $$ = qdb_node_binary(QDB_OP_OR, $1, $3); CHECK; }
    | search_condition AND search_condition { $$ = qdb_node_binary(QDB_OP_AND, $1, $3); CHECK; }
    | NOT search_condition { $$ = qdb_node_unary(QDB_OP_NOT, $2); CHECK; }
    | boolean_primary
    ;

boolean_primary
    : predicate
    | '(' search_condition ')' { $$ = $2; }
    ;

predicate
    : comparison_predicate | between_predicate | like_predicate | null_predicate
    | in_predicate | quantified_predicate | exists_predicate
    ;

comparison_predicate
    : value_expression comparison_operator value_expression { $$ = qdb_node_binary($2, $1, $3); CHECK; }
    | value_expression comparison_operator subquery { $$ = qdb_node_binary($2, $1, $3); CHECK; }
    ;

comparison_operator
    : '=' { $$ = QDB_OP_EQ; }
    | NE { $$ = QDB_OP_NE; }
    | '>' { $$ = QDB_OP_GT; }
    | '<' { $$ = QDB_OP_LT; }
    | LE { $$ = QDB_OP_LE; }
    | GE { $$ = QDB_OP_GE; }
    ;

between_predicate
    : value_expression NOT_BETWEEN value_expression AND value_expression
        { $$ = qdb_node_unary(QDB_OP_NOT, qdb_node_ternary(QDB_OP_BETWEEN, $1, $3, $5)); CHECK; }
    | value_expression BETWEEN value_expression AND value_expression
        { $$ = qdb_node_ternary(QDB_OP_BETWEEN, $1, $3, $5); CHECK; }
    ;

like_predicate
    : column_value NOT_LIKE literal_or_parameter ESCAPE literal_or_parameter
        { $$ = qdb_node_unary(QDB_OP_NOT, qdb_node_ternary(QDB_OP_LIKE, $1, $3, $5)); CHECK; }
    | column_value NOT_LIKE literal_or_parameter
        { $$ = qdb_node_unary(QDB_OP_NOT, qdb_node_ternary(QDB_OP_LIKE, $1, $3, qdb_node_string(""))); CHECK; }
    | column_value LIKE literal_or_parameter ESCAPE literal_or_parameter
        { $$ = qdb_node_ternary(QDB_OP_LIKE, $1, $3, $5); CHECK; }
    | column_value LIKE literal_or_parameter
        { $$ = qdb_node_ternary(QDB_OP_LIKE, $1, $3, qdb_node_string("")); CHECK; }
    ;

null_predicate
    : column_value IS NOT NULL { $$ = qdb_node_unary(QDB_OP_NOT, qdb_node_unary(QDB_OP_ISNULL, $1)); CHECK; }
    | column_value IS NULL { $$ = qdb_node_unary(QDB_OP_ISNULL, $1); CHECK; }
    ;

in_predicate
    : value_expression NOT_IN subquery { $$ = qdb_node_unary(QDB_OP_NOT, qdb_node_any(QDB_OP_EQ, $1, $3)); CHECK; }
    | value_expression NOT_IN '(' in_value_list ')'
        { $$ = qdb_node_unary(QDB_OP_NOT, qdb_node_in_list($1, $4)); CHECK; }
    | value_expression IN subquery { $$ = qdb_node_any(QDB_OP_EQ, $1, $3); CHECK; }
    | value_expression IN '(' in_value_list ')' { $$ = qdb_node_in_list($1, $4); CHECK; }
    ;

quantified_predicate
    : value_expression comparison_operator ALL subquery { $$ = qdb_node_all($2, $1, $4); CHECK; }
    | value_expression comparison_operator ANY subquery { $$ = qdb_node_any($2, $1, $4); CHECK; }
    | value_expression comparison_operator SOME subquery { $$ = qdb_node_any($2, $1, $4); CHECK; }
    ;

exists_predicate: EXISTS subquery { $$ = qdb_node_unary(QDB_OP_EXISTS, $2); CHECK; } ;
subquery: '(' query_spec ')' { $$ = qdb_node_subquery($2); CHECK; } ;

value_expression
    : value_expression '+' value_expression { $$ = qdb_node_binary(QDB_OP_ADD, $1, $3); CHECK; }
    | value_expression '-' value_expression { $$ = qdb_node_binary(QDB_OP_SUBTRACT, $1, $3); CHECK; }
    | value_expression '*' value_expression { $$ = qdb_node_binary(QDB_OP_MULTIPLY, $1, $3); CHECK; }
    | value_expression '/' value_expression { $$ = qdb_node_binary(QDB_OP_DIVIDE, $1, $3); CHECK; }
    | '+' value_primary { $$ = qdb_node_unary(QDB_OP_PLUS, $2); CHECK; }
    | '-' value_primary { $$ = qdb_node_unary(QDB_OP_NEGATE, $2); CHECK; }
    | value_primary
    ;

value_primary
    : value_spec | column_value | set_function
    | '(' value_expression ')' { $$ = $2; }
    ;

value_spec: parameter | literal ;
literal_or_parameter: parameter | signed_literal ;
parameter: BIND_NAME { $$ = qdb_node_parameter($1); CHECK; } ;

literal
    : STRING { $$ = qdb_node_string($1); CHECK; }
    | REAL_NUMBER { $$ = qdb_node_real($1); CHECK; }
    | INTEGER_NUMBER { $$ = qdb_node_integer($1); CHECK; }
    ;

signed_literal
    : STRING { $$ = qdb_node_string($1); CHECK; }
    | signed_real { $$ = qdb_node_real($1); CHECK; }
    | signed_integer { $$ = qdb_node_integer($1); CHECK; }
    ;

signed_real
    : REAL_NUMBER
    | '+' REAL_NUMBER { $$ = $2; }
    | '-' REAL_NUMBER { $$ = -$2; }
    ;

signed_integer
    : INTEGER_NUMBER
    | '+' INTEGER_NUMBER { $$ = $2; }
    | '-' INTEGER_NUMBER { $$ = static_cast<int32_t>(0u - static_cast<uint32_t>($2)); }
    ;

set_function
    : COUNT_STAR { $$ = qdb_node_aggregate(QDB_F_COUNT_STAR, QDB_Q_ALL, nullptr); CHECK; }
    | distinct_set_function
    | general_set_function
    ;

distinct_set_function
    : set_function_name '(' DISTINCT column_value ')' { $$ = qdb_node_aggregate($1, QDB_Q_DISTINCT, $4); CHECK; }
    ;

general_set_function
    : set_function_name '(' ALL value_expression ')' { $$ = qdb_node_aggregate($1, QDB_Q_ALL, $4); CHECK; }
    | set_function_name '(' value_expression ')' { $$ = qdb_node_aggregate($1, QDB_Q_ALL, $3); CHECK; }
    ;

set_function_name
    : AVG { $$ = QDB_F_AVG; }
    | MAX { $$ = QDB_F_MAX; }
    | MIN { $$ = QDB_F_MIN; }
    | SUM { $$ = QDB_F_SUM; }
    | COUNT { $$ = QDB_F_COUNT; }
    ;

database_name: IDENTIFIER | STRING ;
table_name: IDENTIFIER ;
catalog_table_name: IDENTIFIER ;
view_name: IDENTIFIER ;

column_value: column_reference { $$ = qdb_node_column($1); CHECK; } ;

column_reference
    : qualifier '.' column_name { $$ = qdb_column_ref_find($3, $1); CHECK; }
    | column_name { $$ = qdb_column_ref_find($1, nullptr); CHECK; }
    ;

qualifier: correlation_name ;

table_element
    : column_definition { $$ = qdb_element_column($1); CHECK; }
    | table_constraint { $$ = qdb_element_constraint($1); CHECK; }
    ;

table_element_list
    : table_element_list ',' table_element { qdb_element_list_add($1, $3); CHECK; $$ = $1; }
    | table_element { $$ = qdb_element_list_new(); CHECK; qdb_element_list_add($$, $1); CHECK; }
    ;

table_constraint
    : UNIQUE '(' column_name_list ')' { $$ = qdb_constraint_new(QDB_C_UNIQUE, $3); CHECK; }
    | PRIMARY KEY '(' column_name_list ')' { $$ = qdb_constraint_new(QDB_C_PRIMARY_KEY, $4); CHECK; }
    | CHECK '(' search_condition ')' { $$ = qdb_check_constraint_new($3); CHECK; }
    | FOREIGN KEY references_clause { $$ = $3; }
    ;

references_clause
    : '(' column_name_list ')' REFERENCES catalog_table_name { YYABORT; }
    | '(' column_name_list ')' REFERENCES catalog_table_name '(' column_name_list ')'
        { $$ = qdb_references_new($5, $2, $7); CHECK; }
    ;

column_constraint
    : NOT NULL { $$ = qdb_constraint_new(QDB_C_NOT_NULL, nullptr); CHECK; }
    | NOT NULL UNIQUE { $$ = qdb_constraint_new(QDB_C_UNIQUE, nullptr); CHECK; }
    | NOT NULL PRIMARY KEY { $$ = qdb_constraint_new(QDB_C_PRIMARY_KEY, nullptr); CHECK; }
    | CHECK '(' search_condition ')' { YYABORT; }
    | REFERENCES catalog_table_name { YYABORT; }
    | REFERENCES catalog_table_name '(' column_name_list ')' { $$ = qdb_references_new($2, nullptr, $4); CHECK; }
    ;

column_constraint_list
    : column_constraint_list column_constraint { qdb_constraint_list_add($1, $2); CHECK; $$ = $1; }
    | column_constraint { $$ = qdb_constraint_list_new(); CHECK; qdb_constraint_list_add($$, $1); CHECK; }
    ;

grouping_column_list
    : grouping_column_list ',' column_reference { qdb_group_column_add($3); CHECK; }
    | column_reference { qdb_group_column_add($1); CHECK; }
    ;

column_name_list
    : column_name_list ',' column_name { qdb_name_list_add($1, qdb_name_item_new($3)); CHECK; $$ = $1; }
    | column_name { $$ = qdb_name_list_new(); CHECK; qdb_name_list_add($$, qdb_name_item_new($1)); CHECK; }
    ;

insert_value_list
    : insert_value_list ',' insert_value { qdb_expr_list_add($1, $3); CHECK; $$ = $1; }
    | insert_value { $$ = qdb_expr_list_new(); CHECK; qdb_expr_list_add($$, $1); CHECK; }
    ;

sort_key_list
    : sort_key_list ',' sort_key { qdb_sort_list_add($1, $3); CHECK; $$ = $1; }
    | sort_key { $$ = qdb_sort_list_new(); CHECK; qdb_sort_list_add($$, $1); CHECK; }
    ;

assignment_list
    : assignment_list ',' assignment { qdb_assignment_list_add($1, $3); CHECK; $$ = $1; }
    | assignment { $$ = qdb_assignment_list_new(); CHECK; qdb_assignment_list_add($$, $1); CHECK; }
    ;

value_expression_list
    : value_expression_list ',' value_expression { qdb_expr_list_add($1, $3); CHECK; $$ = $1; }
    | value_expression { $$ = qdb_expr_list_new(); CHECK; qdb_expr_list_add($$, $1); CHECK; }
    ;

table_reference_list
    : table_reference_list ',' table_reference { qdb_from_list_add($1, $3); CHECK; $$ = $1; }
    | table_reference { $$ = qdb_from_list_new(); CHECK; qdb_from_list_add($$, $1); CHECK; }
    ;

in_value_list
    : in_value_list ',' literal_or_parameter { qdb_expr_list_add($1, $3); CHECK; $$ = $1; }
    | literal_or_parameter { $$ = qdb_expr_list_new(); CHECK; qdb_expr_list_add($$, $1); CHECK; }
    ;

column_name: IDENTIFIER ;
correlation_name: IDENTIFIER ;
cursor_name: IDENTIFIER ;
current_of_clause: WHERE CURRENT OF cursor_name { $$ = $4; } ;

%%

static int qdb_yylex(QDB_YYSTYPE *value)
{
    int token = qdb_next_token();
    QDB_LEX_STATE &lex = qdb_state().lex;
    switch (token) {
    case QDB_TOK_IDENTIFIER:
    case QDB_TOK_STRING:
    case QDB_TOK_BIND_NAME:
        value->s = lex.value.s;
        break;
    case QDB_TOK_REAL:
        value->d = lex.value.d;
        break;
    default:
        value->i = lex.value.i;
        break;
    }
    return token < 0 ? 0 : token;
}

int qdb_parse()
{
    int result = qdb_yyparse();
    if (result == 2) {
        qdb_diagnostic("yacc stack overflow");
        qdb_set_error(QDB_ERR_MEMORY);
    }
    return result ? 1 : 0;
}
