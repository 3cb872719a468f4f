#include "banco.h"
#include "falha.h"

#include <sqlite3.h>

using Banco::Erro;

namespace {

Erro tipoNoSqlite(const QSqlError &erro)
{
    if (erro.nativeErrorCode().isEmpty() && erro.type() != QSqlError::StatementError)
        return Erro::NaoAberto;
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

} // namespace

namespace Banco {

Erro tipoDoErro(const QSqlError &erro)
{
    return tipoNoSqlite(erro);
}

QString descricao(const QSqlError &erro)
{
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
    case Erro::Outro:
        break;
    }
    // The engine's own words, in English, only for what has no description above.
    return erro.databaseText().isEmpty() ? erro.text() : erro.databaseText();
}

bool passageira(const QSqlError &erro)
{
    const Erro tipo = tipoDoErro(erro);
    return tipo == Erro::Ocupado || tipo == Erro::EntradaSaida;
}

QString versaoMaisNova()
{
    return QStringLiteral("o banco de dados foi criado por uma versão mais nova do Lumaro.");
}

} // namespace Banco
