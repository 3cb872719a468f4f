/*
 * Sorts a failed database call into one kind of Erro, whichever engine it came from, and words it
 * in Portuguese for the user. The engine is told apart first, then its code is mapped: SQLite's by
 * a switch, the server's by a table. Both the description and the answer on whether a failure is
 * passing start from that kind, so moving a code to another kind changes the two together. Nothing
 * here keeps state; each result depends on the error passed in.
 */
#include "banco.h"
#include "falha.h"
#include "postgres.h"

#include <sqlite3.h>

using Banco::Erro;

namespace {

Erro tipoNoSqlite(const QSqlError &erro)
{
    // With no code and no statement at fault, the error did not come from running SQL. A statement
    // error without a code goes on instead: its empty code converts to 0 and ends in Outro.
    if (erro.nativeErrorCode().isEmpty() && erro.type() != QSqlError::StatementError)
        return Erro::NaoAberto;
    // The low byte of an extended result code is its primary code: 2067, a unique constraint,
    // gives 2067 & 0xFF = 19, which is SQLITE_CONSTRAINT.
    switch (erro.nativeErrorCode().toInt() & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Erro::Ocupado;
    case SQLITE_CONSTRAINT:
        return Erro::Duplicado;
    case SQLITE_NOTADB:
        return Erro::NaoEhBanco;
    case SQLITE_CORRUPT:
        return Erro::Danificado;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return Erro::SemPermissao;
    case SQLITE_CANTOPEN:
        return Erro::NaoAbre;
    case SQLITE_FULL:
        return Erro::DiscoCheio;
    case SQLITE_IOERR:
        return Erro::EntradaSaida;
    case SQLITE_NOMEM:
        return Erro::SemMemoria;
    default:
        return Erro::Outro;
    }
}

// The server's SQLSTATEs, and the codes that stand for libpq's own connection failures.
struct CodigoDoServidor
{
    const char *codigo;
    Erro tipo;
};
// A kind chosen here reaches beyond the message: Remessa::confirmar() takes Inalcancavel to mean
// that the outcome of a COMMIT is unknown.
const CodigoDoServidor CodigosDoServidor[] = {
    {"23505", Erro::Duplicado},
    {"25P02", Erro::Desfeita},
    {"42501", Erro::SemPermissao},
    // A serialization failure, a deadlock, a lock not available, no connection slot left.
    {"40001", Erro::Ocupado},
    {"40P01", Erro::Ocupado},
    {"55P03", Erro::Ocupado},
    {"53300", Erro::Ocupado},
    {"28P01", Erro::Autenticacao},
    {"28000", Erro::Autenticacao},
    {Postgres::CodigoSemSenha, Erro::Autenticacao},
    {Postgres::CodigoTls, Erro::Tls},
    {"3D000", Erro::BancoInexistente},
    // The server shut down or restarted, or is not yet ready.
    {"57P01", Erro::Inalcancavel},
    {"57P02", Erro::Inalcancavel},
    {"57P03", Erro::Inalcancavel},
    {"53100", Erro::DiscoCheio},
    {"53200", Erro::SemMemoria},
    {"XX001", Erro::Danificado},
    {"XX002", Erro::Danificado},
};

Erro tipoNoServidor(const QSqlError &erro)
{
    const QString codigo = erro.nativeErrorCode();
    // libpq gives no SQLSTATE when it fails on its own: the connection failed or was lost.
    if (codigo.isEmpty() || codigo.startsWith(QLatin1String("08")))
        return Erro::Inalcancavel;
    // Codes match whole, not by their class: 23505 gives Duplicado, while 23503, of the same
    // class, ends in Outro.
    for (const CodigoDoServidor &c : CodigosDoServidor)
        if (codigo == QLatin1String(c.codigo))
            return c.tipo;
    return Erro::Outro;
}

// `frase`, followed by what the server (or libpq) said.
QString comMensagemDoServidor(const QString &frase, const QSqlError &erro)
{
    const QString mensagem = Postgres::mensagemDoServidor(erro);
    return mensagem.isEmpty() ? frase + u'.' : frase + QStringLiteral(": ") + mensagem;
}

} // namespace

namespace Banco {

// The engine must be settled before the code is read, since an empty code means a lost connection
// for the server but a closed database or Outro for SQLite.
Erro tipoDoErro(const QSqlError &erro)
{
    return Postgres::doServidor(erro) ? tipoNoServidor(erro) : tipoNoSqlite(erro);
}

QString descricao(const QSqlError &erro)
{
    // There is no default, so a compiler that checks enum switches can point out a kind left
    // without a phrase.
    switch (tipoDoErro(erro)) {
    case Erro::NaoAberto:
        return QStringLiteral("o banco de dados não está aberto.");
    case Erro::Ocupado:
        return QStringLiteral("o banco de dados está em uso por outro usuário; tente novamente.");
    case Erro::Duplicado:
        return QStringLiteral("já existe um registro com este valor.");
    case Erro::NaoEhBanco:
        return QStringLiteral("o arquivo não é um banco de dados.");
    case Erro::Danificado:
        return QStringLiteral("o banco de dados está danificado.");
    case Erro::SemPermissao:
        return QStringLiteral("não há permissão para gravar no banco de dados.");
    case Erro::NaoAbre:
        return QStringLiteral("o arquivo do banco de dados não pôde ser aberto (a pasta falta ou não há permissão).");
    case Erro::DiscoCheio:
        return QStringLiteral("o disco está cheio.");
    case Erro::EntradaSaida:
        return QStringLiteral("falha de leitura ou gravação no arquivo do banco de dados.");
    case Erro::SemMemoria:
        return QStringLiteral("não há memória suficiente.");
    case Erro::Desfeita:
        return QStringLiteral("o servidor desfez a gravação depois de um erro; nada foi gravado.");
    case Erro::Inalcancavel:
        return comMensagemDoServidor(QStringLiteral("não foi possível conectar ao servidor de banco de dados"), erro);
    case Erro::Autenticacao:
        return comMensagemDoServidor(QStringLiteral("usuário ou senha incorretos"), erro);
    case Erro::Tls:
        return comMensagemDoServidor(QStringLiteral("a conexão segura com o servidor foi recusada"), erro);
    case Erro::BancoInexistente:
        return comMensagemDoServidor(QStringLiteral("o banco de dados não existe no servidor"), erro);
    case Erro::Outro:
        break;
    }
    // The engine's own words, in English, only for what has no description above.
    if (Postgres::doServidor(erro))
        return Postgres::mensagemDoServidor(erro);
    // QSqlError::text() joins the database's and the driver's texts, so with the first one empty
    // it still gives the driver's.
    return erro.databaseText().isEmpty() ? erro.text() : erro.databaseText();
}

// True for failures that may pass without a change to the data or the settings; migrar() keeps the
// specific text of these and replaces that of others with a general one.
bool passageira(const QSqlError &erro)
{
    const Erro tipo = tipoDoErro(erro);
    return tipo == Erro::Ocupado || tipo == Erro::EntradaSaida || tipo == Erro::Inalcancavel;
}

QString versaoMaisNova()
{
    return QStringLiteral("o banco de dados foi criado por uma versão mais nova do Lumaro.");
}

} // namespace Banco
