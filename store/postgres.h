#pragma once

// The PostgreSQL engine's pieces that the store's own files share; nothing above the store includes this.

#include "banco.h"
#include "falha.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace Postgres {

// libpq's connection under an open QPSQL connection; null for any other.
PGconn *conexaoDe(const QSqlDatabase &db);

// The schema version prepararEsquema() leaves on a server. It keeps up with the file's.
inline constexpr int VersaoEsquema = 6;
static_assert(VersaoEsquema == Banco::VersaoEsquema);

// The advisory lock under which a database is given its schema or upgraded ("LUMA").
inline constexpr qint64 ChaveDoEsquema = 0x4C554D41;

// libpq's own connection failures carry no SQLSTATE: these codes stand for the two that are not a
// failure to reach the server (an error of the server with no code is one).
inline constexpr char CodigoTls[] = "tls";
inline constexpr char CodigoSemSenha[] = "sem-senha";

// An error of the server, marked as QPSQL marks its own; `codigo` is the SQLSTATE or a code above.
QSqlError erro(const QString &texto, const QString &codigo, QSqlError::ErrorType tipo);
// Whether `erro` came from the server (through QPSQL or erro()) rather than from SQLite.
bool doServidor(const QSqlError &erro);
// The failure of `resultado`, or of the connection when there is no result, as erro() marks it.
QSqlError erroDe(const PGresult *resultado, PGconn *conexao);

// The server's own message in `erro`, on one line, without the code QPSQL appends to it.
QString mensagemDoServidor(const QSqlError &erro);

// Writes the rows of the server behind `db` into `destino`, a new database file of ours with the
// password `senha`, as the transaction open on `db` sees them; `versao` is the schema version of the
// server's tables. Returns "" or the description of the failure, and leaves no file after one.
QString copiarParaArquivo(QSqlDatabase &db, int versao, const QString &destino, const QString &senha);

// Opens a connection named `nome` to `servidor` and gives its database our schema (prepararEsquema);
// the connection is left unopened on failure. The password reaches no message.
Banco::Falha abrirConexao(const QString &nome, const Banco::Servidor &servidor);

// "" when `db` holds our schema at `*versao` (0: the database holds no table yet); else the reason to
// leave it alone: tables of another program, a newer version. Nothing is written.
Banco::Falha conferirEsquema(QSqlDatabase &db, int *versao);

// Gives an empty database the current schema and upgrades an older one, once however many programs
// open it at the same moment, after keeping its agenda in a file on this PC (copiaDoServidor(),
// ".mdb.vN"); a database at the current version is only read.
Banco::Falha prepararEsquema(QSqlDatabase &db, const Banco::Servidor &servidor);

} // namespace Postgres
