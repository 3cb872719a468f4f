#pragma once

#include "bruto.h"

#include <string>
#include <vector>

typedef struct pg_conn PGconn;

namespace Banco {
struct Servidor;
}

// The raw side on a database server: a plain program of the libpq C API, running the statements the
// program runs and keeping the rows as the program's lists keep them.

// A connection to `servidor` asking what the program's own asks (UTF-8, the search path that puts the
// program's LIKE operator first, the planner's fraction of a cursor read); the run stops unless it opens.
PGconn *conectarBruto(const Banco::Servidor &servidor);
// Runs `sql`, which gives no rows; the run stops when it fails.
void executarBruto(PGconn *db, const char *sql);

// `sql` over `agenda` (select *, its one `?` bound to `parametro`), its rows kept as guardarContato()
// does: every row from one result, or, for `limite` rows, one fetch of that many from a cursor, as a
// reader of one screen does.
LinhasBrutas contatosBrutos(PGconn *db, const char *sql, const char *parametro = nullptr, int limite = -1);

// The same rows as contatosBrutos() through a cursor fetched as the program fetches its own: 128 rows,
// then four times as many each time up to 8192. Tells what the cursor costs a raw program.
LinhasBrutas contatosEmLotes(PGconn *db, const char *sql, const char *parametro = nullptr);

// The contact statistics window's statements: the totals, whose text goes to `totais`, then each
// group's count through a prepared statement.
LinhasBrutas estatisticasBrutas(PGconn *db, std::string &totais);

// The rows of a table, each column's text as the server writes it, sorted byte by byte.
struct TabelaBruta
{
    std::string nome;
    std::string colunas; // as a statement lists them
    std::vector<std::vector<std::string>> linhas;
    bool operator==(const TabelaBruta &) const = default;
};
// The run stops on a NULL: the program's import stores none.
TabelaBruta lerTabela(PGconn *db, const std::string &nome, const std::string &colunas);
// Writes every table's rows through one COPY each in its text form, in one transaction.
void copiarBruto(PGconn *db, const std::vector<const TabelaBruta *> &tabelas);
